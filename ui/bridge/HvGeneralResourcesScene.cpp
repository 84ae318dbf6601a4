// Whole-scene edits after capture: the quality filter, cropping to the
// selection, principal planes and design-comparison distance maps.

#include "ui/bridge/HvGeneralResources.h"

#include <GL/glew.h>

#include <cmath>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "ui/bridge/SceneBusyHold.h"

namespace {

constexpr int kDistanceMapCountLine = 1241;

} // namespace

// Qt stores the elements column by column, so element (r, c) sits at m[r + 4 * c]: the x
// translation in row 0, column 3 comes from m[12], the y translation from m[13]. The pose and the
// projection both go through here, which keeps this index order in one place.
TooN::Matrix<4, 4, double> rowMajorMatrix(const QMatrix4x4& matrix)
{
    const float* m = matrix.constData();  // column-major
    TooN::Matrix<4, 4, double> rows;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows(r, c) = m[r + 4 * c];
    return rows;
}

// Splits a pose into rotation, translation and one uniform scale. The upper-left 3x3 block is
// rotation times scale, so its determinant is the scale cubed. The bottom row is not used.
TooN::SIM3<double> similarityFromMatrix(const QMatrix4x4& matrix)
{
    const TooN::Matrix<4, 4, double> rows = rowMajorMatrix(matrix);
    TooN::Matrix<3, 3, double> scaledRotation = rows.slice<0, 0, 3, 3>();
    const double det = scaledRotation(0, 0) * (scaledRotation(1, 1) * scaledRotation(2, 2) - scaledRotation(1, 2) * scaledRotation(2, 1)) -
                       scaledRotation(0, 1) * (scaledRotation(1, 0) * scaledRotation(2, 2) - scaledRotation(1, 2) * scaledRotation(2, 0)) +
                       scaledRotation(0, 2) * (scaledRotation(1, 0) * scaledRotation(2, 1) - scaledRotation(1, 1) * scaledRotation(2, 0));
    // A block scaled by 2 has determinant 8 and gives cbrt(8) = 2. A zero or negative determinant
    // falls back to scale 1, so the division below never divides by zero.
    const double scale = det > 0.0 ? std::cbrt(det) : 1.0;
    // The translation is the 3x1 slice of column 3, transposed to one row so that [0] yields a
    // 3-vector; it is not divided by the scale.
    return TooN::SIM3<double>(TooN::SO3<double>(scaledRotation / scale), rows.slice<0, 3, 3, 1>().T()[0], scale);
}

void HvGeneralResources::changeSelectionMask(float frustumTopInScreenCoords, float frustumBottomInScreenCoords,
                                             float frustumLeftInScreenCoords, float frustumRightInScreenCoords,
                                             QMatrix4x4 cameraPoseMatrix, QMatrix4x4 cameraProjectionMatrix,
                                             int cameraImageSizeX, int cameraImageSizeY, bool isAdding)
{
    runMaskEdit("changeSelectionMask", true, [&](TarnOperator& op) {
        Tlog::verboseLine() << "changeSelectionMask: " << frustumTopInScreenCoords << " " << frustumBottomInScreenCoords
                            << " " << frustumLeftInScreenCoords << " " << frustumRightInScreenCoords << " "
                            << " / [" << cameraImageSizeX << " " << cameraImageSizeY << "]" << std::endl;
        // The projection is handed over in single precision, the pose in double, hence the
        // element-wise narrowing.
        TooN::Matrix<4, 4, float> projection;
        const TooN::Matrix<4, 4, double> rows = rowMajorMatrix(cameraProjectionMatrix);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                projection(r, c) = static_cast<float>(rows(r, c));
        op.changeSelectionMask(similarityFromMatrix(cameraPoseMatrix), projection,
                               CVD::ImageRef(cameraImageSizeX, cameraImageSizeY),
                               {frustumTopInScreenCoords, frustumBottomInScreenCoords, frustumLeftInScreenCoords,
                                frustumRightInScreenCoords},
                               isAdding ? 1 : 0);
    });
}

