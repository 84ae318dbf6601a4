// Reads exports back with Open3D (the Debian package, through the system
// Python), so the files are checked by a reader we did not write.
#include <cstdio>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "scene/io/PointCloudExport.h"
#include "scene/io/tests/ExportTestScene.h"
#include "testsupport/TempDir.h"

using namespace exporttest;

namespace {

// Prints every point Open3D reads, one "x y z" line each.
std::string readWithOpen3d(const std::string& path, const std::string& format)
{
    // The script stands in double quotes for the shell and therefore uses single quotes itself;
    // path and format reach it as arguments. Error output is merged into the result, so a failed
    // import or read shows up in the test message.
    const std::string command = "/usr/bin/python3 -c \"import sys, open3d as o3d\n"
                                "c = o3d.io.read_point_cloud(sys.argv[1], format=sys.argv[2])\n"
                                "for p in c.points: print('%.9f %.9f %.9f' % tuple(p))\" '" +
                                path + "' " + format + " 2>&1";
    // The deleter closes the pipe and waits for Python on return. If popen fails, the loop is
    // skipped and the empty output makes the test fail at its first point.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

} // namespace

TEST(Open3dReaderTest, ReadsPlyAndSpaceSeparatedPts)
{
    const std::vector<ExportFrame> frames = {flatFrame(12, 8, 1300, somePose(0.4, 30.0, 1.1)),
                                             flatFrame(6, 5, 700, somePose(-0.9, -400.0, 0.9))};
    PointExtractionSettings settings;
    // The unit scale is left alone, which is why the expected points below are computed with a
    // scale of 1.0.
    settings.outputTransform = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.1, 0.2, 0.3)), TooN::makeVector(1.0, 2.0, 3.0));
    struct Case {
        TarnSerializationFormat format;
        const char* file;
        const char* reader;
        bool highPrecision;
    };
    // PLY is read with both precision settings.
    for (const Case& c : {Case{SerializePly, "s.ply", "ply", true}, Case{SerializePly, "f.ply", "ply", false},
                          Case{SerializePts, "s.pts", "pts", false}}) {
        SCOPED_TRACE(c.file);
        testsupport::TempDir dir;
        PointWriteOptions options;
        options.separator = " ";
        options.highPrecision = c.highPrecision;
        serializePointCloud(frames, dir.file(c.file), c.format, settings, options);
        std::istringstream read(readWithOpen3d(dir.file(c.file), c.reader));
        std::size_t count = 0;
        // Points are expected frame by frame and row by row, one for each depth pixel, so a
        // reordered or skipped point fails as well.
        for (const ExportFrame& frame : frames)
            for (int y = 0; y < frame.depth.size().y; ++y)
                for (int x = 0; x < frame.depth.size().x; ++x, ++count) {
                    Expected p{};
                    // str() returns the whole output and not just the unread rest, so the message
                    // shows any Python error from its start.
                    ASSERT_TRUE(read >> p.x >> p.y >> p.z) << "point " << count << " missing: " << read.str().substr(0, 300);
                    // Float PLY keeps 24 bits: about 0.1 mm at these distances.
                    ASSERT_LT(distance(p, outputPoint(scanPoint(frame, x, y), settings.outputTransform, 1.0)), 0.1) << count;
                }
        double extra;
        // After the last expected point no further number may follow.
        EXPECT_FALSE(read >> extra) << "more points than written";
    }
}
