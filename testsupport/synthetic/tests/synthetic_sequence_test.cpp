#include <gtest/gtest.h>

#include <TooN/GR_SVD.h>
#include <TooN/so3.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "sensors/RealsenseProperties.h"
#include "testsupport/TempDir.h"
#include "testsupport/synthetic/Rounding.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "testsupport/synthetic/TrajectoryError.h"

namespace {

namespace fs = std::filesystem;
using synthetic::SceneKind;
using synthetic::SyntheticSequenceOptions;

constexpr double kPi = 3.14159265358979323846;

SyntheticSequenceOptions smallOptions(SceneKind scene, int frames)
{
    SyntheticSequenceOptions options;
    options.scene = scene;
    options.frames = frames;
    options.colour = {CVD::ImageRef(96, 72), CameraIntrinsics(80.0f, 80.0f, 47.5f, 35.5f)};
    options.depth = {CVD::ImageRef(80, 60), CameraIntrinsics(66.0f, 67.0f, 39.5f, 29.5f)};
    options.threads = 2;
    return options;
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every valid depth pixel, unprojected through the stored intrinsics and moved
// by the stored ground-truth pose, must lie on the analytic scene. Run on the
// folder as written, so the whole chain (render, quantise, PNG, index files)
// is under test. The radial case renders through the distorted model.
struct GeometryCase {
    SceneKind scene;
    float k1;
};

class NoiseFreeGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(NoiseFreeGeometry, DepthPixelsLieOnTheSceneSurfaces)
{
    SyntheticSequenceOptions options = smallOptions(GetParam().scene, 12);
    options.depth.intrinsics.k1 = GetParam().k1;
    testsupport::TempDir dir;
    synthetic::generateSyntheticSequence(dir.path(), options);
    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(dir.path());
    const synthetic::SyntheticRenderer renderer(options);
    const synthetic::SyntheticScene& scene = renderer.scene();

    for (std::size_t frame : {std::size_t{0}, std::size_t{5}, std::size_t{11}}) {
        const CVD::Image<unsigned short> depth = sequence.loadDepth(frame);
        const auto pose = sequence.poseAt(sequence.depthFrames[frame].timestamp);
        ASSERT_TRUE(pose.has_value());
        int valid = 0;
        double worst = 0.0;
        for (int v = 0; v < depth.size().y; ++v)
            for (int u = 0; u < depth.size().x; ++u) {
                const unsigned short units = depth[CVD::ImageRef(u, v)];
                if (units == 0)
                    continue;
                ++valid;
                const auto ray = renderer.depthCamera().unprojectAccurate(
                    TooN::makeVector(static_cast<float>(u), static_cast<float>(v)));
                const TooN::Vector<3, double> direction = TooN::makeVector(double(ray[0]), double(ray[1]), 1.0);
                const double z = units / sequence.depthUnitsPerMetre;
                const TooN::Vector<3, double> world = *pose * (z * direction);
                // 0.5 mm of render error plus half a depth unit along the ray.
                const double allowed = 0.0005 + 0.5 / sequence.depthUnitsPerMetre * TooN::norm(direction);
                const double distance = scene.distanceToSurface(world);
                worst = std::max(worst, distance - allowed);
                ASSERT_LE(distance, allowed) << "frame " << frame << " pixel " << u << "," << v;
            }
        // The scenes are closed: every ray meets a surface within range.
        EXPECT_EQ(valid, depth.size().x * depth.size().y) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, NoiseFreeGeometry,
                         ::testing::Values(GeometryCase{SceneKind::Room, 0.0f},
                                           GeometryCase{SceneKind::TableTop, 0.0f},
                                           GeometryCase{SceneKind::Studio, 0.0f},
                                           GeometryCase{SceneKind::Corridor, 0.0f},
                                           GeometryCase{SceneKind::Room, -0.08f}));

TEST(SyntheticCameraPath, MovesLikeAHandHeldCameraWithinThePerFrameLimits)
{
    for (SceneKind kind : {SceneKind::Room, SceneKind::TableTop, SceneKind::Studio, SceneKind::Corridor}) {
        const synthetic::SyntheticScene scene(kind);
        for (std::uint64_t seed : {1u, 2u, 3u, 17u}) {
            const double fps = 30.0;
            const int frames = 240;
            const synthetic::SyntheticCameraPath path(scene, seed, (frames - 1) / fps);
            double travelled = 0.0, largestStep = 0.0, largestTurn = 0.0;
            for (int i = 1; i < frames; ++i) {
                const TooN::SE3<double> a = path.cameraToWorld((i - 1) / fps);
                const TooN::SE3<double> b = path.cameraToWorld(i / fps);
                const double step = TooN::norm(b.get_translation() - a.get_translation());
                const double turn = TooN::norm((a.get_rotation().inverse() * b.get_rotation()).ln()) * 180.0 / kPi;
                travelled += step;
                largestStep = std::max(largestStep, step);
                largestTurn = std::max(largestTurn, turn);
                // The camera never enters furniture: it always sees a surface ahead.
                ASSERT_TRUE(scene.castRay(b.get_translation(), b.get_rotation() * TooN::makeVector(0.0, 0.0, 1.0)));
            }
            EXPECT_LE(largestStep, 0.015) << synthetic::sceneKindName(kind) << " seed " << seed;
            EXPECT_LE(largestTurn, 1.0) << synthetic::sceneKindName(kind) << " seed " << seed;
            // ...and still moves: a path frozen in place would pass the limits.
            EXPECT_GT(travelled, 0.2) << synthetic::sceneKindName(kind) << " seed " << seed;
            EXPECT_GT(largestTurn, 0.05) << synthetic::sceneKindName(kind) << " seed " << seed;
        }
    }
}

// The speed factor runs the same path faster: frame k at factor 2 is frame
// 2k of the path twice as long at factor 1, in every scene (the studio's
// sweep period being path time), so the shape of the path stays.
TEST(SyntheticCameraPath, SpeedFactorRunsThroughTheSamePoses)
{
    const double fps = 30.0;
    const int frames = 90;
    for (SceneKind kind : {SceneKind::Room, SceneKind::TableTop, SceneKind::Studio, SceneKind::Corridor}) {
        const synthetic::SyntheticScene scene(kind);
        const synthetic::SyntheticCameraPath fast(scene, 3, (frames - 1) / fps, frames / fps, 2.0);
        const synthetic::SyntheticCameraPath slow(scene, 3, 2.0 * (frames - 1) / fps, frames / fps, 1.0);
        for (int k = 0; k < frames; ++k) {
            const TooN::SE3<double> a = fast.cameraToWorld(k / fps);
            const TooN::SE3<double> b = slow.cameraToWorld(2 * k / fps);
            ASSERT_LE(TooN::norm(a.get_translation() - b.get_translation()), 1e-9) << synthetic::sceneKindName(kind) << k;
            ASSERT_LE(TooN::norm((a.get_rotation().inverse() * b.get_rotation()).ln()), 1e-9)
                << synthetic::sceneKindName(kind) << k;
        }
    }
}

// A player loops a sequence of one period: frame N is frame 0 again. The
// step from the last frame back to the first must be an ordinary step of the
// path (same pose as one period on, a step as long and as turned as its
// neighbours), or the loop would jump. Short periods shrink the sweep rather
// than break the per-frame limits.
TEST(SyntheticCameraPath, StudioSweepClosesOnItselfSoALoopNeverJumps)
{
    const synthetic::SyntheticScene scene(SceneKind::Studio);
    const double fps = 30.0;
    for (int frames : {150, 30}) {
        for (std::uint64_t seed : {1u, 17u}) {
            const synthetic::SyntheticCameraPath path(scene, seed, (frames - 1) / fps, frames / fps);
            ASSERT_DOUBLE_EQ(path.period(), frames / fps);
            const TooN::SE3<double> start = path.cameraToWorld(0.0);
            const TooN::SE3<double> again = path.cameraToWorld(frames / fps);
            EXPECT_LE(TooN::norm(again.get_translation() - start.get_translation()), 1e-9);
            EXPECT_LE(TooN::norm((start.get_rotation().inverse() * again.get_rotation()).ln()), 1e-9);

            auto step = [&](int from) {
                const TooN::SE3<double> a = path.cameraToWorld(from / fps);
                const TooN::SE3<double> b = path.cameraToWorld((from + 1) / fps);
                return std::pair{TooN::norm(b.get_translation() - a.get_translation()),
                                 TooN::norm((a.get_rotation().inverse() * b.get_rotation()).ln()) * 180.0 / kPi};
            };
            const auto [wrapMove, wrapTurn] = step(frames - 1);
            const auto [firstMove, firstTurn] = step(0);
            const auto [lastMove, lastTurn] = step(frames - 2);
            EXPECT_LE(wrapMove, 0.015) << frames << " frames, seed " << seed;
            EXPECT_LE(wrapTurn, 1.0) << frames << " frames, seed " << seed;
            // Velocity is continuous across the wrap: the wrap step lies
            // between its neighbours, give or take their own change.
            EXPECT_NEAR(wrapMove, 0.5 * (firstMove + lastMove), std::abs(firstMove - lastMove) + 1e-4);
            EXPECT_NEAR(wrapTurn, 0.5 * (firstTurn + lastTurn), std::abs(firstTurn - lastTurn) + 0.01);
        }
    }
    // The default five-second sweep is used at full size; one second is too
    // short for it and is shrunk.
    EXPECT_DOUBLE_EQ(synthetic::SyntheticCameraPath(scene, 1, 149 / fps, 150 / fps).sweepSize(), 1.0);
    EXPECT_LT(synthetic::SyntheticCameraPath(scene, 1, 29 / fps, 30 / fps).sweepSize(), 0.5);
}

// The studio is made for a short-range depth camera: seen with the playback
// camera's depth field of view along the whole sweep, nearly every depth
// pixel lies within the camera's fused-depth cut-off and the mean depth
// within its preferred range, so a scan of it never lacks depth. The room
// does not fit (its far wall lies beyond the cut-off for much of its path):
// the reason the studio exists.
TEST(SyntheticScene, StudioFitsAShortRangeDepthCamera)
{
    const RealsenseD435Properties camera;
    const double cutOff = camera.maxFusedDepthMm() / 1000.0;
    auto beyondCutOff = [&](SceneKind kind, bool meanWithinPreferredRange) {
        SyntheticSequenceOptions options = synthetic::playbackCameraDefaults();
        options.scene = kind;
        options.frames = 150;
        // The depth stream's field of view at an eighth of its size.
        options.depth = {CVD::ImageRef(106, 60), CameraIntrinsics(53.125f, 53.125f, 52.9375f, 29.9375f)};
        options.colour = options.depth;
        const synthetic::SyntheticRenderer renderer(options);
        double worst = 0.0;
        for (int frame = 0; frame < options.frames; frame += 5) {
            const synthetic::DepthRender render = renderer.renderDepth(renderer.path().cameraToWorld(renderer.frameTime(frame)));
            int beyond = 0;
            double sum = 0.0;
            for (float z : render.z) {
                beyond += !(z > 0.0f) || z > cutOff;
                sum += z;
            }
            worst = std::max(worst, double(beyond) / double(render.z.size()));
            if (meanWithinPreferredRange) {
                const double mean = 1000.0 * sum / double(render.z.size());
                EXPECT_GE(mean, camera.preferredMinDepthMm()) << "frame " << frame;
                EXPECT_LE(mean, camera.preferredMaxDepthMm()) << "frame " << frame;
            }
        }
        return worst;
    };
    EXPECT_LE(beyondCutOff(SceneKind::Studio, true), 0.02);
    EXPECT_GT(beyondCutOff(SceneKind::Room, false), 0.3);
}

// Depth alone must fix all six degrees of freedom: the point-to-plane
// alignment matrix sum J J^T with J = (n, p x n) over the visible surface is
// well conditioned in every view along the path. One plane, or a corridor,
// would leave it singular.
TEST(SyntheticScene, DepthAloneFixesAllSixDegreesOfFreedomAlongThePath)
{
    for (SceneKind kind : {SceneKind::Room, SceneKind::TableTop, SceneKind::Studio}) {
        SyntheticSequenceOptions options = smallOptions(kind, 120);
        const synthetic::SyntheticRenderer renderer(options);
        for (int frame = 0; frame < 120; frame += 17) {
            const TooN::SE3<double> pose = renderer.path().cameraToWorld(renderer.frameTime(frame));
            TooN::Matrix<6, 6, double> information = TooN::Zeros;
            for (int v = 0; v < 60; v += 2)
                for (int u = 0; u < 80; u += 2) {
                    const auto ray = renderer.depthCamera().unprojectAccurate(
                        TooN::makeVector(static_cast<float>(u), static_cast<float>(v)));
                    const TooN::Vector<3, double> direction =
                        pose.get_rotation() * TooN::makeVector(double(ray[0]), double(ray[1]), 1.0);
                    const auto hit = renderer.scene().castRay(pose.get_translation(), direction);
                    ASSERT_TRUE(hit.has_value());
                    // Relative to the camera, in its own frame, so the measure does not
                    // depend on where the world's origin lies.
                    const TooN::Vector<3, double> p = pose.get_rotation().inverse() * (hit->point - pose.get_translation());
                    const TooN::Vector<3, double> n = pose.get_rotation().inverse() * hit->normal;
                    TooN::Vector<6, double> j;
                    j.slice<0, 3>() = n;
                    j.slice<3, 3>() = p ^ n;
                    information += j.as_col() * j.as_row();
                }
            TooN::GR_SVD<6, 6, double> svd(information);
            const TooN::Vector<6, double> values = svd.get_diagonal();
            double smallest = values[0], largest = values[0];
            for (int i = 1; i < 6; ++i) {
                smallest = std::min(smallest, values[i]);
                largest = std::max(largest, values[i]);
            }
            EXPECT_GT(smallest / largest, 1e-3) << synthetic::sceneKindName(kind) << " frame " << frame;
        }
    }
}

// The IMU files against the ground truth: the integrated gyroscope gives each
// frame-to-frame rotation, and the accelerometer, rotated into the world with
// gravity removed, gives the acceleration of the ground-truth positions.
// The pit in the table-top scene's table: a ray meeting the table over it
// goes on to the pit's bottom or walls; beside it, the table top stays.
TEST(SyntheticScene, RaysIntoTheTablesPitStopAtItsBottomAndWalls)
{
    synthetic::SyntheticScene studio(SceneKind::TableTop);
    const synthetic::SyntheticScene::Recess pit = synthetic::tableTopPit();
    studio.cutRecess(pit);
    const TooN::Vector<3, double> down = TooN::makeVector(0.0, 0.0, -1.0);
    const auto hitFrom = [&](double x, double y, const TooN::Vector<3, double>& direction) {
        const auto hit = studio.castRay(TooN::makeVector(x, y, 1.2), direction);
        EXPECT_TRUE(hit.has_value());
        return hit ? hit->point : TooN::Vector<3, double>(TooN::Zeros);
    };
    const double middleX = 0.5 * (pit.min[0] + pit.max[0]), middleY = 0.5 * (pit.min[1] + pit.max[1]);
    EXPECT_NEAR(hitFrom(middleX, middleY, down)[2], pit.min[2], 1e-9);
    EXPECT_NEAR(hitFrom(middleX, pit.max[1] + 0.05, down)[2], pit.max[2], 1e-9) << "beside the pit";
    // Slanting towards +x: into the opening 5 mm before the far wall, which
    // it meets 25 mm lower.
    const TooN::Vector<3, double> slant = TooN::unit(TooN::makeVector(0.2, 0.0, -1.0));
    const TooN::Vector<3, double> wall = hitFrom(pit.max[0] - 0.005 - 0.2 * (1.2 - pit.max[2]), middleY, slant);
    EXPECT_NEAR(wall[0], pit.max[0], 1e-9);
    EXPECT_NEAR(wall[2], pit.max[2] - 0.025, 1e-9);
    EXPECT_NEAR(studio.distanceToSurface(TooN::makeVector(middleX, middleY, pit.min[2] + 0.01)), 0.01, 1e-9);
}

// The renderers cast each ray against the solids that a cone round its
// block of pixels may meet; leaving out one that a ray of the cone meets, or
// even one that the full test would merely try, would change a frame. Rays
// fill each cone out to its rim, where the bound is tightest, and the cones
// pass close by and through the furniture of every scene.
TEST(SyntheticScene, SolidsNearAConeKeepEveryHitOfItsRays)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unitInterval(0.0, 1.0);
    const auto orthogonalTo = [](const TooN::Vector<3, double>& a) {
        const TooN::Vector<3, double> helper =
            std::abs(a[0]) < 0.9 ? TooN::makeVector(1.0, 0.0, 0.0) : TooN::makeVector(0.0, 1.0, 0.0);
        return TooN::unit(a ^ helper);
    };
    for (const SceneKind kind : {SceneKind::Room, SceneKind::TableTop, SceneKind::Studio, SceneKind::Corridor}) {
        synthetic::SyntheticScene scene(kind);
        if (kind == SceneKind::TableTop)
            scene.cutRecess(synthetic::tableTopPit());
        std::uint64_t solids = 0;
        for (std::size_t i = 0; i < scene.boxes().size() + scene.cylinders().size(); ++i)
            if (i >= scene.boxes().size() || !scene.boxes()[i].seenFromInside)
                solids |= std::uint64_t{1} << i;
        std::size_t solidsLeftOut = 0;
        for (int cone = 0; cone < 300; ++cone) {
            const TooN::Vector<3, double> origin =
                scene.viewCentre() + TooN::makeVector(unitInterval(random) - 0.5, unitInterval(random) - 0.5,
                                                      0.4 * (unitInterval(random) - 0.5));
            // Aimed at a solid's centre, off it, or anywhere.
            const auto& boxes = scene.boxes();
            const auto& box = boxes[static_cast<std::size_t>(cone) % boxes.size()];
            TooN::Vector<3, double> target = 0.5 * (box.min + box.max);
            if (cone % 3 == 1)
                target += 0.3 * TooN::makeVector(unitInterval(random) - 0.5, unitInterval(random) - 0.5,
                                                 unitInterval(random) - 0.5);
            if (cone % 3 == 2)
                target = origin + TooN::makeVector(unitInterval(random) - 0.5, unitInterval(random) - 0.5,
                                                   unitInterval(random) - 0.5);
            const TooN::Vector<3, double> axis = TooN::unit(target - origin);
            const double halfAngle = std::array{0.002, 0.02, 0.15, 0.6}[static_cast<std::size_t>(cone) % 4];
            const synthetic::SyntheticScene::SolidSet near = scene.solidsNearCone(origin, axis, halfAngle);
            solidsLeftOut += static_cast<std::size_t>(std::popcount(solids & ~near));
            const TooN::Vector<3, double> side = orthogonalTo(axis);
            const TooN::Vector<3, double> up = axis ^ side;
            for (int ray = 0; ray < 200; ++ray) {
                const double off = halfAngle * (ray % 4 == 0 ? 1.0 : std::sqrt(unitInterval(random)));
                const double turn = 2.0 * kPi * unitInterval(random);
                // Not unit, like the renderers' rays with z = 1.
                const TooN::Vector<3, double> direction =
                    (1.0 + unitInterval(random)) *
                    (std::cos(off) * axis + std::sin(off) * (std::cos(turn) * side + std::sin(turn) * up));
                const auto all = scene.castRay(origin, direction);
                const auto culled = scene.castRay(origin, direction, near);
                ASSERT_EQ(all.has_value(), culled.has_value());
                if (!all)
                    continue;
                ASSERT_EQ(all->primitive, culled->primitive);
                ASSERT_EQ(all->distance, culled->distance);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(all->normal[k], culled->normal[k]);
            }
        }
        // Narrow cones leave most furniture out; otherwise the test above
        // proves nothing.
        EXPECT_GT(solidsLeftOut, 300u) << synthetic::sceneKindName(kind);
    }
}

TEST(SyntheticImu, AgreesWithTheGroundTruthMotion)
{
    SyntheticSequenceOptions options = smallOptions(SceneKind::Room, 40);
    options.colour.size = CVD::ImageRef(8, 6);
    options.depth.size = CVD::ImageRef(8, 6);
    testsupport::TempDir dir;
    synthetic::generateSyntheticSequence(dir.path(), options);
    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(dir.path());
    const std::size_t perFrame = static_cast<std::size_t>(std::lround(options.imuRate / options.frameRate));
    ASSERT_EQ(sequence.gyro.size(), (sequence.groundTruth.size() - 1) * perFrame + 1);

    double worstDegrees = 0.0;
    for (std::size_t f = 0; f + 1 < sequence.groundTruth.size(); ++f) {
        TooN::SO3<double> integrated;
        for (std::size_t k = f * perFrame; k < (f + 1) * perFrame; ++k) {
            const double dt = sequence.gyro[k + 1].timestamp - sequence.gyro[k].timestamp;
            integrated = integrated * TooN::SO3<double>::exp(0.5 * dt * (sequence.gyro[k].value + sequence.gyro[k + 1].value));
        }
        const TooN::SO3<double> truth =
            sequence.groundTruth[f].cameraToWorld.get_rotation().inverse() * sequence.groundTruth[f + 1].cameraToWorld.get_rotation();
        worstDegrees = std::max(worstDegrees, TooN::norm((truth.inverse() * integrated).ln()) * 180.0 / kPi);
    }
    EXPECT_LE(worstDegrees, 0.01);

    const double dt = 1.0 / options.frameRate;
    for (std::size_t f = 1; f + 1 < sequence.groundTruth.size(); ++f) {
        const auto& p = sequence.groundTruth;
        const TooN::Vector<3, double> expected =
            (p[f + 1].cameraToWorld.get_translation() - 2.0 * p[f].cameraToWorld.get_translation() +
             p[f - 1].cameraToWorld.get_translation()) / (dt * dt);
        const playback::ImuSample& sample = sequence.accel[f * perFrame];
        ASSERT_NEAR(sample.timestamp, p[f].timestamp, 1e-9);
        const TooN::Vector<3, double> measured =
            p[f].cameraToWorld.get_rotation() * sample.value - TooN::makeVector(0.0, 0.0, synthetic::kGravity);
        EXPECT_LE(TooN::norm(measured - expected), 0.02) << "frame " << f;
    }
}

TEST(SyntheticSequence, EqualSettingsGiveIdenticalBytesAndTheSeedChangesThem)
{
    SyntheticSequenceOptions options = smallOptions(SceneKind::TableTop, 4);
    options.noise = synthetic::NoiseLevel::Realistic;
    testsupport::TempDir first, second, reseeded;
    synthetic::generateSyntheticSequence(first.path(), options);
    options.threads = 1; // thread count must not matter
    synthetic::generateSyntheticSequence(second.path(), options);
    options.seed = 2;
    synthetic::generateSyntheticSequence(reseeded.path(), options);

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(first.path()))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), first.path()));
    ASSERT_EQ(files.size(), 6u + 2u * 4u);
    for (const fs::path& file : files)
        EXPECT_EQ(fileBytes(fs::path(first.path()) / file), fileBytes(fs::path(second.path()) / file)) << file;
    EXPECT_NE(fileBytes(fs::path(first.path()) / "groundtruth.txt"), fileBytes(fs::path(reseeded.path()) / "groundtruth.txt"));
    EXPECT_NE(fileBytes(fs::path(first.path()) / "depth/000000.png"), fileBytes(fs::path(reseeded.path()) / "depth/000000.png"));
}