void HvGeneralResources::invertSelectionMask()
{
    runMaskEdit("invertSelectionMask", true, [](TarnOperator& op) { op.invertSelectionMask(); });
}

void HvGeneralResources::resetSelectionMaskForScene()
{
    runMaskEdit("resetSelectionMaskForScene", true, [](TarnOperator& op) { op.resetSelectionMask(); });
}

void HvGeneralResources::freeSelectionMaskForScene()
{
    // Passes false for the redraw, unlike the other mask edits here, so this slot emits no redraw
    // signal.
    runMaskEdit("freeSelectionMaskForScene", false, [](TarnOperator& op) { op.freeSelectionMask(); });
}

// Uses guardSlot directly, not runBusyEdit, so no SceneBusyHold is taken here. The closing signal
// carries only whether planes were found.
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

// Common path of the edits in this file. An edit that throws skips the announcement, so no change
// is signalled for work that did not complete.
void HvGeneralResources::runBusyEdit(const char* slotName, const std::function<void(TarnOperator&)>& edit,
                                     const std::function<void(TarnOperator&)>& announce)
{
    guardSlot(slotName, [&] {
        const boost::shared_ptr<TarnOperator> op = requireScene(slotName);
        makeContextCurrent();
        // Declared after the context is current and kept to the end of the lambda, so the hold
        // also covers glFinish and the announcement.
        SceneBusyHold busy(op->busyState(), false);
        edit(*op);
        // Waits until the GPU has carried out the edit, so receivers of the signals do not react
        // to work still in progress.
        glFinish();
        announce(*op);
    });
}

void HvGeneralResources::runSceneEdit(const char* slotName, const std::function<void(TarnOperator&)>& edit)
{
    runBusyEdit(slotName, edit, [this](TarnOperator& op) {
        // An edit such as cropping can leave no key frames. The removal is then signalled first,
        // and the two signals below still follow.
        if (op.sceneModel().mQuinces.empty())
            emit wholeSceneRemoved();
        emit sceneContentHasChanged();
        emit sceneNeedsHardRedraw();
    });
}

void HvGeneralResources::runMaskEdit(const char* slotName, bool redraw, const std::function<void(TarnOperator&)>& edit)
{
    runBusyEdit(slotName, edit, [this, redraw](TarnOperator&) {
        if (redraw)
            emit sceneNeedsSoftRedraw();
    });
}

void HvGeneralResources::applyQtsFilter(float threshold)
{
    runSceneEdit("applyQtsFilter", [threshold](TarnOperator& op) { op.applyQtsFilter(threshold); });
}

void HvGeneralResources::prepareQualityFilterForScene()
{
    runMaskEdit("prepareQualityFilterForScene", true, [](TarnOperator& op) { op.prepareQualityFilter(); });
}

void HvGeneralResources::applySelectionCropping()
{
    runSceneEdit("applySelectionCropping", [](TarnOperator& op) { op.applySelectionCropping(); });
}

void HvGeneralResources::uploadDistanceMapsToQuinces(const std::vector<CVD::Image<uint16_t>>* distanceMapsPtr)
{
    runBusyEdit(
        "uploadDistanceMapsToQuinces",
        [distanceMapsPtr](TarnOperator& op) {
            std::vector<Quince*>& keyFrames = op.sceneModel().mQuinces;
            // Maps belong to key frames by position, so the counts must agree. The null test comes
            // first because size() needs a valid pointer. Raising before the loop means a mismatch
            // uploads nothing at all.
            if (distanceMapsPtr == nullptr || distanceMapsPtr->size() != keyFrames.size())
                GS_RAISE_INTERNAL_ERROR_DETAIL("One distance map per key frame expected", kDistanceMapCountLine,
                                               std::to_string(distanceMapsPtr ? distanceMapsPtr->size() : 0));
            for (std::size_t i = 0; i < keyFrames.size(); ++i)
                keyFrames[i]->uploadDistanceMap((*distanceMapsPtr)[i]);
        },
        [](TarnOperator&) {});
}
