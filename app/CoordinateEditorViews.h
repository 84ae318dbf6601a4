#pragma once

#include <QObject>
#include <QSize>

#include <TooN/se3.h>

#include "ui/geo/editor/ViewPatches.h"

class HvFeatureCollectionItem;
class HvSceneViewItem;

// The coordinate-system editor's side of one scene view: the signals and
// slots by which the editor binds to a view (attachSceneView) and to its
// interaction handler (attachViewInteractionHandler), fed from the view and
// its handler in the editor's own types. The editor lives below the views
// and cannot name them; this link, owned by the view, translates.
class CoordinateEditorViewLink : public QObject {
    Q_OBJECT
public:
    explicit CoordinateEditorViewLink(HvSceneViewItem& view);

    // A view depth patch as the editor fits planes to it.
    static EditorDepthPatch editorPatch(const QPoint& topLeft, const CVD::Image<unsigned short>& depth,
                                        float hfovDeg, bool orthographic, QSize frameSize);

signals:
    void samplePositionForEditor(PatchPoint point, int quinceIndex, int interactionPurpose);
    void depthPatchAvailable(EditorDepthPatch patch, QSize frameSize);
    void colorPatchAvailable(ColorPatch patch);
    void sceneCoordinateAxisOcclusionStateChanged(bool xOccluded, bool yOccluded, bool zOccluded);
    void sceneViewMatrixChanged();
    void pressAndHoldStateChanged(bool value);
    void timerTick(int curr, int max, int state);

public slots:
    void makeDirtyUsePrerender();
    void onSetRequestSamplePoint(bool value);
    void fillCurrentPose(TooN::SE3<double>& pose);
    void fillViewDistance(double& distance);
    void setColorPatchSize(int size);
    int colorPatchSize();

private:
    HvSceneViewItem& view_;
};

// Binds every scene view made from now on to the coordinate-system editor
// that QML handed to the program, when there is one. Once at start-up.
void installCoordinateEditorViewLinks();

// Binds one view to an editor (what the installed links do for each view).
void linkViewToCoordinateEditor(HvSceneViewItem& view, HvFeatureCollectionItem& editor);
