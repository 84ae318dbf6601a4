/*
 * Renders chosen frames of a synthetic sequence and appends them to a Scene as linked key frames.
 * The short overload only derives the intrinsics and passes on to the long one, which does the
 * work. There each key frame gets its pose, camera and images first, then fillStoredValues, which
 * reads the depth image. Links come last, since they need both ends in the scene.
 */
#include "testsupport/scene/SyntheticSceneBuilder.h"

#include <TooN/sim3.h>

#include <memory>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/synthetic/SyntheticSequence.h"

namespace testsupport {

namespace {

// Copies one pixel of each 2 x 2 block, so no depth is averaged across an edge and a 0 stays a 0.
// The shift drops an odd last column or row: a width of 161 gives 80.
template <typename T>
CVD::Image<T> evenPixels(const CVD::Image<T>& full)
{
    const CVD::ImageRef half(full.size().x >> 1, full.size().y >> 1);
    CVD::Image<T> out(half);
    for (int y = 0; y < half.y; ++y)
        for (int x = 0; x < half.x; ++x)
            out[CVD::ImageRef(x, y)] = full[CVD::ImageRef(2 * x, 2 * y)];
    return out;
}

// World (metres, camera to world) to the scene's key-frame pose (millimetres,
// world to camera).
TooN::SIM3<double> keyFramePose(const TooN::SE3<double>& cameraToWorld)
{
    const TooN::SE3<double> worldToCamera = cameraToWorld.inverse();
    return TooN::SIM3<double>(worldToCamera.get_rotation(), worldToCamera.get_translation() * 1000.0, 1.0);
}

// Needs q.mDepth already set: the weight image takes its size and its zeros from it.
void fillStoredValues(Quince& q, int i)
{
    q.mId = "kf-" + std::to_string(i);
    // Key frame 0 gets bytes 1 to 16, key frame 1 gets 17 to 32; the cast wraps, so key frame 16
    // repeats key frame 0.
    for (int b = 0; b < 16; ++b)
        q.mUuid[b] = static_cast<std::uint8_t>(16 * i + b + 1);
    q.mPostProcessed = i % 2 == 0;
    q.mFixed = i == 0;
    q.mReferenceFrame = i == 1;
    q.mDataLevel = static_cast<std::uint8_t>(1 + i);
    q.mExtraBytes = {static_cast<std::uint8_t>(i), 0xFF, 0x00, 0x7E};
    for (int d = 0; d < 12; ++d)
        q.mDirections[d] = TooN::makeVector(0.1f * d, -0.2f * i, 1.0f + d);
    // A floor 1.5 m below and a wall, in the camera's coordinates.
    q.mPlanes = {{0.0f, -1.0f, 0.0f, 1500.0f + 10.0f * i, 0.0f}, {1.0f, 0.0f, 0.0f, 800.0f, 0.0f}};
    ScanningAprilTag tag;
    tag.tagID = 537 + i;
    tag.corners = {{{-50.f, -50.f, 1000.f}, {50.f, -50.f, 1000.f}, {50.f, 50.f, 1000.f}, {-50.f, 50.f, 1000.f}}};
    tag.center = {0.f, 0.f, 1000.f + i};
    tag.trackingPoints[2][1] = {1.f, 2.f, 3.f + i};
    tag.targetIndex = i;
    q.setScanningAprilTag(tag);
    if (i == 0)
        q.mExternalPose = Quince::ExternalPose{123456789 + i, TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0), 1.0)};
    const CVD::ImageRef half = q.mDepth.size();
    q.mWeightImage = CVD::Image<unsigned char>(half);
    q.mSensorWeightImage = CVD::Image<unsigned char>(half);
    for (int y = 0; y < half.y; ++y)
        for (int x = 0; x < half.x; ++x) {
            const bool hasDepth = q.mDepth[CVD::ImageRef(x, y)] != 0;
            q.mWeightImage[CVD::ImageRef(x, y)] = hasDepth ? static_cast<unsigned char>(100 + (x + i) % 100) : 0;
            q.mSensorWeightImage[CVD::ImageRef(x, y)] = static_cast<unsigned char>((x * y + i) & 0xFF);
        }
    if (i == 1) {
        // A small photograph; the scan file keeps it as JPEG.
        q.mHighResColor = CVD::Image<CVD::Rgb<unsigned char>>(CVD::ImageRef(64, 48));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                q.mHighResColor[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(x * 4, y * 5, 128);
    }
}

} // namespace

