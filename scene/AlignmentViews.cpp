#include "scene/AlignmentViews.h"

AlignmentTargetView::AlignmentTargetView(const PyramidLevels<unsigned short>* intensityLevels,
                                         const PyramidLevels<unsigned short>* depthLevels,
                                         const PyramidLevels<unsigned char>* weightLevels,
                                         std::shared_ptr<BasicCameraHelper> helper,
                                         const std::array<std::int32_t, 10>& invalidCounts,
                                         const KeyFrameScore& frameScore, float focus,
                                         std::shared_ptr<SensorProperties> sensorProperties, int invalid,
                                         const PyramidLevels<TooN::Vector<3, signed char>>* normalLevels,
                                         const void* furtherPointer)
    : intensity(intensityLevels), depth(depthLevels), weights(weightLevels), cameraHelper(std::move(helper)),
      invalidCount(invalidCounts), score(frameScore), focusDepth(focus), sensor(std::move(sensorProperties)),
      invalidDepth(invalid), normals(normalLevels), further(furtherPointer)
{
}

namespace {

AlignmentFrameView& fillFrameView(AlignmentFrameView& view, const PyramidLevels<unsigned short>& grey,
                                  const PyramidLevels<unsigned short>& depth,
                                  const std::array<std::int32_t, 10>& invalidCount, const FrameDepthStats& stats,
                                  float focusDepth, const void* opaque, std::shared_ptr<BasicCameraHelper> camera,
                                  const void* further)
{
    view = AlignmentFrameView{};
    view.intensity = &grey;
    view.depth = &depth;
    view.opaque = opaque;
    view.cameraHelper = std::move(camera);
    view.invalidCount = invalidCount;
    view.frameStats = stats;
    view.focusDepth = focusDepth;
    view.further = further;
    view.invalidDepth = 0xFFFF;
    return view;
}

} // namespace

AlignmentFrameView& makeAlignmentView(AlignmentFrameView& view, const PyramidResources& p, const void* opaque,
                                      std::shared_ptr<BasicCameraHelper> camera, const void* further)
{
    return fillFrameView(view, p.greyLevels, p.depthLevels, p.invalidCount, p.frameStats, p.focusDepth, opaque,
                         std::move(camera), further);
}

AlignmentFrameView& makeAlignmentView2(AlignmentFrameView& view, const PyramidResources& p, const void* opaque,
                                       std::shared_ptr<BasicCameraHelper> camera, const void* further)
{
    return fillFrameView(view, p.greyLevels2, p.depthLevels2, p.invalidCount2, p.frameStats2, p.focusDepth2, opaque,
                         std::move(camera), further);
}
