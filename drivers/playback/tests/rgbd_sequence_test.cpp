/*
 * Tests the reading and writing of RGB-D sequence folders: the round trip, the pairing of colour
 * with depth frames, the refusal of faulty folders, failed writes and random damage. Folders live
 * in temporary directories, and the larger tests fill them from a small synthetic sequence. The
 * refusal cases share one generated sequence and each change their own copy of it. The fuzz loop
 * instead damages a single folder in place, so it has to restore each file before it goes on to
 * the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "imaging/io/PngFormat.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"
#include "testsupport/synthetic/SyntheticSequence.h"

namespace {

namespace fs = std::filesystem;
using playback::RgbdSequenceFolder;
#include <cstring>
#include <sstream>

// Returns the whole file as bytes, with no newline conversion. A file that cannot be opened gives
// an empty string and no error, so in a comparison a missing file shows up as differing content.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites in place and then sets the length: truncating a file to zero and
// refilling it makes some file systems flush on close, which would slow the
// fuzz loop down a hundredfold.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    {
        // Opening with both in and out keeps the existing content but fails when the file does not
        // exist; only then does the second open create it.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        if (!out)
            out.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The inner block has closed the stream, so its bytes are written before the length is set.
    // Without this step a short text over a long file would keep the old tail: 10 bytes written
    // over 25 would leave 25.
    fs::resize_file(path, bytes.size());
}

// Makes a well-formed PNG of one flat value, so a case can offer a sound image that has the wrong
// pixel type or size. The calls name T themselves because the literal 100 is an int and would
// clash with the type deduced from the encoder.
template <typename T>
std::string encodePng(bool (*encode)(std::vector<unsigned char>&, const CVD::SubImage<T>&), CVD::ImageRef size, T value)
{
    const CVD::Image<T> image(size, value);
    std::vector<unsigned char> bytes;
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE(encode(bytes, image));
    return std::string(bytes.begin(), bytes.end());
}

// Replaces line `number` (1-based, counting every line) of a text file.
void replaceLine(const fs::path& path, std::size_t number, const std::string& text)
{
    // The file is read completely before writeBytes overwrites it in place. Every line written
    // back ends in a newline, also a last line that had none.
    std::istringstream in(readBytes(path));
    std::string line, out;
    for (std::size_t n = 1; std::getline(in, line); ++n)
        out += (n == number ? text : line) + "\n";
    writeBytes(path, out);
}

// A small sequence with unequal colour and depth sizes, an offset colour
// camera and realistic noise, so every field has a value of its own.
synthetic::SyntheticSequenceOptions smallOptions(int frames)
{
    synthetic::SyntheticSequenceOptions options;
    options.frames = frames;
    options.noise = synthetic::NoiseLevel::Realistic;
    options.colour = {CVD::ImageRef(24, 18), CameraIntrinsics(20.0f, 21.0f, 11.5f, 8.25f, 0.01f)};
    options.depth = {CVD::ImageRef(16, 12), CameraIntrinsics(14.0f, 14.5f, 7.5f, 5.5f)};
    // A small turn and shift, different on each axis that is not zero, so that a transform that is
    // dropped or stored inverted cannot pass for the right one.
    options.depthToColour =
        TooN::SE3<double>(TooN::SO3<double>::exp(TooN::makeVector(0.01, -0.02, 0.005)), TooN::makeVector(-0.015, 0.001, 0.0));
    options.imuRate = 90.0;
    options.threads = 2;
    return options;
}

// Compares pixel by pixel through coordinates, so padding at the end of a row plays no part.
// Comparing the bytes of each pixel serves any T without needing an equality operator for it.
template <typename T>
bool sameImage(const CVD::Image<T>& a, const CVD::Image<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.size().y; ++y)
        for (int x = 0; x < a.size().x; ++x)
            if (std::memcmp(&a[CVD::ImageRef(x, y)], &b[CVD::ImageRef(x, y)], sizeof(T)) != 0)
                return false;
    return true;
}

// Compares a folder that was written and read back with the renderer that defines its content.
// Images and intrinsics must be exactly equal; poses get a tolerance because they pass through
// quaternions written as text.
TEST(RgbdSequenceFolder, WriteThenReadKeepsImagesIntrinsicsPosesAndImu)
{
    const synthetic::SyntheticSequenceOptions options = smallOptions(5);
    testsupport::TempDir dir;
    synthetic::generateSyntheticSequence(dir.path(), options);
    const RgbdSequenceFolder read = playback::readRgbdSequence(dir.path());
    // A second renderer built from the same options must produce the same pixels, noise included,
    // or the exact image comparison below could not hold.
    const synthetic::SyntheticRenderer renderer(options);

    EXPECT_EQ(read.colour.size, options.colour.size);
    EXPECT_EQ(read.depth.size, options.depth.size);
    EXPECT_EQ(read.colour.intrinsics.toVector(), options.colour.intrinsics.toVector());
    EXPECT_EQ(read.depth.intrinsics.toVector(), options.depth.intrinsics.toVector());
    EXPECT_EQ(read.depthUnitsPerMetre, options.depthUnitsPerMetre);
    EXPECT_EQ(read.frameRate, options.frameRate);
    // The inverse of one transform times the other is the identity when they agree, and the norm
    // of its logarithm measures what motion is left over.
    EXPECT_LE(TooN::norm((read.depthToColour.inverse() * options.depthToColour).ln()), 1e-9);

    // ASSERT stops the test here on a wrong count, so the loop below cannot index past the end of
    // a list.
    ASSERT_EQ(read.colourFrames.size(), 5u);
    ASSERT_EQ(read.depthFrames.size(), 5u);
    ASSERT_EQ(read.groundTruth.size(), 5u);
    ASSERT_EQ(read.pairs().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const auto index = static_cast<std::size_t>(i);
        EXPECT_TRUE(sameImage(read.loadColour(index), renderer.colourFrame(i))) << "colour " << i;
        EXPECT_TRUE(sameImage(read.loadDepth(index), renderer.depthFrame(i))) << "depth " << i;
        const TooN::SE3<double> truth = renderer.path().cameraToWorld(renderer.frameTime(i));
        const TooN::SE3<double>& stored = read.groundTruth[index].cameraToWorld;
        EXPECT_LE(TooN::norm(stored.get_translation() - truth.get_translation()), 1e-6);
        EXPECT_LE(TooN::norm((stored.get_rotation().inverse() * truth.get_rotation()).ln()), 1e-6);
        // The change of unit goes into the translation alone and the scale stays 1. A tolerance of
        // 1e-3 mm is the same as the 1e-6 m allowed for the stored pose above.
        const TooN::SIM3<double> millimetres = playback::toMillimetreSim3(stored);
        EXPECT_LE(TooN::norm(millimetres.get_translation() - 1000.0 * truth.get_translation()), 1e-3);
        EXPECT_EQ(millimetres.get_scale(), 1.0);
    }
    ASSERT_FALSE(read.gyro.empty());
    ASSERT_EQ(read.accel.size(), read.gyro.size());
    // The expected value is taken at the sample's own stored timestamp, so a sample paired with
    // the wrong time fails as well as one with a wrong value.
    EXPECT_LE(TooN::norm(read.gyro[7].value - renderer.path().angularVelocity(read.gyro[7].timestamp)), 1e-12);

    // Writing what was read, compressed as the generator does, gives the
    // same images and index files byte for byte, and the same poses (their
    // quaternions may differ in the last bit).
    testsupport::TempDir copy;
    // The bytes of a PNG depend on the compression setting as well as on the pixels, so another
    // setting would break the byte comparison even though the images agree.
    playback::SequenceWriteOptions generatorsCompression;
    generatorsCompression.compression = synthetic::kTestSequenceCompression;
    playback::writeRgbdSequence(
        copy.path(), read, [&](std::size_t i) { return read.loadColour(i); },
        [&](std::size_t i) { return read.loadDepth(i); }, generatorsCompression);
    // The walk goes over the original folder. A file the copy lacks reads as an empty string and
    // so fails the comparison.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const fs::path relative = fs::relative(entry.path(), dir.path());
        if (!entry.is_regular_file() || relative == "groundtruth.txt" || relative == "intrinsics.txt")
            continue;
        EXPECT_EQ(readBytes(entry.path()), readBytes(fs::path(copy.path()) / relative)) << relative;
    }
    // The two files left out of the byte comparison are checked by value here, after reading the
    // copy back.
    const RgbdSequenceFolder reread = playback::readRgbdSequence(copy.path());
    ASSERT_EQ(reread.groundTruth.size(), read.groundTruth.size());
    for (std::size_t i = 0; i < read.groundTruth.size(); ++i)
        EXPECT_LE(TooN::norm((reread.groundTruth[i].cameraToWorld.inverse() * read.groundTruth[i].cameraToWorld).ln()),
                  1e-12);
    EXPECT_EQ(reread.colour.intrinsics.toVector(), read.colour.intrinsics.toVector());
    EXPECT_LE(TooN::norm((reread.depthToColour.inverse() * read.depthToColour).ln()), 1e-12);
}

// No folder is read here: pairs() works on lists filled by hand, so the file names need not exist
// and can all be the same.
TEST(RgbdSequenceFolder, PairsEachColourFrameWithTheNearestDepthFrameWithin20ms)
{
    RgbdSequenceFolder sequence;
    for (double t : {0.000, 0.033, 0.066, 0.100, 0.200, 0.300})
        sequence.colourFrames.push_back({t, "c.png", 0});
    for (double t : {0.005, 0.040, 0.060, 0.121, 0.220, 0.250})
        sequence.depthFrames.push_back({t, "d.png", 0});
    const std::vector<playback::FramePair> pairs = sequence.pairs();
    // 0.000 -> 0.005; 0.033 -> 0.040 (7 ms, not 0.005); 0.066 -> 0.060
    // (before it); 0.100 -> 0.121 is 21 ms: unpaired; 0.200 -> 0.220 is
    // exactly 20 ms: paired; 0.300 -> 0.250: unpaired.
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {{0, 0}, {1, 1}, {2, 2}, {4, 4}};
    ASSERT_EQ(pairs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pairs[i].colourIndex, expected[i].first) << i;
        EXPECT_EQ(pairs[i].depthIndex, expected[i].second) << i;
    }
    // With no depth frames there is no nearest one to look up, and the result must be an empty
    // list.
    sequence.depthFrames.clear();
    EXPECT_TRUE(sequence.pairs().empty());
}

// ---------------------------------------------------------------- refusals

class SequenceRefusals : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the sequence is generated a single time.
    // Tests may only read base_ and must change copies of it, or later cases would start from a
    // damaged folder.
    static void SetUpTestSuite()
    {
        base_ = new testsupport::TempDir;
        synthetic::generateSyntheticSequence(base_->path(), smallOptions(4));
    }
    // Deleting the object here removes it while the test program is still in order, and the null
    // keeps a stale pointer from being used.
    static void TearDownTestSuite()
    {
        delete base_;
        base_ = nullptr;
    }
    static testsupport::TempDir* base_;
};
testsupport::TempDir* SequenceRefusals::base_ = nullptr;

// The last call a case makes. Faults in the text files come out when the folder is read, whereas a
// faulty image comes out only when its frame is loaded.
enum class Action { Read, LoadColour, LoadDepth };

// One fault and the error it must cause. mutate changes a private copy of the sequence; outside is
// a second directory next to it that serves as a target for links leading out of the folder.
struct Refusal {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& outside)> mutate;
    Action action;
    // Index into the colour or depth frames, depending on the action; not used for Read.
    std::size_t frame;
    const char* message; // the start of what()
};

// Each case plants a fault in a fresh copy, performs its action and compares the start of the
// message, which carries the file name and, for a faulty line, its number.
TEST_F(SequenceRefusals, EachFaultIsASequenceFormatErrorNamingFileAndLine)
{
    const CVD::ImageRef depthSize(16, 12);
    // Some cases sit right at a limit. The long line has 2 + 4095 = 4097 bytes, one more than
    // allowed, and begins with '#', so the limit holds for comment lines too. The huge file is one
    // byte over kMaxTextFileBytes.
    const Refusal cases[] = {
        {"cut PNG",
         [](const fs::path& f, const fs::path&) {
             // Half the file still has its signature and header, so the fault is found only while
             // decoding the pixel data. The next case keeps 20 bytes, which ends inside the header
             // chunk (8 bytes of signature plus 25 of chunk), and so gets a different message.
             const std::string png = readBytes(f / "depth/000001.png");
             writeBytes(f / "depth/000001.png", png.substr(0, png.size() / 2));
         },
         Action::LoadDepth, 1, "depth/000001.png: damaged PNG data (depth.txt line 4)"},
        {"PNG cut inside its header",
         [](const fs::path& f, const fs::path&) { writeBytes(f / "rgb/000000.png", readBytes(f / "rgb/000000.png").substr(0, 20)); },
         Action::LoadColour, 0, "rgb/000000.png: not a PNG file (rgb.txt line 3)"},
        {"8-bit depth",
         [&](const fs::path& f, const fs::path&) {
             // The size is the right one, 16x12, so the pixel type is the only fault that can be
             // reported.
             writeBytes(f / "depth/000000.png", encodePng<unsigned char>(CVD::pngEncodeGrey8, depthSize, 100));
         },
         Action::LoadDepth, 0, "depth/000000.png: image must be a 16-bit grey PNG (depth.txt line 3)"},
        {"grey colour",
         [&](const fs::path& f, const fs::path&) {
             // Again the size matches, 24x18, and only the pixel type is wrong.
             writeBytes(f / "rgb/000002.png", encodePng<unsigned short>(CVD::pngEncodeGrey16, CVD::ImageRef(24, 18), 100));
         },
         Action::LoadColour, 2, "rgb/000002.png: image must be an 8-bit RGB PNG (rgb.txt line 5)"},
        {"wrong size",
         [](const fs::path& f, const fs::path&) {
             // Here the pixel type is right and the size is not, so the message must give both
             // sizes.
             writeBytes(f / "depth/000000.png", encodePng<unsigned short>(CVD::pngEncodeGrey16, CVD::ImageRef(8, 6), 100));
         },
         Action::LoadDepth, 0, "depth/000000.png: image is 8x6, expected 16x12 (depth.txt line 3)"},
        {"missing image", [](const fs::path& f, const fs::path&) { fs::remove(f / "rgb/000003.png"); },
         Action::LoadColour, 3, "rgb/000003.png: file is missing (rgb.txt line 6)"},
        {"dot-dot name",
         [](const fs::path& f, const fs::path&) { replaceLine(f / "rgb.txt", 4, "0.0333 rgb/../../outside.png"); },
         Action::Read, 0, "rgb.txt:4: name leaves the sequence folder"},
        {"absolute name", [](const fs::path& f, const fs::path&) { replaceLine(f / "depth.txt", 3, "0 /etc/passwd"); },
         Action::Read, 0, "depth.txt:3: name must be a relative path"},
        {"image symlinked out of the folder",
         [](const fs::path& f, const fs::path& outside) {
             // The link leads to a sound PNG of the right size and type. The refusal can therefore
             // come only from where the file lies, not from what it holds.
             fs::copy_file(f / "rgb/000000.png", outside / "stolen.png");
             fs::remove(f / "rgb/000000.png");
             fs::create_symlink(outside / "stolen.png", f / "rgb/000000.png");
         },
         Action::LoadColour, 0, "rgb/000000.png: name leaves the sequence folder (rgb.txt line 3)"},
        {"index symlinked out of the folder",
         [](const fs::path& f, const fs::path& outside) {
             // As with the image, the target is a valid index, so only its place outside the
             // folder can be at fault.
             fs::copy_file(f / "depth.txt", outside / "depth.txt");
             fs::remove(f / "depth.txt");
             fs::create_symlink(outside / "depth.txt", f / "depth.txt");
         },
         Action::Read, 0, "depth.txt: name leaves the sequence folder"},
        {"time going back", [](const fs::path& f, const fs::path&) { replaceLine(f / "depth.txt", 5, "0.01 depth/000002.png"); },
         Action::Read, 0, "depth.txt:5: timestamp does not increase"},
        {"repeated timestamp", [](const fs::path& f, const fs::path&) { replaceLine(f / "gyro.txt", 4, "0 0 0 0"); },
         Action::Read, 0, "gyro.txt:4: timestamp does not increase"},
        {"NaN pose", [](const fs::path& f, const fs::path&) { replaceLine(f / "groundtruth.txt", 4, "0.04 nan 0 0 0 0 0 1"); },
         Action::Read, 0, "groundtruth.txt:4: translation is not finite"},
        {"infinite quaternion",
         [](const fs::path& f, const fs::path&) { replaceLine(f / "groundtruth.txt", 3, "0 0 0 0 0 0 0 inf"); },
         Action::Read, 0, "groundtruth.txt:3: quaternion is not finite"},
        {"non-unit quaternion",
         [](const fs::path& f, const fs::path&) { replaceLine(f / "groundtruth.txt", 3, "0 0 0 0 0 0 0 0.5"); },
         Action::Read, 0, "groundtruth.txt:3: quaternion is not of unit length"},
        {"infinite timestamp", [](const fs::path& f, const fs::path&) { replaceLine(f / "accel.txt", 3, "inf 0 0 9.8"); },
         Action::Read, 0, "accel.txt:3: timestamp is not finite"},
        {"not a number", [](const fs::path& f, const fs::path&) { replaceLine(f / "rgb.txt", 3, "0x1 rgb/000000.png"); },
         Action::Read, 0, "rgb.txt:3: timestamp is not a number"},
        {"missing fields", [](const fs::path& f, const fs::path&) { replaceLine(f / "groundtruth.txt", 5, "0.1 1 2"); },
         Action::Read, 0, "groundtruth.txt:5: expected 8 fields, found 3"},
        {"zero focal length",
         [](const fs::path& f, const fs::path&) { replaceLine(f / "intrinsics.txt", 3, "depth 16 12 0 14.5 7.5 5.5 0 0 0 0 0"); },
         Action::Read, 0, "intrinsics.txt:3: focal lengths must be positive"},
        {"image size too large",
         [](const fs::path& f, const fs::path&) { replaceLine(f / "intrinsics.txt", 3, "depth 16384 16384 14 14.5 7.5 5.5 0 0 0 0 0"); },
         Action::Read, 0, "intrinsics.txt:3: image size out of range"},
        {"unknown key", [](const fs::path& f, const fs::path&) { replaceLine(f / "intrinsics.txt", 5, "frame_rat 30"); },
         Action::Read, 0, "intrinsics.txt:5: unknown key 'frame_rat'"},
        {"negative depth scale",
         [](const fs::path& f, const fs::path&) { replaceLine(f / "intrinsics.txt", 4, "depth_units_per_metre -1000"); },
         Action::Read, 0, "intrinsics.txt:4: depth scale must be positive"},
        {"missing key", [](const fs::path& f, const fs::path&) { replaceLine(f / "intrinsics.txt", 5, "# gone"); },
         Action::Read, 0, "intrinsics.txt: missing key 'frame_rate'"},
        {"long line",
         [](const fs::path& f, const fs::path&) { replaceLine(f / "rgb.txt", 2, "# " + std::string(4095, 'x')); },
         Action::Read, 0, "rgb.txt:2: line is longer than 4096 bytes"},
        {"huge text file",
         [](const fs::path& f, const fs::path&) { fs::resize_file(f / "gyro.txt", playback::kMaxTextFileBytes + 1); },
         Action::Read, 0, "gyro.txt: file is larger than 67108864 bytes"},
        {"index is a directory",
         [](const fs::path& f, const fs::path&) {
             // A directory with the index's name exists, so the error must differ from the one for
             // a missing file.
             fs::remove(f / "depth.txt");
             fs::create_directory(f / "depth.txt");
         },
         Action::Read, 0, "depth.txt: not a regular file"},
        {"missing index", [](const fs::path& f, const fs::path&) { fs::remove(f / "rgb.txt"); }, Action::Read, 0,
         "rgb.txt: file is missing"},
    };
    for (const Refusal& c : cases) {
        // A new scratch directory for every case keeps one fault from showing up in the next.
        testsupport::TempDir scratch;
        // The sequence and the outside directory are siblings: a link from one to the other leaves
        // the sequence folder but stays inside the scratch directory.
        const fs::path folder = fs::path(scratch.path()) / "sequence";
        const fs::path outside = fs::path(scratch.path()) / "outside";
        fs::create_directories(outside);
        fs::copy(base_->path(), folder, fs::copy_options::recursive);
        c.mutate(folder, outside);
        try {
            const RgbdSequenceFolder sequence = playback::readRgbdSequence(folder);
            if (c.action == Action::LoadColour)
                sequence.loadColour(c.frame);
            else if (c.action == Action::LoadDepth)
                sequence.loadDepth(c.frame);
            // Reached only if nothing was thrown. The failure is not fatal, so the remaining cases
            // still run. An exception of another type is not caught here and fails the test.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const SequenceFormatError& error) {
            // Only the start is compared, because what() may go on: "name must be a relative path"
            // is followed by the words about '/' separators.
            EXPECT_EQ(std::string(error.what()).substr(0, std::strlen(c.message)), c.message) << c.name;
        }
    }
}

// Tries three faults in turn on one sequence object. Bad names and times are faults of the request
// and give invalid_argument; a wrong image shows only during writing and gives runtime_error.
TEST(RgbdSequenceWriter, RefusesUnsafeNamesRepeatedTimesAndMisSizedImages)
{
    RgbdSequenceFolder sequence;
    sequence.colour = {CVD::ImageRef(4, 3), CameraIntrinsics(4, 4, 1.5f, 1)};
    sequence.depth = sequence.colour;
    auto colour = [](std::size_t) { return CVD::Image<CVD::Rgb<unsigned char>>(CVD::ImageRef(4, 3), {1, 2, 3}); };
    // 5x3 where the sequence says 4x3. The first two attempts are refused before this matters, as
    // they have no depth frames.
    auto depth = [](std::size_t) { return CVD::Image<unsigned short>(CVD::ImageRef(5, 3), 7); };
    testsupport::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "out";

    // A single fault at a time: the time is fine and there is no depth list, so only the name can
    // cause the refusal.
    sequence.colourFrames = {{0.0, "../escape.png", 0}};
    EXPECT_THROW(playback::writeRgbdSequence(folder, sequence, colour, depth), std::invalid_argument);
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "escape.png"));
    sequence.colourFrames = {{0.1, "rgb/0.png", 0}, {0.1, "rgb/1.png", 0}};
    EXPECT_THROW(playback::writeRgbdSequence(folder, sequence, colour, depth), std::invalid_argument);
    // The check comes before any writing: not even the image directory may exist after the
    // refusal.
    EXPECT_FALSE(fs::exists(folder / "rgb"));

    sequence.colourFrames = {{0.0, "rgb/0.png", 0}};
    sequence.depthFrames = {{0.0, "depth/0.png", 0}};
    // Names, times and the colour image are all valid now, so the write gets under way and fails
    // at the depth image, which is 5 wide instead of 4.
    EXPECT_THROW(playback::writeRgbdSequence(folder, sequence, colour, depth), std::runtime_error);
    // Index files come last, so the failed write left no readable folder.
    EXPECT_FALSE(fs::exists(folder / "rgb.txt"));
}

// Every file of a folder tree by relative path, with its bytes.
std::map<std::string, std::string> treeContents(const fs::path& root)
{
    // Comparing two such maps with == shows a changed file, a missing one and an extra one, such
    // as a temporary file left behind.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            contents[fs::relative(entry.path(), root).string()] = readBytes(entry.path());
    return contents;
}

// Recording again into the folder of an earlier recording, on a disk that is
// full: the write fails, and every earlier file is still whole.
TEST(RgbdSequenceWriter, AFailedReRecordingKeepsTheEarlierFiles)
{
    RgbdSequenceFolder sequence;
    sequence.colour = {CVD::ImageRef(4, 3), CameraIntrinsics(4, 4, 1.5f, 1)};
    sequence.depth = sequence.colour;
    sequence.colourFrames = {{0.0, "rgb/0.png", 0}, {0.1, "rgb/1.png", 0}};
    sequence.depthFrames = {{0.0, "depth/0.png", 0}, {0.1, "depth/1.png", 0}};
    // Returns a callback that gives the same flat image for every index. The value is captured by
    // copy because the returned lambda outlives the call.
    auto colourOf = [](unsigned char value) {
        return [value](std::size_t) { return CVD::Image<CVD::Rgb<unsigned char>>(CVD::ImageRef(4, 3), {value, 2, 3}); };
    };
    auto depth = [](std::size_t) { return CVD::Image<unsigned short>(CVD::ImageRef(4, 3), 7); };
    testsupport::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "out";
    playback::writeRgbdSequence(folder, sequence, colourOf(1), depth);
    const std::map<std::string, std::string> earlier = treeContents(folder);
    // Four images and six text files. The text files are written even though this sequence has no
    // poses and no motion samples.
    ASSERT_EQ(earlier.size(), 10u);
    {
        // The inner block confines this object to the failing write, so it is gone before the
        // files are compared.
        testsupport::FileSizeLimit full(10);
        // The new images hold 9 where the earlier ones hold 1. With equal content a file that had
        // been replaced would go unnoticed.
        EXPECT_THROW(playback::writeRgbdSequence(folder, sequence, colourOf(9), depth), std::runtime_error);
    }
    EXPECT_EQ(treeContents(folder), earlier);
}

// ---------------------------------------------------------------- fuzzing

// Reads the folder and loads every frame: it may succeed or throw
// SequenceFormatError, nothing else.
bool readsOrRefuses(const fs::path& folder, std::string& failure)
{
    try {
        const RgbdSequenceFolder sequence = playback::readRgbdSequence(folder);
        for (std::size_t i = 0; i < sequence.colourFrames.size(); ++i)
            sequence.loadColour(i);
        for (std::size_t i = 0; i < sequence.depthFrames.size(); ++i)
            sequence.loadDepth(i);
        // Damaged timestamps that the reader accepted must not upset the pairing either.
        sequence.pairs();
        return true;
    } catch (const SequenceFormatError&) {
        // A refusal returns false and leaves failure untouched, whereas the handlers below fill it
        // in. The caller tells the two apart by whether the string is empty, so it must pass in an
        // empty one.
        return false;
    } catch (const std::exception& error) {
        failure = std::string("unexpected exception: ") + error.what();
    } catch (...) {
        failure = "unexpected non-standard exception";
    }
    return false;
}

// Damages one folder in two ways, first cutting every text file at every length and then flipping
// bytes at random in text files and images. Each attempt must end in success or in a
// SequenceFormatError.
TEST(RgbdSequenceFuzz, CutAndFlippedFilesAreReadOrRefusedNeverCrash)
{
    testsupport::TempDir dir;
    synthetic::SyntheticSequenceOptions options = smallOptions(3);
    // Tiny images keep each attempt cheap, since every one reads the whole folder and decodes all
    // its frames.
    options.colour.size = CVD::ImageRef(6, 5);
    options.depth.size = CVD::ImageRef(5, 4);
    options.imuRate = 60.0;
    synthetic::generateSyntheticSequence(dir.path(), options);
    const fs::path folder = dir.path();

    const std::vector<std::string> textFiles = {"rgb.txt", "depth.txt", "groundtruth.txt",
                                                "accel.txt", "gyro.txt", "intrinsics.txt"};
    std::vector<std::string> allFiles = textFiles;
    for (const char* png : {"rgb/000000.png", "rgb/000002.png", "depth/000001.png"})
        allFiles.push_back(png);

    int accepted = 0, refused = 0;
    // Sorts the outcome three ways: read, refused, or failed with a reason. The description passed
    // in names the damage, so a failure can be repeated.
    auto attempt = [&](const std::string& what) {
        std::string failure;
        if (readsOrRefuses(folder, failure))
            ++accepted;
        else if (failure.empty())
            ++refused;
        else
            ADD_FAILURE() << what << ": " << failure;
    };

    for (const std::string& name : textFiles) {
        const std::string original = readBytes(folder / name);
        // Covers every cut from an empty file up to one byte short of the whole.
        for (std::size_t length = 0; length < original.size(); ++length) {
            writeBytes(folder / name, original.substr(0, length));
            attempt(name + " cut at " + std::to_string(length));
        }
        // Must come before the next file is cut, otherwise two damages would add up and the first
        // would hide the second.
        writeBytes(folder / name, original);
    }

    // The seed is fixed and the generator's output is laid down by the standard. Taking
    // remainders, not library distributions, keeps the choices the same on every platform.
    std::mt19937_64 random(20261217);
    for (int round = 0; round < 3000; ++round) {
        const std::string& name = allFiles[random() % allFiles.size()];
        const std::string original = readBytes(folder / name);
        std::string damaged = original;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < flips; ++k) {
            const std::size_t at = random() % damaged.size();
            // The mask runs from 1 to 255 and is never 0, so each flip changes its byte: 0x41 with
            // mask 0x01 becomes 0x40. Two flips of one round can still hit the same byte.
            damaged[at] = static_cast<char>(damaged[at] ^ static_cast<char>(1 + random() % 255));
        }
        writeBytes(folder / name, damaged);
        attempt(name + " flipped in round " + std::to_string(round));
        writeBytes(folder / name, original);
    }
    // Both outcomes occur, so the loop reaches past the first checks.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
    // After the last restore the folder must read again. This shows that the refusals came from
    // the damage and not from a folder left broken along the way.
    std::string failure;
    EXPECT_TRUE(readsOrRefuses(folder, failure)) << failure;
}

} // namespace
