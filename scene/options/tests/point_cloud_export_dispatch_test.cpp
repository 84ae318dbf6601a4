/*
 * Runs exportFramePoints through its E57, PTS, multi-file and refused routes in a temporary
 * directory and looks at what lands on disk. One options record is altered step by step, so the
 * order of the blocks matters.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/options/PointCloudExportDispatch.h"
#include "scene/io/tests/ExportTestScene.h"
#include "testsupport/TempDir.h"

using namespace exporttest;
namespace fs = std::filesystem;

TEST(PointCloudExportDispatchTest, RoutesByOptionsAndFormat)
{
    testsupport::TempDir dir;
    const std::vector<ExportFrame> frames = {flatFrame(2, 2, 1000), flatFrame(2, 2, 1000)};
    SceneExportOptionsRaw options;

    exportFramePoints(frames, dir.file("a.e57"), SerializeE57, options, {}, 0);
    EXPECT_EQ(readFile(dir.file("a.e57")).substr(0, 8), "ASTM-E57");

    options.ptsFormat = "XYZI";
    options.unitType.scale = 1000.0f;
    exportFramePoints(frames, dir.file("a.pts"), options.ptsVariant(), options, {}, 0);
    // Two frames of 2 by 2 points give 8, the count on the first line.
    EXPECT_EQ(readFile(dir.file("a.pts")).substr(0, 2), "8\n");

    options.multiFile = true;
    exportFramePoints(frames, dir.file("site.final.ply"), SerializePly, options, {}, 0);
    // The folder is named up to the first dot, so site.final.ply and the later site.ply share the
    // folder site.
    EXPECT_TRUE(fs::exists(dir.file("site/site_00001.ply")));
    EXPECT_TRUE(fs::exists(dir.file("site/alignFile.aln")));
    // The folder exists now: only forceWrite may reuse it.
    EXPECT_THROW(exportFramePoints(frames, dir.file("site.ply"), SerializePly, options, {}, 0), GSUserException);
    options.forceWrite = true;
    EXPECT_NO_THROW(exportFramePoints(frames, dir.file("site.ply"), SerializePly, options, {}, 0));

    options.multiFile = false;
    EXPECT_THROW(exportFramePoints(frames, dir.file("x.laz"), SerializeLaz, options, {}, 0), GSUserException);
    // The refusal must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir.file("x.laz")));
}