// Realistic noise: depth scatters with about the model's sigma, holes appear,
// and nothing strays far from the exact render.
TEST(DepthNoiseModel, ScattersByTheModelsSigmaAndPunchesHoles)
{
    SyntheticSequenceOptions options = smallOptions(SceneKind::Room, 1);
    options.depth = {CVD::ImageRef(160, 120), CameraIntrinsics(130.0f, 130.0f, 79.5f, 59.5f)};
    const synthetic::SyntheticRenderer renderer(options);
    const synthetic::DepthRender exact = renderer.renderDepth(renderer.path().cameraToWorld(0.0));
    const synthetic::DepthNoiseModel model = synthetic::DepthNoiseModel::realistic();
    const CVD::Image<unsigned short> noisy = model.apply(exact, 1000.0, 7);

    double sumNormalised = 0.0, sumSquares = 0.0;
    int compared = 0, holes = 0;
    for (int v = 0; v < 120; ++v)
        for (int u = 0; u < 160; ++u) {
            const double z = exact.z[static_cast<std::size_t>(v * 160 + u)];
            const unsigned short units = noisy[CVD::ImageRef(u, v)];
            if (units == 0) {
                ++holes;
                continue;
            }
            const double sigma = model.sigmaConstant + model.sigmaQuadratic * z * z;
            const double normalised = (units / 1000.0 - z) / std::hypot(sigma, 0.0005 / std::sqrt(3.0));
            ASSERT_LE(std::abs(normalised), 6.0);
            sumNormalised += normalised;
            sumSquares += normalised * normalised;
            ++compared;
        }
    ASSERT_GT(compared, 160 * 120 / 2);
    EXPECT_GT(holes, 0);
    EXPECT_NEAR(sumNormalised / compared, 0.0, 0.1);
    EXPECT_NEAR(std::sqrt(sumSquares / compared), 1.0, 0.15);

    // Switched off, the same render comes through exactly.
    const CVD::Image<unsigned short> clean = synthetic::DepthNoiseModel{}.apply(exact, 1000.0, 7);
    for (int v = 0; v < 120; ++v)
        for (int u = 0; u < 160; ++u)
            ASSERT_EQ(clean[CVD::ImageRef(u, v)],
                      static_cast<unsigned short>(std::lround(exact.z[static_cast<std::size_t>(v * 160 + u)] * 1000.0)));
}

