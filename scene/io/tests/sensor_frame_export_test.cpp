/*
 * Exports frames and high-resolution shots into a temporary folder and reads the files back. File
 * names are expected to start with the folder's own name, images to keep their size, and the pose
 * list to equal what writePoseList makes from the same arguments. The shot test compares raw
 * bytes, which shows whether a JPEG was changed on its way out.
 */
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "imaging/io/JpegBlob.h"
#include "scene/io/PointCloudExport.h"
#include "scene/io/SensorFrameExport.h"
#include "scene/io/tests/ExportTestScene.h"
#include "testsupport/TempDir.h"

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// The buffer comes from new[] and is not freed here once adopt has been given it.
JPEGBlob blobOf(const std::string& bytes)
{
    JPEGBlob blob;
    auto* buffer = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), buffer);
    blob.adopt(buffer, std::uint32_t(bytes.size()));
    return blob;
}

} // namespace

TEST(SensorFrameExportTest, SensorFramesAndPoseListNamedAfterFolder)
{
    testsupport::TempDir dir;
    const std::string folder = dir.file("site");
    fs::create_directory(folder);
    // The two frames differ in size, 32x24 and 16x8, so images written in the wrong order would
    // fail the checks below.
    const std::vector<ExportFrame> frames = {flatFrame(32, 24, 1000, somePose(0.2, 3.0)), flatFrame(16, 8, 900)};
    const TooN::SE3<double> transform(TooN::SO3<double>(TooN::makeVector(0.0, 0.5, 0.0)), TooN::makeVector(1.0, 2.0, 3.0));
    // The folder is passed with a trailing slash, yet the names must still begin with "site" and
    // not with an empty part.
    exportSensorFrames(frames, {}, folder + "/", true, true, true, transform, 1000.0);
    for (int i = 0; i < 2; ++i) {
        const std::string image = folder + "/" + frameImageFileName("site", true, i);
        ASSERT_TRUE(fs::exists(image)) << image;
        JPEGBlob blob = blobOf(readFile(image));
        EXPECT_EQ(blob.width(), frames[i].color.size().x);
        EXPECT_EQ(blob.height(), frames[i].color.size().y);
    }
    std::ostringstream expected;
    writePoseList({frames[0].pose, frames[1].pose}, transform, 1000.0, "site", true, expected);
    EXPECT_EQ(readFile(folder + "/site_SensorFrames.txt"), expected.str() + "\n");
}

TEST(SensorFrameExportTest, HiResShotsKeepBytesAndGainExifOnlyWithFix)
{
    testsupport::TempDir dir;
    const std::string folder = dir.file("shots");
    fs::create_directory(folder);
    const std::vector<std::uint8_t> jpeg = encodeJpeg(flatFrame(16, 16, 1000).color, 90);
    HiResShotExport withFix{TooN::SIM3<double>(), jpeg, GnssData{}};
    // Both shots share the same JPEG bytes and differ only in this fix, so the Exif text found in
    // the first file must come from it.
    withFix.fix.quality = 1;
    withFix.fix.latitude = 47.5;
    withFix.fix.longitude = 8.25;
    HiResShotExport withoutFix{TooN::SIM3<double>(), jpeg, GnssData{}};
    exportSensorFrames({}, {withFix, withoutFix}, folder, true, true, false, TooN::SE3<double>(), 1.0);
    const std::string first = readFile(folder + "/shots_HiResShot_00000.jpg");
    const std::string second = readFile(folder + "/shots_HiResShot_00001.jpg");
    EXPECT_NE(first.find("Exif"), std::string::npos);
    EXPECT_EQ(second, std::string(jpeg.begin(), jpeg.end()));
    EXPECT_TRUE(fs::exists(folder + "/shots_HiResShots.txt"));
}
