#include "sensors/calibration/CalibrationFileReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/tests/CalibrationFileBuilder.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"

using namespace calibrationtest;

namespace {

const CalibrationLoadFlags kViewData{true, false, false, false};
const CalibrationLoadFlags kNoViewData{false, false, false, false};

bool load(HVCalibration& calibration, const std::string& bytes, const CalibrationLoadFlags& flags = kViewData,
          const UndistortionPatternComputer& computer = {})
{
    std::istringstream in(bytes);
    return readCalibrationFromStream(calibration, in, flags, computer);
}

std::string colourFile(int width, int height)
{
    return CalibrationFileBuilder().component(0, width, height, 500, 500, 300, 200).bytes();
}

std::string primesenseFile(std::initializer_list<float> depths)
{
    CalibrationFileBuilder file;
    file.component(0, 640, 480, 525, 525, 319.5f, 239.5f);
    int id = 1000;
    for (float depth : depths)
        file.block(id++, oldStyleEntry(12, 12, 75.0f, depth));
    return file.bytes();
}

} // namespace

TEST(CalibrationFileReader, SensorAndStageInferredWhenTheFileDoesNotSay)
{
    struct Case {
        const char* name;
        std::string bytes;
        int sensorUid;
        bool stageSwitch;
    };
    const Case cases[] = {
        {"bare magic", CalibrationFileBuilder().bytes(), -1, false},
        {"768 x 432 colour", colourFile(768, 432), 15, false},
        {"640 x 360 colour", colourFile(640, 360), 15, false},
        {"640 x 480 colour alone", colourFile(640, 480), -1, false},
        {"three entries up to 2400", primesenseFile({1500, 800, 2400}), 1, true},
        {"an entry at 3000", primesenseFile({1500, 800, 2400, 3000}), 0, true},
        {"only two entries", primesenseFile({800, 1500}), -1, false},
        {"entry map 384 x 216",
         CalibrationFileBuilder().block(1000, oldStyleEntry(384, 216, 55.0f, 1000)).bytes(), 15, false},
        {"block 300 wins", CalibrationFileBuilder().component(0, 768, 432, 1, 1, 1, 1).block(300, ints({2})).bytes(),
         2, true},
        {"block 301 zero for a PrimeSense", CalibrationFileBuilder().block(300, ints({0})).block(301, ints({0})).bytes(),
         0, false},
    };
    for (const Case& c : cases) {
        HVCalibration calibration;
        calibration.sensorUid = 99;
        calibration.calibrationNote = "stale";
        ASSERT_TRUE(load(calibration, c.bytes)) << c.name;
        EXPECT_EQ(calibration.sensorUid, c.sensorUid) << c.name;
        EXPECT_EQ(calibration.depthCorrectionSwitch, c.stageSwitch) << c.name;
        EXPECT_TRUE(calibration.calibrationNote.empty()) << c.name;
    }
}