// The renderer's inline rounding stands in for the library's: any input on
// which they part would change generated pixels. Halves of either sign, the
// largest double below a half, signed zeros, the 2^52 boundary and values
// past it, then a sweep of the ranges colours and depths take.
TEST(SyntheticRounding, AgreesWithTheLibraryBitForBit)
{
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 254.5, 255.5, -0.25,
                                  std::nextafter(0.5, 0.0), -std::nextafter(0.5, 0.0), std::nextafter(1.5, 2.0),
                                  0x1p52, -0x1p52, std::nextafter(0x1p52, 0.0), -std::nextafter(0x1p52, 0.0),
                                  0x1p52 + 1.0, 0x1p53 + 2.0, 1e300, -1e300, 4503599627370495.5};
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> colour(-40.0, 300.0), depth(0.0, 70000.0);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(colour(random));
        values.push_back(depth(random));
        // Exact halves, where a mistaken rounding shows first.
        values.push_back(std::floor(colour(random)) + 0.5);
    }
    for (const double x : values) {
        EXPECT_EQ(bits(synthetic::roundHalfAway(x)), bits(std::round(x))) << x;
        if (std::abs(x) < 0x1p62) {
            EXPECT_EQ(synthetic::roundToLong(x), std::lround(x)) << x;
        }
        if (x >= 0.0) {
            EXPECT_EQ(bits(synthetic::remainderOfQuarter(x)), bits(std::fmod(x, 0.25))) << x;
        }
    }
    // The grid's own range: coordinates offset by 1000 m.
    for (int i = 0; i < 20000; ++i) {
        const double x = std::abs(colour(random) / 40.0) + 1000.0;
        EXPECT_EQ(bits(synthetic::remainderOfQuarter(x)), bits(std::fmod(x, 0.25))) << x;
    }
}

