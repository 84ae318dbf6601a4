/*
 * Fills the records through which a prepared frame enters an alignment, either as the warped side
 * (from its first or second pyramid set) or as the sampled side. Both paths reset the record, then
 * point its level views at the pyramids' images and set the figures beside them, so no pixels are
 * copied.
 */
#include "scene/AlignmentViews.h"

namespace {

AlignmentFrameView& fillFrameView(AlignmentFrameView& view, const PyramidResources::Levels<unsigned short>& grey,
                                  const PyramidResources::Levels<unsigned short>& depth,
                                  const std::array<std::int32_t, 10>& invalidCounts, const FrameDepthStats& stats,
                                  float focusDepth, const BasicCameraHelper* camera)
{
    // A reused view may still hold packed, weight or normal levels or a pose from its last frame;
    // the reset drops them.
    view = AlignmentFrameView{};
    view.intensityLevels = levelViews(grey);
    view.depthLevels = levelViews(depth);
    view.cameraHelper = camera;
    view.invalidDepthCounts = invalidCounts;
    view.stats = stats;
    view.weightingDepth = focusDepth;
    view.invalidDepthValue = 0xFFFF;
    return view;
}

} // namespace

MovingPyramidSet& makeFrameView(MovingPyramidSet& view, const PyramidResources& p, const BasicCameraHelper* camera,
                                const SensorProperties* sensor)
{
    view = MovingPyramidSet{};
    view.cameraHelper = camera;
    view.stats = p.frameStats;
    view.weightingDepth = p.focusDepth;
    view.sensorProperties = sensor;
    // The packed levels stay empty, so hasPackedLevels() is false and these planes are what the
    // alignment reads.
    view.keyIntensityLevels = levelViews(p.greyLevels);
    view.depthLevels = levelViews(p.depthLevels);
    view.depthGradientLevels = levelViews(p.depthGradientLevels);
    view.maskLevels = levelViews(p.flagLevels);
    view.intensityGradientLevels = levelViews(p.greyGradientLevels);
    view.invalidDepthValue = 0xFFFF;
    return view;
}

AlignmentFrameView& makeAlignmentView(AlignmentFrameView& view, const PyramidResources& p,
                                      const BasicCameraHelper* camera)
{
    return fillFrameView(view, p.greyLevels, p.depthLevels, p.invalidCount, p.frameStats, p.focusDepth, camera);
}

AlignmentFrameView& makeAlignmentView2(AlignmentFrameView& view, const PyramidResources& p,
                                       const BasicCameraHelper* camera)
{
    // Images, counts, figures and focus depth must all come from the same set, or the figures
    // would describe other images.
    return fillFrameView(view, p.greyLevels2, p.depthLevels2, p.invalidCount2, p.frameStats2, p.focusDepth2, camera);
}