TEST(CalibrationFileReader, ReadsEveryBlockKind)
{
    HVCalibration calibration;
    testsupport::ProcessLogCapture log;
    ASSERT_TRUE(load(calibration, everyBlockKindFile()));

    EXPECT_EQ(calibration.sensorUid, 16);
    EXPECT_TRUE(calibration.depthCorrectionSwitch);
    EXPECT_EQ(calibration.calibrationNote, "factory");
    const CalibrationComponent& colour = calibration.components[0];
    EXPECT_EQ(colour.width, 640);
    ASSERT_EQ(colour.intrinsics.size(), 9u);
    EXPECT_FLOAT_EQ(colour.intrinsics[0], 580.0f);
    EXPECT_FLOAT_EQ(colour.intrinsics[8], -0.002f);
    EXPECT_EQ(colour.componentValue, 5);
    EXPECT_EQ(colour.viewValues, (std::vector<float>{0.5f, 0.25f}));
    ASSERT_EQ(colour.viewPoses.size(), 1u);
    EXPECT_DOUBLE_EQ(colour.viewPoses[0].translation[2], 3.0);
    EXPECT_NEAR(colour.viewPoses[0].rotation[1], -std::sin(0.1), 1e-12);
    ASSERT_EQ(colour.viewLists8.size(), 2u);
    EXPECT_EQ(colour.viewLists8[1].size(), 2u);
    EXPECT_EQ(colour.viewLists8[1][1][1], 6u);
    ASSERT_EQ(colour.viewLists12.size(), 1u);
    EXPECT_EQ(colour.viewLists12[0][0][2], 9u);
    ASSERT_EQ(colour.viewImages.size(), 2u);
    EXPECT_EQ(colour.viewImages[1].size(), CVD::ImageRef(3, 1));
    EXPECT_EQ(colour.viewImages[1][CVD::ImageRef(2, 0)], 9);

    EXPECT_EQ(calibration.stereo.width, 640);
    EXPECT_EQ(calibration.stereo.secondIntrinsics[0], 9.0f);
    EXPECT_DOUBLE_EQ(calibration.stereo.translation[0], 25.0);
    EXPECT_EQ(calibration.stereo.stereoValue, 42u);
    EXPECT_EQ(calibration.stereo.firstViewLists8.size(), 1u);
    EXPECT_EQ(calibration.stereo.firstViewLists12.size(), 1u);
    EXPECT_EQ(calibration.stereo.firstViewImages.size(), 1u);
    EXPECT_TRUE(calibration.hasComponent(3));

    // Sorted by decreasing reference depth.
    ASSERT_EQ(calibration.oldStyleCorrections.size(), 2u);
    EXPECT_EQ(calibration.oldStyleCorrections[0].referenceDepth, 1500.0f);
    EXPECT_EQ(calibration.oldStyleCorrections[1].carriedValue3, 9u);
    EXPECT_DOUBLE_EQ(calibration.depthCorrectionParams.scaleFactor, 1.01);
    EXPECT_DOUBLE_EQ(calibration.depthCorrectionParams.scaleFactorSR, 1.02);
    EXPECT_EQ(calibration.inputName, "session");
    EXPECT_DOUBLE_EQ(calibration.inputValue, 25.0);
    ASSERT_EQ(calibration.inputRecords.size(), 2u);
    EXPECT_EQ(calibration.inputRecords[1].planes[0].distance, 1500.0f);
    // Two records with the same camera share one helper.
    EXPECT_EQ(calibration.inputRecords[0].camera, calibration.inputRecords[1].camera);
    EXPECT_NE(calibration.inputRecords[0].camera, nullptr);

    EXPECT_TRUE(log.contains("loadBlockFromStream: Unknown block: 99 (local)"));
    EXPECT_TRUE(log.contains("loadBlockFromStream: Unknown block: 11"));
    EXPECT_TRUE(log.contains("Unknown block in calibration file: 850, size: 4"));
    EXPECT_TRUE(log.contains("skipping block id 1500"));
    EXPECT_TRUE(log.contains("Read DC Result:"));
}

TEST(CalibrationFileReader, ViewDataIsSkippedUnreadWhenNotAsked)
{
    // Garbage payloads in every view-data sub-block: skipped by their size.
    const std::string junk = ints({-7, 1 << 30, 3});
    CalibrationFileBuilder file;
    file.component(1, 640, 480, 570, 570, 320, 240);
    for (int id : {103, 107, 108, 109, 110, 904, 905, 906, 907, 908, 909, 910})
        file.block(id, junk);
    file.block(300, ints({16}));

    HVCalibration calibration;
    ASSERT_TRUE(load(calibration, file.bytes(), kNoViewData));
    EXPECT_EQ(calibration.sensorUid, 16);
    EXPECT_TRUE(calibration.components[1].viewPoses.empty());
    EXPECT_TRUE(calibration.stereo.firstViewImages.empty());
    // Read as view data, the same payloads are malformed.
    EXPECT_FALSE(load(calibration, file.bytes(), kViewData));
}