TEST(SyntheticSequence, RefusesInvalidOptions)
{
    struct Case {
        const char* what;
        void (*mutate)(SyntheticSequenceOptions&);
    };
    const Case cases[] = {
        {"no frames", [](SyntheticSequenceOptions& o) { o.frames = 0; }},
        {"zero frame rate", [](SyntheticSequenceOptions& o) { o.frameRate = 0.0; }},
        {"NaN frame rate", [](SyntheticSequenceOptions& o) { o.frameRate = std::nan(""); }},
        {"zero depth scale", [](SyntheticSequenceOptions& o) { o.depthUnitsPerMetre = 0.0; }},
        {"zero speed", [](SyntheticSequenceOptions& o) { o.speed = 0.0; }},
        {"NaN speed", [](SyntheticSequenceOptions& o) { o.speed = std::nan(""); }},
        {"zero focal length", [](SyntheticSequenceOptions& o) { o.depth.intrinsics.fx = 0.0f; }},
        {"empty colour image", [](SyntheticSequenceOptions& o) { o.colour.size = CVD::ImageRef(0, 10); }},
        {"tangential distortion", [](SyntheticSequenceOptions& o) { o.colour.intrinsics.p1 = 0.01f; }},
        {"no colour samples", [](SyntheticSequenceOptions& o) { o.colourSamplesPerAxis = 0; }},
        {"too many colour samples", [](SyntheticSequenceOptions& o) { o.colourSamplesPerAxis = 17; }},
        {"scale-bar tags outside the studio", [](SyntheticSequenceOptions& o) { o.scaleBarTags = true; }},
        {"a pit outside the table top", [](SyntheticSequenceOptions& o) { o.tablePit = true; }},
        {"both tag sets", [](SyntheticSequenceOptions& o) {
             o.scene = SceneKind::Studio;
             o.aprilTags = o.scaleBarTags = true;
         }},
    };
    for (const Case& c : cases) {
        SyntheticSequenceOptions options = smallOptions(SceneKind::Room, 2);
        c.mutate(options);
        testsupport::TempDir dir;
        EXPECT_THROW(synthetic::generateSyntheticSequence(dir.path(), options), std::invalid_argument) << c.what;
        EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "rgb.txt")) << c.what;
    }
}

