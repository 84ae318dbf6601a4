// Whole-scene edits after capture: the quality filter, cropping to the
// selection, principal planes and design-comparison distance maps.

#include "ui/bridge/HvGeneralResources.h"

#include <GL/glew.h>

#include "core/InternalError.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "ui/bridge/SceneBusyHold.h"

namespace {

constexpr int kDistanceMapCountLine = 1241;

} // namespace

void HvGeneralResources::analyzePrincipalPlanes()
{
    guardSlot("analyzePrincipalPlanes", [&] {
        const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::analyzePrincipalPlanes");
        makeContextCurrent();
        emit updateProgress(0.0f, 9);
        op->analyzePrincipalPlanes();
        emit updateProgress(1.0f, 9);
        glFinish();
        emit principalPlaneAnalysisFinished(op->sceneModel().mPrincipalPlanes.hasPlanes());
    });
}

void HvGeneralResources::runSceneEdit(const char* slotName, const std::function<void(TarnOperator&)>& edit)
{
    guardSlot(slotName, [&] {
        const boost::shared_ptr<TarnOperator> op = requireScene(slotName);
        makeContextCurrent();
        SceneBusyHold busy(op->busyState(), false);
        edit(*op);
        glFinish();
        if (op->sceneModel().mQuinces.empty())
            emit wholeSceneRemoved();
        emit sceneContentHasChanged();
        emit sceneNeedsHardRedraw();
    });
}

void HvGeneralResources::applyQtsFilter(float threshold)
{
    runSceneEdit("applyQtsFilter", [threshold](TarnOperator& op) { op.applyQtsFilter(threshold); });
}

void HvGeneralResources::applySelectionCropping()
{
    runSceneEdit("applySelectionCropping", [](TarnOperator& op) { op.applySelectionCropping(); });
}

void HvGeneralResources::uploadDistanceMapsToQuinces(const std::vector<CVD::Image<uint16_t>>* distanceMapsPtr)
{
    guardSlot("uploadDistanceMapsToQuinces", [&] {
        const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::uploadDistanceMapsToQuinces");
        makeContextCurrent();
        SceneBusyHold busy(op->busyState(), false);
        std::vector<Quince*>& keyFrames = op->sceneModel().mQuinces;
        if (distanceMapsPtr == nullptr || distanceMapsPtr->size() != keyFrames.size())
            GS_RAISE_INTERNAL_ERROR_DETAIL("One distance map per key frame expected", kDistanceMapCountLine,
                                           std::to_string(distanceMapsPtr ? distanceMapsPtr->size() : 0));
        for (std::size_t i = 0; i < keyFrames.size(); ++i)
            keyFrames[i]->uploadDistanceMap((*distanceMapsPtr)[i]);
        glFinish();
    });
}