TEST(CalibrationFileReader, BlockPayloadRules)
{
    // A bad old-style entry is dropped and the next block still read.
    {
        CalibrationFileBuilder file;
        file.block(1000, oldStyleEntry(10, 480, 75, 1000)).block(1001, oldStyleEntry(12, 12, 75, 900))
            .block(300, ints({1}));
        HVCalibration calibration;
        testsupport::ProcessLogCapture log;
        ASSERT_TRUE(load(calibration, file.bytes()));
        EXPECT_TRUE(log.contains("loadFromStream: correction size [10 480] seems bad. Not loading."));
        EXPECT_TRUE(log.contains("Loading old-style Depth Correction Data 0 failed!"));
        EXPECT_TRUE(log.contains("=== DEPTH CORRECTION COULD NOT BE LOADED! CALIBRATION MAY BE CORRUPTED! ==="));
        ASSERT_EQ(calibration.oldStyleCorrections.size(), 1u);
        EXPECT_EQ(calibration.oldStyleCorrections[0].referenceDepth, 900.0f);
        EXPECT_EQ(calibration.sensorUid, 1);
    }
    // An entry whose header stops before the reference depth fails the range check.
    {
        const std::string shortHeader = ints({12, 12, 12}) + floats({75.0f}) + std::string(12 * 12 * 4, '\0');
        HVCalibration calibration;
        ASSERT_TRUE(load(calibration, CalibrationFileBuilder().block(1000, shortHeader).bytes()));
        EXPECT_TRUE(calibration.oldStyleCorrections.empty());
    }
    // 2020 parameters: a 72-byte block reads 64 and skips 8; 1102 of 8 sets only the first.
    {
        CalibrationFileBuilder file;
        file.block(1100, doubles({1.5, 3, 0, 0, 1, 1, 0, 0, 777}))
            .block(1102, doubles({0.9}))
            .block(300, ints({17}));
        HVCalibration calibration;
        ASSERT_TRUE(load(calibration, file.bytes()));
        EXPECT_DOUBLE_EQ(calibration.depthCorrectionParams.scaleFactor, 1.5);
        EXPECT_DOUBLE_EQ(calibration.depthCorrectionParams.zOffset, 3.0);
        EXPECT_DOUBLE_EQ(calibration.depthCorrectionParams.scaleFactorSR, 0.9);
        EXPECT_DOUBLE_EQ(calibration.depthCorrectionParams.pwFlFactor, 1.0);
        EXPECT_EQ(calibration.sensorUid, 17);
    }
    // The tangential terms: a repeat replaces them, never a tenth value.
    {
        CalibrationFileBuilder file;
        file.component(1, 640, 480, 570, 570, 320, 240).block(106, floats({1, 2})).block(106, floats({3, 4}));
        file.block(6, floats({5, 6}));
        HVCalibration calibration;
        ASSERT_TRUE(load(calibration, file.bytes()));
        EXPECT_EQ(calibration.components[1].intrinsics.size(), 9u);
        EXPECT_EQ(calibration.components[1].intrinsics[7], 3.0f);
        EXPECT_TRUE(calibration.components[0].intrinsics.empty());
    }
    // A huge unknown block ends reading, successfully.
    {
        CalibrationFileBuilder file;
        file.block(300, ints({24})).blockWithSize(5000, 80000000, "xx").block(300, ints({16}));
        HVCalibration calibration;
        testsupport::ProcessLogCapture log;
        ASSERT_TRUE(load(calibration, file.bytes()));
        EXPECT_EQ(calibration.sensorUid, 24);
        EXPECT_TRUE(log.contains("loadCalibrationFromStream: Big unknown block. Is this a calibration file?"));
    }
}