// Area sampling averages the n x n sub-pixel rays: with n = 2 each pixel is
// the rounded mean of four point-sampled renders whose principal points are
// shifted by a quarter pixel, i.e. rays through (u -+ 1/4, v -+ 1/4).
TEST(SyntheticSequence, AreaSampledColourIsTheMeanOfItsSubPixelRays)
{
    SyntheticSequenceOptions options = smallOptions(SceneKind::Room, 2);
    options.colourSamplesPerAxis = 2;
    const CVD::Image<CVD::Rgb<unsigned char>> area = synthetic::SyntheticRenderer(options).colourFrame(1);
    std::vector<CVD::Image<CVD::Rgb<unsigned char>>> points;
    for (float dy : {0.25f, -0.25f})
        for (float dx : {0.25f, -0.25f}) {
            SyntheticSequenceOptions shifted = smallOptions(SceneKind::Room, 2);
            shifted.colour.intrinsics.cx += dx;
            shifted.colour.intrinsics.cy += dy;
            points.push_back(synthetic::SyntheticRenderer(shifted).colourFrame(1));
        }
    int differing = 0, worst = 0, changedFromPointSampling = 0;
    const CVD::Image<CVD::Rgb<unsigned char>> plain =
        synthetic::SyntheticRenderer(smallOptions(SceneKind::Room, 2)).colourFrame(1);
    for (int y = 0; y < area.size().y; ++y)
        for (int x = 0; x < area.size().x; ++x) {
            const CVD::ImageRef at(x, y);
            int sum = 0;
            for (const auto& p : points)
                sum += p[at].green;
            const int mean = static_cast<int>(std::lround(sum / 4.0));
            const int d = std::abs(mean - area[at].green);
            differing += d != 0;
            worst = std::max(worst, d);
            changedFromPointSampling += area[at].green != plain[at].green;
        }
    // Float unprojection may move a ray across an edge now and then.
    EXPECT_LE(differing, (area.size().x * area.size().y) / 100);
    EXPECT_LE(worst, 1);
    EXPECT_GT(changedFromPointSampling, (area.size().x * area.size().y) / 10) << "the option takes effect";
}

