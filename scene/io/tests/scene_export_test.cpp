// The whole-scene export: key frames of a small scene through exportScene,
// checked against points computed independently in double precision; the
// frame-level pieces it added (camera distortion, half-size colour, key-colour
// snapping).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/ProgressHandler.h"
#include "scene/KeyFrameRecord.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/SceneExport.h"
#include "scene/io/tests/ExportTestScene.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/TempDir.h"

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 6;

// A scene of key frames of an 8 x 6 camera, each a flat wall with distinct
// colours, built the way the scan reader leaves key frames (no GPU objects).
struct SmallScene {
    std::shared_ptr<BasicCamera> camera = std::make_shared<LinearCamera>(
        CVD::ImageRef(kWidth, kHeight), std::vector<float>{500.0f, 400.0f, 3.5f, 2.5f});
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    Scene scene;

    Quince* add(const TooN::SIM3<double>& pose, unsigned short depthMm)
    {
        auto* q = new Quince(pose);
        q->mCamera = camera;
        q->mSourceCamera = camera;
        q->mSensorProperties = sensor;
        q->mDepth = CVD::Image<unsigned short>(CVD::ImageRef(kWidth, kHeight), depthMm);
        q->mColor = CVD::Image<CVD::Rgb<unsigned char>>(CVD::ImageRef(kWidth, kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                q->mColor[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(10 + x, 20 + y, 30 + int(scene.mQuinces.size()));
        scene.mQuinces.push_back(q);
        return q;
    }

    // The same key frame as the independent expectation sees it.
    static ExportFrame expectedFrame(const Quince& q)
    {
        ExportFrame frame;
        frame.pose = q.mPose;
        frame.intrinsics = {500.0f, 400.0f, 3.5f, 2.5f};
        frame.depth = q.mDepth;
        return frame;
    }
};

std::vector<std::vector<double>> readPts(const std::string& path)
{
    std::istringstream in(readFile(path));
    std::size_t count = 0;
    in >> count;
    std::vector<std::vector<double>> rows(count, std::vector<double>(6));
    for (auto& row : rows)
        for (double& v : row)
            in >> v;
    return rows;
}

} // namespace

// Three key frames, the last one wholly beyond the sensor's preferred range:
// the PTS export in the control-target system and in centimetres holds exactly
// the first two frames' pixels, each where the scene's transform puts it.
TEST(SceneExportTest, KeyFramesInTheChosenSystemAndUnit)
{
    SmallScene s;
    s.add(somePose(0.2, 15.0), 1000);
    s.add(somePose(-0.4, -30.0, 1.2), 1400);
    s.add(somePose(0.1, 5.0), static_cast<unsigned short>(s.sensor->preferredMaxDepthMm() + 100));
    s.scene.mControlTargetTransform =
        TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 1.2)), TooN::makeVector(40.0, -25.0, 3.0));

    SceneExportSettings settings;
    settings.outputTransformCode = kCoordsTargets;
    settings.unitScale = 10.0;
    settings.layout.separator = " ";
    settings.layout.highPrecision = true;
    testsupport::TempDir dir;
    ProgressHandler progress;
    exportScene(s.scene, dir.file("scene.pts"), SerializePts, settings, &progress);
    EXPECT_FLOAT_EQ(progress.progress(), 1.0f);

    const auto rows = readPts(dir.file("scene.pts"));
    ASSERT_EQ(rows.size(), std::size_t(2 * kWidth * kHeight));
    for (int f = 0; f < 2; ++f) {
        const ExportFrame frame = SmallScene::expectedFrame(*s.scene.mQuinces[f]);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const auto& row = rows[std::size_t(f) * kWidth * kHeight + y * kWidth + x];
                const Expected e = outputPoint(scanPoint(frame, x, y), s.scene.mControlTargetTransform, 10.0);
                EXPECT_LT(distance(e, Expected{row[0], row[1], row[2]}), 1e-5) << f << " " << x << "," << y;
                EXPECT_EQ(row[3], 10 + x);
                EXPECT_EQ(row[5], 30 + f);
            }
    }
}