TEST(CalibrationFileReader, MalformedFilesFailWithAnErrorLine)
{
    const std::string base = CalibrationFileBuilder().block(300, ints({16})).bytes();
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    };
    std::string thousandAndOne = ints({1001});
    const Case cases[] = {
        {"header cut", base + ints({301}), "block header cut short"},
        {"payload cut", base + ints({301, 4}) + "ab", "cut short"},
        {"negative size", base + ints({301, -4}), "negative size"},
        {"sensor block of 8 bytes", CalibrationFileBuilder().block(300, ints({16, 0})).bytes(), "sensor block"},
        {"intrinsics of 24 bytes", CalibrationFileBuilder().block(101, floats({1, 2, 3, 4, 5, 6})).bytes(), "malformed"},
        {"extrinsic of 120 bytes", CalibrationFileBuilder().block(903, std::string(120, '\0')).bytes(), "malformed"},
        {"2020 block of 56 bytes", CalibrationFileBuilder().block(1100, std::string(56, '\0')).bytes(),
         "depth-correction parameters"},
        {"1102 of 4 bytes", CalibrationFileBuilder().block(1102, ints({1})).bytes(), "additional"},
        {"list count beyond the block", CalibrationFileBuilder().block(8, ints({0x7fffffff})).bytes(), "malformed"},
        {"negative list entry count", CalibrationFileBuilder().block(9, ints({2, 1, -1})).bytes(), "malformed"},
        {"pose count beyond the block", CalibrationFileBuilder().block(7, ints({1 << 24})).bytes(), "malformed"},
        {"negative image count", CalibrationFileBuilder().block(10, ints({-1})).bytes(), "malformed"},
        {"undecodable image", CalibrationFileBuilder().block(10, ints({1}) + "P5\n9 9\n255\n").bytes(),
         "unreadable calibration image"},
        {"over 1000 stereo images", CalibrationFileBuilder().block(909, thousandAndOne).bytes(),
         "Too many stereo calibration images"},
    };
    for (const Case& c : cases) {
        HVCalibration calibration;
        testsupport::ProcessLogCapture log;
        EXPECT_FALSE(load(calibration, c.bytes)) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }

    // Without the magic the calibration is untouched.
    HVCalibration calibration;
    calibration.sensorUid = 7;
    testsupport::ProcessLogCapture log;
    EXPECT_FALSE(load(calibration, "HV_CALIBRATION_!" + ints({300, 4, 1})));
    EXPECT_FALSE(load(calibration, "HV_CALIB"));
    EXPECT_EQ(calibration.sensorUid, 7);
    EXPECT_TRUE(log.contains("loadCalibrationFromStream: NO CALIBRATION FILE!"));
}