// ---------------------------------------------------------------- trajectory errors

std::vector<TooN::SE3<double>> samplePath(int count)
{
    const synthetic::SyntheticScene scene(SceneKind::Room);
    const synthetic::SyntheticCameraPath path(scene, 5, count / 30.0);
    std::vector<TooN::SE3<double>> poses;
    for (int i = 0; i < count; ++i)
        poses.push_back(path.cameraToWorld(i / 30.0));
    return poses;
}

TEST(TrajectoryError, RigidlyMovedTrajectoryHasNoError)
{
    const auto reference = samplePath(90);
    const TooN::SE3<double> motion(TooN::SO3<double>::exp(TooN::makeVector(0.3, -1.2, 2.0)), TooN::makeVector(4.0, -2.0, 0.5));
    std::vector<TooN::SE3<double>> moved;
    for (const auto& pose : reference)
        moved.push_back(motion * pose);
    const synthetic::AbsoluteTrajectoryError ate = synthetic::absoluteTrajectoryError(moved, reference);
    EXPECT_LE(ate.rms, 1e-9);
    EXPECT_LE(TooN::norm((ate.alignment * motion).ln()), 1e-9);
    const synthetic::RelativePoseError rpe = synthetic::relativePoseError(moved, reference, 3);
    EXPECT_EQ(rpe.pairs, 87u);
    EXPECT_LE(rpe.translationRms, 1e-9);
    EXPECT_LE(rpe.rotationRmsDegrees, 1e-6);
}

