// The plane at the middle of the depth image: estimated continuously while
// the live view asks for it, or once as a pick that stores the plane in the
// reference key frame and in the scene's plane clusters.

#include "tracking/engine/TarnOperator.h"

#include <algorithm>

#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "scene/LevelUnprojectionMap.h"
#include "imaging/kernels/LocalDepthPlanes.h"
#include "scene/Scene.h"
#include "sensors/CameraHelper.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace {

// The plane through the depth around pixel (x, y) of a level image; false
// when the pixel lies outside or has no depth.
bool estimatePlaneAtPixel(const CVD::Image<unsigned short>& depth, const BasicCameraHelper& helper, int x, int y,
                          int level, int iterations, BufferAllocator* allocator, CVD::Image<unsigned char>* mask,
                          PlaneEquation& plane, float& rms, float& inliers)
{
    if (x < 0 || y < 0 || x >= depth.size().x || y >= depth.size().y || depth[CVD::ImageRef(x, y)] == 0)
        return false;
    const LevelUnprojectionMap unprojection(helper, level, allocator);
    const CVD::SubImage<TooN::Vector<2, float>>& map = unprojection.view;
    if (map.size() != depth.size())
        return false;
    CVD::Image<unsigned char> all(depth.size(), 255);
    CVD::SubImage<unsigned char> out;
    CVD::SubImage<unsigned char>* outView = nullptr;
    if (mask != nullptr && mask->size() == depth.size()) {
        out = *mask;
        outView = &out;
    }
    return CVD::estimateLocalDepthPlanes(depth, map, all, 0.1f, CVD::ImageRef(x, y), 0, 3.0f, 50.0f, 2.0f, 2,
                                         iterations, allocator, plane, &rms, &inliers, outView, nullptr, nullptr,
                                         false);
}

// Key frames made while scanning keep their levels packed only: true when
// a packed level has no unpacked image beside it.
bool lacksUnpackedLevels(const Quince& key)
{
    for (int level = 0; level < kQuinceLevels; ++level)
        if (key.mPackedDgm[level].data() != nullptr && key.mDepthPyramid[level].data() == nullptr)
            return true;
    return false;
}

// The key frame's unpacked levels for the duration of one fit: unpacked
// when it lacks them, and released again afterwards, so that tracking goes
// on reading the packed form.
class UnpackedLevelsHold {
public:
    explicit UnpackedLevelsHold(Quince& key) : key_(key), unpacked_(lacksUnpackedLevels(key))
    {
        if (unpacked_)
            key_.unpackPyramidLevels();
    }
    ~UnpackedLevelsHold()
    {
        if (unpacked_)
            key_.releaseAllPyramidLevels();
    }
    UnpackedLevelsHold(const UnpackedLevelsHold&) = delete;
    UnpackedLevelsHold& operator=(const UnpackedLevelsHold&) = delete;

private:
    Quince& key_;
    bool unpacked_;
};

} // namespace

void TarnOperator::estimateCentrePlane(const CVD::BasicImage<unsigned short>& depth, bool pick,
                                       std::int32_t* pickStatus, engine::OverlayAndFusion* overlay)
{
    std::int32_t ignored = 0;
    std::int32_t& status = pickStatus != nullptr ? *pickStatus : ignored;
    status = 0;
    centrePlane = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!pick && !estimatePlaneDuringTracking)
        return;
    GSGlobals& globals = GSGlobals::instance();
    const CVD::ImageRef half(depth.size().x / 2, depth.size().y / 2);
    if (pyramids.planeMask.size() != half)
        pyramids.planeMask.resize(half);
    // The frame is level 1 of the camera: level 2 holds the half-size depth.
    const CVD::Image<unsigned short>& levelDepth = pyramids.depthLevels[2];
    PlaneEquation livePlane;
    float rms = 10000000.0f;
    float inliers = 0.0f;
    const bool liveOk = estimatePlaneAtPixel(levelDepth, globals.cameraHelper(), half.x / 2, half.y / 2, 2, 2,
                                             globals.defaultBufferAllocator(), &pyramids.planeMask, livePlane, rms,
                                             inliers);
    if (pick) {
        status = engine::livePickStatus(liveOk, rms, referenceQuince != nullptr, trackingStatus, motionUnsteady);
        if (status == 0) {
            Quince& key = *referenceQuince;
            // The live plane in the key frame's camera, through the pose that
            // its alignment found for this frame (the reference is the first
            // reliable key frame tracked against, not always the first).
            const auto tracked = std::find(trackingQuinces.begin(), trackingQuinces.end(), &key);
            const std::size_t at = static_cast<std::size_t>(tracked - trackingQuinces.begin());
            const TooN::SIM3<double> toKey = at < trackingQuincePoses.size() ? trackingQuincePoses[at]
                                                                             : key.mPose * currentPose.inverse();
            const TooN::Vector<3, double> n = toKey.get_rotation() *
                                              TooN::makeVector(double(livePlane.normal[0]), double(livePlane.normal[1]),
                                                               double(livePlane.normal[2]));
            const TooN::Vector<3, double> p =
                toKey * (double(livePlane.d) * TooN::makeVector(double(livePlane.normal[0]), double(livePlane.normal[1]),
                                                           double(livePlane.normal[2])));
            PlaneEquation start;
            start.normal = TooN::makeVector(float(n[0]), float(n[1]), float(n[2]));
            start.d = static_cast<float>(n * p);
            const UnpackedLevelsHold levels(key);
            const CVD::Image<unsigned short>& keyDepth = key.depthImageAtLevel(2);
            const LinearCameraHelper keyHelper(key.mCamera);
            PlaneEquation refined = start;
            float keyRms = 10000000.0f;
            float keyInliers = 0.0f;
            const bool keyOk = estimatePlaneAtPixel(keyDepth, keyHelper, keyDepth.size().x / 2, keyDepth.size().y / 2,
                                                    2, 2, globals.defaultBufferAllocator(), nullptr, refined, keyRms,
                                                    keyInliers);
            status = engine::keyFramePickStatus(keyOk, keyRms, keyInliers);
            if (status == 8) {
                key.mPlanes.push_back({refined.normal[0], refined.normal[1], refined.normal[2], refined.d, keyRms});
                if (Scene* scene = engine::sceneOf(*scene_)) {
                    float gx = 0, gy = 0, gz = 0;
                    globals.gravity(gx, gy, gz);
                    scene->addPlaneObservation(CameraPlane{livePlane.normal, livePlane.d}, currentPose,
                                               TooN::makeVector(gx, gy, gz));
                }
            } else {
                Tlog::line() << "estimateCentrePlane: the pick failed in the key frame with status " << status
                             << std::endl;
            }
        }
    }
    centrePlane = {livePlane.normal[0], livePlane.normal[1], livePlane.normal[2], livePlane.d};
    if (overlay != nullptr)
        overlay->transfer().setCframePlaneWeights(pyramids.planeMask);
}