TEST(CalibrationFileReader, InputSectionRules)
{
    const auto withInput = [](const std::string& section) {
        return CalibrationFileBuilder().block(300, ints({16})).blockWithSize(1200, 0, section).bytes();
    };
    const std::string magic = "HV_CALIB_INPUT__";
    const std::string end = ints({CalibrationFileBuilder::kRecordEndMarker});
    const std::string namePart = ints({6178427, 4}) + "name" + doubles({50.0});
    {
        HVCalibration calibration;
        ASSERT_TRUE(load(calibration, withInput(magic + end)));
        ASSERT_EQ(calibration.inputRecords.size(), 1u);
        const CalibrationInputRecord& record = calibration.inputRecords[0];
        EXPECT_EQ(record.kind, 8);
        EXPECT_EQ(record.captureValue, 2);
        EXPECT_TRUE(record.secondFlag);
        EXPECT_EQ(record.camera, nullptr);
    }
    struct Refused {
        const char* name;
        std::string section;
    };
    const Refused refused[] = {
        {"magic only", magic},
        {"magic and name part only", magic + namePart},
        {"value out of range", magic + ints({6178427, 1}) + "n" + std::string(3, '\0') + doubles({0.5}) + end},
        {"name longer than the file", magic + ints({6178427, 1 << 30}) + end},
        {"record without its end", magic + ints({CalibrationFileBuilder::kFieldMarker, 8, 4, 16})},
        {"wrong magic", "HV_CALIB_INPUT_X" + end},
        {"refused variant", magic + ints({1835842}) + end},
        {"type 9 under 32 bytes", magic + ints({CalibrationFileBuilder::kFieldMarker, 9, 28}) + std::string(32, 'a') + end},
        {"depth image beyond the file", magic + ints({CalibrationFileBuilder::kFieldMarker, 1, 8, 50000, 50000}) + end},
        {"camera of zero focal length",
         magic + ints({CalibrationFileBuilder::kFieldMarker, 2, 44}) + floats({0, 0, 1, 1, 0, 0, 0, 0, 0}) +
             ints({64, 48}) + end},
        // Cameras whose models would overflow their fixed-point values or
        // grow huge maps are refused, not built.
        {"camera of tiny focal length",
         magic + ints({CalibrationFileBuilder::kFieldMarker, 2, 44}) + floats({1e-30f, 1e-30f, 1, 1, 0, 0, 0, 0, 0}) +
             ints({64, 48}) + end},
        {"camera of infinite centre",
         magic + ints({CalibrationFileBuilder::kFieldMarker, 2, 44}) +
             floats({300, 300, 1e38f * 10, 1, 0, 0, 0, 0, 0}) + ints({64, 48}) + end},
        {"camera wider than 4096",
         magic + ints({CalibrationFileBuilder::kFieldMarker, 2, 44}) + floats({300, 300, 1, 1, 0, 0, 0, 0, 0}) +
             ints({5000, 48}) + end},
        {"undecodable image stream", magic + ints({CalibrationFileBuilder::kFieldMarker, 14, 4}) + "P5\n8" + end},
        // The patterns weight depth by its residual against the plane.
        {"plane normal not a number",
         magic + ints({CalibrationFileBuilder::kFieldMarker, 4, 16}) +
             floats({std::numeric_limits<float>::quiet_NaN(), 0, 1, 900}) + end},
        {"plane at an infinite distance",
         magic + ints({CalibrationFileBuilder::kFieldMarker, 4, 16}) +
             floats({0, 0, 1, std::numeric_limits<float>::infinity()}) + end},
    };
    for (const Refused& r : refused) {
        HVCalibration calibration;
        testsupport::ProcessLogCapture log;
        EXPECT_FALSE(load(calibration, withInput(r.section))) << r.name;
        if (std::string(r.name).rfind("plane", 0) == 0)
            EXPECT_TRUE(log.contains("Calibration input: plane with a value that is not a finite number")) << r.name;
    }

    // Fields: stray bytes before a marker, entries of types 6 and 9, a fourth
    // plane, sizes that leave an image alone, texts.
    CalibrationFileBuilder file;
    file.beginInput()
        .field(6, ints({1, 2, 3, 4, 5, 6, 7}))
        .field(9, ints({1, 2, 3, 4, 5, 6, 7, 8, 99}))
        .raw("zz")
        .field(4, floats({0, 0, 1, 100}))
        .field(4, floats({0, 0, 1, 200}))
        .field(4, floats({0, 0, 1, 300}))
        .field(4, floats({0, 0, 1, 400}))
        .field(1, ints({0, 5}) + std::string(6, 'x'))
        .field(10, ints({1, 1}) + "rgb")
        .field(11, ints({7}))
        .field(12, "ignored")
        .field(13, std::string("label\0x", 7))
        .field(77, "unknown")
        .field(14, pgmImage(2, 1, 40))
        .field(7, ints({1, 1}) + bytesOf<unsigned short>({5}) + poseMatrix(0, 2, 4, 6, 2))
        .endRecord();
    HVCalibration calibration;
    ASSERT_TRUE(load(calibration, file.bytes()));
    ASSERT_EQ(calibration.inputRecords.size(), 1u);
    const CalibrationInputRecord& record = calibration.inputRecords[0];
    ASSERT_EQ(record.entries.size(), 2u);
    EXPECT_EQ(record.entries[0][6], 7u);
    EXPECT_EQ(record.entries[0][7], 0xFFFFFFFFu);
    EXPECT_EQ(record.entries[1][7], 8u);
    EXPECT_EQ(record.planes[2].distance, 300.0f);
    EXPECT_EQ(record.colourImage.size(), CVD::ImageRef(1, 1));
    EXPECT_EQ(record.colourImage[CVD::ImageRef(0, 0)].green, 'g');
    EXPECT_EQ(record.captureValue, 7);
    EXPECT_EQ(record.text, "label");
    EXPECT_EQ(record.depthImage.size(), CVD::ImageRef(2, 1));
    ASSERT_EQ(record.posedImages.size(), 1u);
    EXPECT_DOUBLE_EQ(record.posedImages[0].translation[2], 3.0);
}

TEST(CalibrationFileReader, LoadFlags)
{
    const std::string file = everyBlockKindFile();
    int computed = 0;
    const UndistortionPatternComputer computer = [&](HVCalibration& calibration) {
        ++computed;
        EXPECT_EQ(calibration.inputRecords.size(), 2u);
    };
    {
        HVCalibration calibration;
        ASSERT_TRUE(load(calibration, file, {false, true, false, true}, computer));
        EXPECT_EQ(computed, 1);
        EXPECT_TRUE(calibration.inputRecords.empty());
        EXPECT_TRUE(calibration.cameraCache.helpers.empty());
    }
    {
        HVCalibration calibration;
        testsupport::ProcessLogCapture log;
        ASSERT_TRUE(load(calibration, file, {false, true, true, false}, computer));
        EXPECT_EQ(computed, 1);
        EXPECT_TRUE(calibration.inputRecords.empty());
        EXPECT_TRUE(log.contains("skipping block id 1200"));
        EXPECT_EQ(calibration.sensorUid, 16);
    }
    // Block 1101 of 0 forbids the computation.
    {
        CalibrationFileBuilder forbidding;
        forbidding.block(1101, ints({0})).beginInput().planeRecord(300, 16, 9, 500, 500);
        HVCalibration calibration;
        ASSERT_TRUE(load(calibration, forbidding.bytes(), {false, true, false, false}, computer));
        EXPECT_EQ(computed, 1);
        EXPECT_EQ(calibration.inputRecords.size(), 1u);
    }
    // Asked to compute without a computation at hand: the load fails.
    {
        HVCalibration calibration;
        testsupport::ProcessLogCapture log;
        EXPECT_FALSE(load(calibration, file, {false, true, false, false}));
    }
}