TEST(TrajectoryError, KnownOffsetsGiveTheirRms)
{
    // Positions on a line, offsets across it in the pattern + - - +: the
    // pattern has zero mean and no lever arm, so no rigid motion absorbs any
    // of it and the ATE is exactly the offsets' RMS.
    const double pattern[4] = {1.0, -1.0, -1.0, 1.0};
    const double offset = 0.004;
    std::vector<TooN::SE3<double>> reference, estimate;
    for (int i = 0; i < 40; ++i) {
        const TooN::Vector<3, double> p = TooN::makeVector(0.05 * i, 0.0, 0.0);
        reference.emplace_back(TooN::SO3<double>(), p);
        estimate.emplace_back(TooN::SO3<double>(), p + TooN::makeVector(0.0, offset * pattern[i % 4], 0.0));
    }
    EXPECT_NEAR(synthetic::absoluteTrajectoryError(estimate, reference).rms, offset, 1e-12);

    // Relative error: each step differs by +-2 offsets or 0, alternately.
    const synthetic::RelativePoseError rpe = synthetic::relativePoseError(estimate, reference, 1);
    double expected = 0.0;
    for (int i = 0; i + 1 < 40; ++i) {
        const double d = offset * (pattern[(i + 1) % 4] - pattern[i % 4]);
        expected += d * d;
    }
    EXPECT_NEAR(rpe.translationRms, std::sqrt(expected / 39.0), 1e-12);

    // A rotation error: every estimated pose turned by 1 degree about its own z.
    std::vector<TooN::SE3<double>> turned;
    for (std::size_t i = 0; i < reference.size(); ++i)
        turned.emplace_back(reference[i].get_rotation() *
                                TooN::SO3<double>::exp(TooN::makeVector(0.0, 0.0, (i % 2 ? 1.0 : 0.0) * kPi / 180.0)),
                            reference[i].get_translation());
    EXPECT_NEAR(synthetic::relativePoseError(turned, reference, 1).rotationRmsDegrees, 1.0, 1e-9);

    EXPECT_THROW(synthetic::absoluteTrajectoryError(estimate, {}), std::invalid_argument);
    EXPECT_THROW(synthetic::relativePoseError(estimate, reference, 0), std::invalid_argument);
}

} // namespace