void buildSyntheticScene(Scene& scene, const SyntheticSceneOptions& options)
{
    // A width of 160 gives 0.25, so a focal length of 131.25 and, at 160 x 120, a centre of (79.5,
    // 59.5), midway between the first and last pixel.
    const float scale = options.cameraSize.x / 640.0f;
    buildSyntheticScene(scene, options,
                        CameraIntrinsics(525.0f * scale, 525.0f * scale, (options.cameraSize.x - 1) / 2.0f,
                                         (options.cameraSize.y - 1) / 2.0f),
                        synthetic::SceneKind::Room);
}

void buildSyntheticScene(Scene& scene, const SyntheticSceneOptions& options, const CameraIntrinsics& intrinsics,
                         synthetic::SceneKind sceneKind)
{
    synthetic::SyntheticSequenceOptions sequence;
    sequence.scene = sceneKind;
    // Just enough frames to end on the last key frame: 3 key frames 10 apart need 21, and the last
    // is frame 20.
    sequence.frames = (options.keyFrames - 1) * options.frameStep + 1;
    sequence.seed = options.seed;
    sequence.noise = options.noise;
    sequence.colour = {options.cameraSize, intrinsics};
    sequence.depth = {options.cameraSize, intrinsics};
    sequence.threads = 1;
    const synthetic::SyntheticRenderer renderer(sequence);

    const std::shared_ptr<BasicCameraHelper> helper = createCameraWithHelper(intrinsics, options.cameraSize, false);
    const std::shared_ptr<SensorProperties> sensor(createSensorProperties(17));
    // The scene may hold key frames already; links count from here, so they join only new ones.
    const std::size_t first = scene.mQuinces.size();
    for (int i = 0; i < options.keyFrames; ++i) {
        const int frame = i * options.frameStep;
        auto* q = new Quince(keyFramePose(renderer.path().cameraToWorld(renderer.frameTime(frame))));
        q->mInversePose = q->mPose.inverse();
        q->mCamera = helper->camera;
        q->mSourceCamera = helper->camera;
        q->mSourceCameraHelper = helper;
        q->mSensorProperties = sensor;
        q->mFullResDepth = renderer.depthFrame(frame);
        // Pixel (x, y) here lies on the ray of pixel (2x, 2y) of the camera assigned above, which
        // keeps its full size.
        q->mDepth = evenPixels(q->mFullResDepth);
        q->mColor = evenPixels(renderer.colourFrame(frame));
        fillStoredValues(*q, i);
        scene.mQuinces.push_back(q);
    }
    const auto n = static_cast<int>(scene.mQuinces.size() - first);
    // The score is kept only at the from end; the neighbour sets record the link at both.
    auto link = [&](int from, int to, float score) {
        Quince* a = scene.mQuinces[first + from];
        Quince* b = scene.mQuinces[first + to];
        a->mNeighbours.emplace_back(b, score);
        a->mNeighbourSet.insert(b);
        b->mNeighbourSet.insert(a);
    };
    for (int i = 0; i + 1 < n; ++i)
        link(i, i + 1, 0.5f + 0.1f * i);
    // With two key frames the chain has joined the pair already, so only three or more get a
    // closing link.
    if (n > 2)
        link(n - 1, 0, 0.25f);
}

} // namespace testsupport
