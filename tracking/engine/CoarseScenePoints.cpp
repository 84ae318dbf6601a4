/*
 * Widens a box to take in a coarse sample of the key frames' depth pixels, each turned into a
 * camera point, moved into the scene by the key frame's inverse pose and then through the caller's
 * transform.
 */
#include "tracking/engine/CoarseScenePoints.h"

#include <algorithm>

#include "core/ThreadSafeBufferAllocator.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "tracking/engine/TarnOperator.h"

namespace engine {

// The box only grows, so the caller must set min and max beforehand; with no usable depth they
// come back unchanged.
void collectCoarseKeyFramePoints(const std::vector<Quince*>& keyFrames, TooN::Vector<3, float>& min,
                                 TooN::Vector<3, float>& max, const TooN::SE3<double>& transform)
{
    constexpr int kStep = 4;
    constexpr int kHalfSizeLevel = 1;
    for (const Quince* keyFrame : keyFrames) {
        const CVD::Image<unsigned short>& depth = keyFrame->mDepth;
        if (!keyFrame->mSourceCameraHelper || depth.data() == nullptr)
            continue;
        const LevelUnprojectionMap rays(*keyFrame->mSourceCameraHelper, kHalfSizeLevel,
                                        &ThreadSafeBufferAllocator::instance());
        // The rays are read at the depth pixel's own position, so both images must have the same
        // size.
        if (rays.view.size() != depth.size())
            continue;
        // Every fourth pixel in both directions: a 320 by 240 image gives at most 80 by 60
        // samples.
        for (int y = 0; y < depth.size().y; y += kStep)
            for (int x = 0; x < depth.size().x; x += kStep) {
                const CVD::ImageRef at(x, y);
                const double z = depth[at];
                if (z <= 0.0)
                    continue;
                const TooN::Vector<2, float>& ray = rays.view[at];
                // Depth 2000 with ray (0.1, -0.2) gives (200, -400, 2000).
                const TooN::Vector<3, double> camera = TooN::makeVector(z * ray[0], z * ray[1], z);
                const TooN::Vector<3, double> point = transform * (keyFrame->mInversePose * camera);
                for (int axis = 0; axis < 3; ++axis) {
                    min[axis] = std::min(min[axis], static_cast<float>(point[axis]));
                    max[axis] = std::max(max[axis], static_cast<float>(point[axis]));
                }
            }
    }
}

} // namespace engine

void TarnOperator::collectCoarseScenePoints(TooN::Vector<3, float>& min, TooN::Vector<3, float>& max,
                                            const TooN::SE3<double>& transform)
{
    engine::collectCoarseKeyFramePoints(sceneModel().mQuinces, min, max, transform);
}
