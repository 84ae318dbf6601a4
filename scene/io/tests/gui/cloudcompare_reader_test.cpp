// CloudCompare's command line (it needs an X display even when silent) turns
// the PLY, OBJ, PTX and PTS exports into ASCII clouds; every coordinate must
// come back within 0.1 mm of the scene point computed in double.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "scene/io/PointCloudExport.h"
#include "scene/io/tests/ExportTestScene.h"
#include "testsupport/Display.h"
#include "testsupport/TempDir.h"

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// Writes two posed frames with serializePointCloud in four formats, lets CloudCompare convert each
// result, and holds the output against points computed from the same frames. The helper runs
// inside the directory the test made for that format and gathers points from each .asc file it
// finds there. The directory must therefore be new for each format, or clouds from an earlier one
// would be counted again.
std::vector<Expected> convertWithCloudCompare(const testsupport::TempDir& dir, const std::string& file)
{
    const std::string command = "cd '" + dir.path() + "' && CloudCompare -SILENT -O '" + file +
                                "' -C_EXPORT_FMT ASC -PREC 9 -SAVE_CLOUDS > cc.log 2>&1";
    // EXPECT, not ASSERT, because gtest's fatal assertions cannot be used in a function that
    // returns a value. After a failure the function goes on and returns whatever was converted.
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("cc.log"));
    std::vector<Expected> points;
    // Files are found by extension, so the code does not depend on how CloudCompare names its
    // output. Directory order is unspecified, so neither is the order of the points.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().extension() != ".asc")
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            Expected p{};
            // Lines that do not start with three numbers are dropped, and further columns are
            // ignored.
            if (fields >> p.x >> p.y >> p.z)
                points.push_back(p);
        }
    }
    return points;
}

} // namespace

TEST(CloudCompareReaderTest, ConvertsExportsToAscii)
{
    testsupport::requireDisplay();
    const std::vector<ExportFrame> frames = {flatFrame(12, 8, 1300, somePose(0.4, 30.0, 1.1)),
                                             flatFrame(6, 5, 700, somePose(-0.9, -400.0, 0.9))};
    PointExtractionSettings settings;
    settings.outputTransform = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.1, 0.2, 0.3)), TooN::makeVector(1.0, 2.0, 3.0));
    std::vector<Expected> expected;
    // Adds a point for each depth pixel with no validity check, so the frames must export all
    // their pixels for the counts to agree.
    for (const ExportFrame& frame : frames)
        for (int y = 0; y < frame.depth.size().y; ++y)
            for (int x = 0; x < frame.depth.size().x; ++x)
                expected.push_back(outputPoint(scanPoint(frame, x, y), settings.outputTransform, 1.0));
    struct Case {
        TarnSerializationFormat format;
        const char* file;
    };
    for (const Case& c : {Case{SerializePly, "s.ply"}, Case{SerializeObj, "s.obj"}, Case{SerializePtx, "s.ptx"},
                          Case{SerializePts, "s.pts"}}) {
        SCOPED_TRACE(c.file);
        testsupport::TempDir dir;
        PointWriteOptions options;
        options.separator = " ";
        options.highPrecision = true;
        serializePointCloud(frames, dir.file(c.file), c.format, settings, options);
        const std::vector<Expected> read = convertWithCloudCompare(dir, c.file);
        // The search below goes only from read points to expected ones, so a point lost in
        // conversion shows up here alone.
        ASSERT_EQ(read.size(), expected.size()) << readFile(dir.file("cc.log"));
        // PTX comes back column by column: match every point to its nearest.
        for (const Expected& p : read) {
            double best = 1e30;
            for (const Expected& e : expected)
                best = std::min(best, distance(p, e));
            ASSERT_LT(best, 0.1);
        }
    }
}