TEST(CalibrationFileReader, FileLoadReportsItsPath)
{
    testsupport::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    HVCalibration calibration;
    testsupport::ProcessLogCapture log;
    EXPECT_FALSE(readCalibrationFile(calibration, dir.file("missing.cal"), kNoViewData, {}));
    EXPECT_FALSE(readCalibrationFile(calibration, write("empty.cal", ""), kNoViewData, {}));
    EXPECT_TRUE(log.contains("loadCalibrationFile: BAD STREAM!"));
    const std::string bad = write("bad.dc2", "not a calibration file");
    EXPECT_FALSE(readCalibrationFile(calibration, bad, kNoViewData, {}));
    EXPECT_TRUE(log.contains("COULD NOT LOAD HV CALIBRATION FILE " + bad + " !"));
    EXPECT_TRUE(calibration.filePath.empty());

    const std::string good = write("good.cal", colourFile(768, 432));
    ASSERT_TRUE(readCalibrationFile(calibration, good, kNoViewData, {}));
    EXPECT_EQ(calibration.filePath, good);
    EXPECT_EQ(calibration.sensorUid, 15);
}

// Hostile input: every cut point and seeded flips and size edits of a file
// with every block kind end in true or false, never in a throw or a crash.
TEST(CalibrationFileReader, CutAndDamagedFilesNeverThrow)
{
    const std::string file = everyBlockKindFile();
    std::vector<std::size_t> blockEnds;
    {
        // Block boundaries up to the input section.
        std::size_t at = 16;
        while (at + 8 <= file.size()) {
            std::int32_t id = 0, size = 0;
            std::memcpy(&id, file.data() + at, 4);
            std::memcpy(&size, file.data() + at + 4, 4);
            if (id == 1200) {
                // Inside the input section a file may end after any whole record.
                for (std::size_t word = (at + 3) & ~std::size_t(3); word + 4 <= file.size(); word += 4) {
                    std::int32_t value = 0;
                    std::memcpy(&value, file.data() + word, 4);
                    if (value == CalibrationFileBuilder::kRecordEndMarker)
                        blockEnds.push_back(word + 4);
                }
                break;
            }
            at += 8 + static_cast<std::size_t>(size);
            blockEnds.push_back(at);
        }
    }
    ASSERT_GT(blockEnds.size(), 30u);
    testsupport::ProcessLogCapture log;
    for (std::size_t cut = 16; cut < file.size(); ++cut) {
        HVCalibration calibration;
        bool loaded = false;
        ASSERT_NO_THROW(loaded = load(calibration, file.substr(0, cut))) << "cut at " << cut;
        const bool atBoundary = cut == 16 || std::find(blockEnds.begin(), blockEnds.end(), cut) != blockEnds.end();
        EXPECT_EQ(loaded, atBoundary) << "cut at " << cut;
    }

    std::mt19937 random(20);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string damaged = file;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            const std::size_t at = 16 + random() % (damaged.size() - 16);
            if (trial % 3 == 0 && at + 4 <= damaged.size()) {
                // A size or count edit: a whole 32-bit value replaced.
                const std::int32_t values[] = {-1, 0, 0x7fffffff, 1 << 20, 3, 1001, -100000};
                std::memcpy(damaged.data() + (at & ~std::size_t(3)), &values[random() % 7], 4);
            } else {
                damaged[at] = static_cast<char>(damaged[at] ^ (1u << (random() % 8)));
            }
        }
        HVCalibration calibration;
        ASSERT_NO_THROW(load(calibration, damaged, trial % 2 ? kViewData : kNoViewData)) << "trial " << trial;
    }
}
