/*
 * Pairs a key frame's depth with the normalised camera coordinates of its pixels at one pyramid
 * level. The source depth is picked first because its width caps the level; the capped level then
 * gives the target size for rays and depth. Depth that needs no resampling is passed on as it is,
 * so the result can share the key frame's pixels.
 */
#include "scene/QuinceDepthRays.h"

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "imaging/DepthResizing.h"
#include "imaging/HalfSampling.h"
#include "scene/Quince.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"

namespace {

// The coarsest level at which a `sourceWidth` image stays `minWidth` wide.
// Images narrower than 21 pixels would give a negative level: clamp to 0.
int levelLimitForWidth(int minWidth, int sourceWidth)
{
    // Counts the halvings from sourceWidth down to minWidth; the cast below drops the fraction.
    // Widths 100 and 40 give 1.32, so level 1, 50 pixels wide.
    const float limit = std::log(static_cast<float>(minWidth) / static_cast<float>(sourceWidth)) / std::log(0.5f);
    return std::max(0, static_cast<int>(limit));
}

CVD::Image<unsigned short> depthSource(const Quince& keyFrame, int level)
{
    if (level == 0 && keyFrame.hasFusedDepthTexture(0)) {
        CVD::Image<unsigned short> fused(keyFrame.mDepth.size());
        keyFrame.readFusedDepthTextureFromGpu(fused, 0);
        return fused;
    }
    return keyFrame.mDepth; // shared, read only
}

CVD::Image<TooN::Vector<2, float>> raysAtLevel(const BasicCameraHelper& helper, int level, CVD::ImageRef targetSize)
{
    if (helper.hasLevelMap(0))
        return helper.unprojectionMap(level); // shared, read only
    CVD::Image<TooN::Vector<2, float>> rays(targetSize);
    BasicCameraHelper::CoordinateView view = rays;
    helper.fillLevelNormalisedCoordinates(level, view);
    return rays;
}

} // namespace

QuinceDepthAndRays depthAndRaysAtLevel(const Quince& keyFrame, const BasicCameraHelper& helper, int level,
                                       int minWidth)
{
    if (level > 5)
        GS_RAISE_INTERNAL_ERROR("Depth sampling level above 5", 88);
    CVD::Image<unsigned short> source = depthSource(keyFrame, level);
    const CVD::ImageRef sourceSize = source.size();
    QuinceDepthAndRays result;
    result.level = std::max(0, std::min(level, levelLimitForWidth(minWidth, sourceSize.x)));

    const int sourceLevel = pyramidLevelForSize(helper.camera->size, sourceSize);
    CVD::ImageRef target = sourceSize;
    // Starts at the source's own level, so a source already at or beyond the result level keeps
    // its size.
    for (int l = sourceLevel; l < result.level; ++l)
        target = CVD::ImageRef(target.x >> 1, target.y >> 1);
    result.rays = raysAtLevel(helper, result.level, target);

    if (result.level == 0 || target == sourceSize) {
        result.depth = source;
    } else {
        result.depth.resize(target);
        const float larger = static_cast<float>(std::max(sourceSize.x, sourceSize.y));
        // The second value grows as the image shrinks: 0.02 for a longer side of 320 pixels, 0.04
        // for 160.
        const CVD::ClampedDiscontinuityParams params{1000.0f, 0.02f * 320.0f / larger, 25.0f, 90.0f};
        CVD::BasicImage<unsigned short>& destination = result.depth;
        CVD::resizeDepthClamped(source, destination, params, 0, 0, false, 1, nullptr);
    }
    return result;
}
