#include "app/CoordinateEditorViews.h"

#include <cmath>
#include <cstring>

#include "app/QMLCreatedObjectsHolder.h"
#include "ui/geo/editor/HvFeatureCollectionItem.h"
#include "ui/sceneview/HvSceneViewItem.h"
#include "ui/sceneview/ViewInteractionHandler.h"

CoordinateEditorViewLink::CoordinateEditorViewLink(HvSceneViewItem& view) : QObject(&view), view_(view)
{
    connect(&view, &HvSceneViewItem::haveSamplePosition, this,
            [this](Vector3 point, Aff3d, QPointF, int quinceIndex, int, int purpose, bool) {
                emit samplePositionForEditor(
                    TooN::makeVector(float(point.x()), float(point.y()), float(point.z())), quinceIndex, purpose);
            });
    connect(&view, &HvSceneViewItem::depthPatchAvailable, this, [this](DepthPatch patch, QSize frameSize) {
        emit depthPatchAvailable(
            editorPatch(patch.topLeft, patch.patch, patch.hfovDeg, patch.orthographic, frameSize), frameSize);
    });
    connect(&view, &HvSceneViewItem::colorPatchAvailable, this, [this](SceneColorPatch patch) {
        ColorPatch out;
        out.width = patch.patch.size().x;
        out.height = patch.patch.size().y;
        out.stride = out.width;
        out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
        // Red, green, blue, alpha bytes in memory order, as the editor's image.
        for (int y = 0; y < out.height; ++y)
            std::memcpy(&out.pixels[std::size_t(y) * std::size_t(out.width)], &patch.patch[CVD::ImageRef(0, y)],
                        std::size_t(out.width) * 4);
        emit colorPatchAvailable(out);
    });
    connect(this, &CoordinateEditorViewLink::sceneViewMatrixChanged, &view, &HvSceneViewItem::sceneViewMatrixChanged);
    ViewInteractionHandler& handler = view.viewInteractionHandler();
    connect(&handler, &ViewInteractionHandler::pressAndHoldStateChanged, this,
            &CoordinateEditorViewLink::pressAndHoldStateChanged);
    connect(&handler, &ViewInteractionHandler::timerTick, this, &CoordinateEditorViewLink::timerTick);
}

EditorDepthPatch CoordinateEditorViewLink::editorPatch(const QPoint& topLeft, const CVD::Image<unsigned short>& depth,
                                                       float hfovDeg, bool orthographic, QSize frameSize)
{
    EditorDepthPatch out;
    out.x = topLeft.x();
    out.y = topLeft.y();
    out.depth = depth;
    out.orthographic = orthographic;
    // The view's pinhole: half its width over the tangent of half its field.
    const double halfAngle = double(hfovDeg) * M_PI / 360.0;
    if (frameSize.width() > 0 && halfAngle > 0.0)
        out.focalLength = float((frameSize.width() / 2.0) / std::tan(halfAngle));
    return out;
}

void CoordinateEditorViewLink::makeDirtyUsePrerender() { view_.makeDirtyUsePrerender(); }

void CoordinateEditorViewLink::onSetRequestSamplePoint(bool value)
{
    view_.viewInteractionHandler().onSetRequestSamplePoint(value);
}

void CoordinateEditorViewLink::fillCurrentPose(TooN::SE3<double>& pose)
{
    pose = view_.viewInteractionHandler().cameraPose();
}

void CoordinateEditorViewLink::fillViewDistance(double& distance)
{
    distance = view_.viewInteractionHandler().viewScale();
}

void CoordinateEditorViewLink::setColorPatchSize(int size) { view_.viewInteractionHandler().setColorPatchSize(size); }

int CoordinateEditorViewLink::colorPatchSize() { return view_.viewInteractionHandler().colorPatchSize; }

void linkViewToCoordinateEditor(HvSceneViewItem& view, HvFeatureCollectionItem& editor)
{
    auto* link = view.findChild<CoordinateEditorViewLink*>(QString(), Qt::FindDirectChildrenOnly);
    if (link == nullptr)
        link = new CoordinateEditorViewLink(view);
    editor.attachSceneView(link);
    editor.attachViewInteractionHandler(link);
}

void installCoordinateEditorViewLinks()
{
    HvSceneViewItem::setConstructionHook([](HvSceneViewItem& view) {
        if (HvFeatureCollectionItem* editor = qmlCreatedObjectsHolder().featureCollectionItem())
            linkViewToCoordinateEditor(view, *editor);
    });
}