// What an export may not do to the scene or the disk: native formats are the
// serialiser's; refused formats fail before any key frame is read; a cancel
// leaves no file; a key frame without a camera is an internal error.
TEST(SceneExportTest, RefusalsCancelAndBadKeyFrames)
{
    SmallScene s;
    s.add(somePose(0.2, 15.0), 1000);
    testsupport::TempDir dir;
    const SceneExportSettings settings;

    EXPECT_THROW(exportScene(s.scene, dir.file("a.hv"), SerializeHv, settings), GSInternalException);
    for (TarnSerializationFormat refused : {SerializeHva, SerializePtg, SerializeLaz, SerializePod, SerializeRcs}) {
        try {
            exportScene(s.scene, dir.file("refused.out"), refused, settings);
            ADD_FAILURE() << "format " << int(refused) << " was written";
        } catch (const GSUserException& e) {
            EXPECT_NE(std::string(e.what()).find("export is not available in this build."), std::string::npos);
        }
    }
    EXPECT_THROW(exportScene(s.scene, dir.file("named.POD"), SerializePly, settings), GSUserException);

    CancelFlag cancel;
    cancel.set();
    EXPECT_THROW(exportScene(s.scene, dir.file("c.ply"), SerializePly, settings, nullptr, &cancel), GSUserException);
    EXPECT_THROW(exportScene(s.scene, dir.file("c.e57"), SerializeE57, settings, nullptr, &cancel), GSUserException);
    EXPECT_TRUE(fs::is_empty(dir.path()));

    s.scene.mQuinces[0]->mSourceCamera.reset();
    EXPECT_THROW(exportScene(s.scene, dir.file("d.ply"), SerializePly, settings), GSInternalException);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A target ending ".e57" is an E57 file whatever the code; multi-file goes
// into a sub-folder named after the target.
TEST(SceneExportTest, TargetNameAndMultiFileRouting)
{
    SmallScene s;
    s.add(somePose(0.2, 15.0), 1000);
    s.add(somePose(-0.2, 5.0), 1200);
    testsupport::TempDir dir;
    SceneExportSettings settings;
    exportScene(s.scene, dir.file("x.e57"), SerializePly, settings);
    EXPECT_EQ(readFile(dir.file("x.e57")).substr(0, 8), "ASTM-E57");

    settings.multiFile = true;
    exportScene(s.scene, dir.file("site.final.ply"), SerializePly, settings);
    EXPECT_TRUE(fs::exists(dir.file("site/site_00000.ply")));
    EXPECT_TRUE(fs::exists(dir.file("site/site_00001.ply")));
    EXPECT_TRUE(fs::exists(dir.file("site/poses.txt")));
}

// A camera with lens distortion: each exported point projects through the
// camera model back onto the pixel it came from, and the corner points differ
// from the pinhole ones.
TEST(SceneExportTest, DistortedCameraUnprojectsThroughItsModel)
{
    KeyFrameRecord record;
    // A wide lens (about 70 degrees across) so that the corners distort.
    record.intrinsics = {6.0f, 6.5f, 3.5f, 2.5f, 0.3f, -0.1f, 0.0f, 0.002f, -0.001f};
    record.imageSize = {kWidth, kHeight};
    record.depth = CVD::Image<unsigned short>(CVD::ImageRef(kWidth, kHeight), 1000);
    const ExportFrame frame = exportFrameFromKeyFrame(record);
    ASSERT_EQ(frame.rays.size(), frame.depth.size());

    PointExtractionSettings settings;
    PointExtractor extractor(settings);
    std::vector<ExportPoint> points;
    extractor.extract(frame, PointSpace::Frame, points);
    ASSERT_EQ(points.size(), std::size_t(kWidth * kHeight));

    const CameraIntrinsics k(6.0f, 6.5f, 3.5f, 2.5f, 0.3f, -0.1f, 0.0f, 0.002f, -0.001f);
    const auto camera = createCameraModel(k, CVD::ImageRef(kWidth, kHeight), false);
    for (const ExportPoint& p : points) {
        const auto pixel = camera->project(TooN::makeVector(float(p.x / p.z), float(p.y / p.z)));
        EXPECT_NEAR(pixel[0], p.pixel % kWidth, 1e-3);
        EXPECT_NEAR(pixel[1], p.pixel / kWidth, 1e-3);
        EXPECT_NEAR(p.z, 1000.0, 1e-9);
    }
    const double pinholeX = (0 - 3.5) / 6.0 * 1000.0;
    EXPECT_GT(std::abs(points[0].x - pinholeX), 10.0);

    KeyFrameRecord plain = record;
    plain.intrinsics = {6.0f, 6.5f, 3.5f, 2.5f, 0, 0, 0, 0, 0};
    EXPECT_EQ(exportFrameFromKeyFrame(plain).rays.size(), CVD::ImageRef(0, 0));
}

// A key frame with full-resolution depth keeps its colour at half size: each
// colour pixel colours its 2 x 2 depth pixels. Near-key colours count as the
// key colour only where snapping is asked for (the E57 export).
TEST(SceneExportTest, HalfSizeColourAndKeyColourSnapping)
{
    ExportFrame frame = flatFrame(4, 4, 1000);
    frame.color = CVD::Image<CVD::Rgb<unsigned char>>(CVD::ImageRef(2, 2), CVD::Rgb<unsigned char>(1, 2, 3));
    frame.color[CVD::ImageRef(1, 1)] = CVD::Rgb<unsigned char>(200, 100, 50);
    frame.color[CVD::ImageRef(0, 1)] = CVD::Rgb<unsigned char>(245, 60, 229);  // one step from the key colour
    PointExtractionSettings settings;
    PointExtractor extractor(settings);
    std::vector<ExportPoint> points;
    extractor.extract(frame, PointSpace::Frame, points);
    ASSERT_EQ(points.size(), 16u);
    EXPECT_EQ(points[3 * 4 + 3].r, 200);  // pixel (3, 3)
    EXPECT_EQ(points[2 * 4 + 2].g, 100);  // pixel (2, 2)
    EXPECT_EQ(points[1 * 4 + 1].b, 3);    // pixel (1, 1)

    settings.trimNoColorPoints = true;
    EXPECT_EQ(countExportPoints({frame}, settings), 16u);
    settings.keyColourSnapRadius = 0.01f;
    EXPECT_EQ(countExportPoints({frame}, settings), 12u);
    // Snapping works on a copy: the frame keeps its colours.
    EXPECT_EQ(frame.color[CVD::ImageRef(0, 1)].green, 60);
}
