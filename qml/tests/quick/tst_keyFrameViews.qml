import QtQuick 2.15
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"
import "qrc:/layouts/View3DLayoutElements/modes"

// The key-frame views: overlays placed from the per-key-frame lists (a list
// model with their role names stands in for them), and the long press that
// picks in annotate and measure mode.
TestCase {
    id: testCase
    name: "KeyFrameViews"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Styles { id: styles }

    ListModel {
        id: points
        ListElement { Coordinate_X: 0.25; Coordinate_Y: 0.5; IsOccluded: false; PointID: 3 }
        ListElement { Coordinate_X: 0.75; Coordinate_Y: 0.5; IsOccluded: true; PointID: 4 }
    }
    ListModel {
        id: lines
        ListElement { Coordinate_X: 0.0; Coordinate_Y: 0.0; Coordinate_X2: 0.5; Coordinate_Y2: 0.0; LineLength: 10;
                      IsOccluded: false; IsSelected: false; IsVisible: true; ShowAuxPoint: false; LineID: 0 }
        ListElement { Coordinate_X: 0.0; Coordinate_Y: 0.0; Coordinate_X2: 0.5; Coordinate_Y2: 0.5; LineLength: 10;
                      IsOccluded: false; IsSelected: false; IsVisible: false; ShowAuxPoint: false; LineID: 1 }
    }

    ListModel { id: tags }

    Component {
        id: overlayComponent
        KFrameOverlay { width: 400; height: 200; markerSize: 10 }
    }

    // What the scene view item answers to a key-frame pick.
    Component {
        id: sceneViewStandIn
        QtObject {
            property bool annotating: false
            property bool measuring: false
            property bool answer: true
            property var picks: []
            function setAnnotationPoint2D(x, y, quince) { picks.push(["annotation", x, y, quince]); return answer; }
            function addMeasurePoint2D(x, y, quince) { picks.push(["measure", x, y, quince]); return answer; }
        }
    }
    Component {
        id: groupComponent
        View3DKFViewGroup { width: 400; height: 300; quincePointsManagerRef: null }
    }

    SignalSpy { id: failures; signalName: "pickFailed" }

    function markers(overlay) {
        var found = [];
        for (var i = 0; i < overlay.children.length; ++i)
            if (overlay.children[i].objectName === "annotationMarker")
                found.push(overlay.children[i]);
        return found;
    }

    function test_annotationMarkersSitOnTheirPointsGreyWhenHidden() {
        var overlay = createTemporaryObject(overlayComponent, testCase, { annotationsList: points });
        var shown = markers(overlay);
        compare(shown.length, 2);
        // The marker's tip is the point: the image pixel's centre.
        compare(shown[0].x + shown[0].width / 2, 0.25 * 400 + 0.5);
        compare(shown[0].y + shown[0].height, 0.5 * 200 + 0.5);
        compare(shown[0].pointId, 3);
        verify(Qt.colorEqual(shown[1].color, "grey"));
        verify(!Qt.colorEqual(shown[0].color, "grey"));
    }

    function test_measurementLinesRunBetweenTheirEndsAndHiddenOnesAreNotDrawn() {
        var overlay = createTemporaryObject(overlayComponent, testCase, { measureLineList: lines });
        var bars = [];
        for (var i = 0; i < overlay.children.length; ++i)
            if (overlay.children[i].rotation !== undefined && overlay.children[i].transformOrigin === Item.Left)
                bars.push(overlay.children[i]);
        compare(bars.length, 2);
        compare(bars[0].width, 200);
        compare(bars[0].rotation, 0);
        verify(bars[0].visible);
        verify(!bars[1].visible);
    }

    function test_anAprilTagIsOutlinedThroughItsCorners() {
        // A list model holds no vectors: points with x and y stand in for them.
        tags.clear();
        tags.append({ tagID: 17, targetIndex: 0, position: { x: 0.375, y: 0.5 },
                      cornerA: { x: 0.25, y: 0.25 }, cornerB: { x: 0.5, y: 0.25 },
                      cornerC: { x: 0.5, y: 0.75 }, cornerD: { x: 0.25, y: 0.75 } });
        var overlay = createTemporaryObject(overlayComponent, testCase, { aprilTagModel: tags });
        var tag = null;
        for (var i = 0; i < overlay.children.length; ++i)
            if (overlay.children[i].objectName === "aprilTag")
                tag = overlay.children[i];
        verify(tag !== null);
        verify(tag.associated);
        compare(tag.outline.minPoint, Qt.point(100, 50));
        compare(tag.outline.maxPoint, Qt.point(201, 151));
    }

    Component {
        id: magnifierComponent
        KFrameMagnifier { largeIconSize: 100 }
    }
    // The key-frame image provider: hands out a section and its centre alpha.
    Component {
        id: sectionSource
        QtObject {
            property var section: null
            property int alpha: 255
            property var asked: []
            function getImageSectionRGBA(quince, x, y, w, h, centre) { asked = [quince, x, y, w, h, centre]; return section; }
            function getCenterAlpha(image) { return alpha; }
        }
    }

    function test_theMagnifierShowsTheSectionUnderThePointerAndMissingDepth() {
        var grabbed = null;
        verify(testCase.grabToImage(function(result) { grabbed = result.image; }));
        tryVerify(function() { return grabbed !== null; });
        var source = createTemporaryObject(sectionSource, testCase, { section: grabbed, alpha: 0 });
        var magnifier = createTemporaryObject(magnifierComponent, testCase, { imageSource: source, quinceIndex: 5, zoom: 2 });
        compare(magnifier.width, 256);
        magnifier.showAt(0.25, 0.75);
        compare(source.asked, [5, 0.25, 0.75, 64, 64, true]);
        var missing = null;
        for (var i = 0; i < magnifier.children.length; ++i)
            if (magnifier.children[i].objectName === "missingValue")
                missing = magnifier.children[i];
        verify(missing.visible);
        compare(missing.text, "Missing Value");
        source.alpha = 255;
        magnifier.showAt(0.5, 0.5);
        verify(!missing.visible);
    }

    function test_nextOnTheLastFrameOpensTheFirst() {
        var group = createTemporaryObject(groupComponent, testCase);
        group.gridView.sortFilterModel.model = ["qrc:/images/cube.png", "qrc:/images/cube.png", "qrc:/images/cube.png"];
        compare(group.gridView.sortFilterModel.count, 3);
        group.frameView.frameIndex = 2;
        compare(group.frameView.quinceIndex, 2);
        verify(!group.gridView.visible);
        group.frameView.nextClicked();
        compare(group.frameView.frameIndex, 0);
        compare(group.gridView.selectedIndex, 0);
        group.frameView.prevClicked();
        compare(group.frameView.frameIndex, 2);
        group.frameView.closeClicked();
        compare(group.frameView.quinceIndex, -1);
        verify(group.gridView.visible);
    }

    function test_aLongPressPicksInTheModeOrIsLogged() {
        var item = createTemporaryObject(sceneViewStandIn, testCase);
        var group = createTemporaryObject(groupComponent, testCase, { sceneViewItem: item });
        failures.target = group;
        failures.clear();
        tlog.clear();

        group.interactionMode = InteractionModes.annotate;
        item.annotating = true;
        group.pickInKeyFrame(0.5, 0.25, 7);
        compare(item.picks.length, 1);
        compare(item.picks[0], ["annotation", 0.5, 0.25, 7]);

        item.answer = false;
        group.pickInKeyFrame(0.5, 0.25, 7);
        compare(failures.count, 1);
        compare(failures.signalArguments[0][0], "Picking annotation coordinate at this location failed!");
        verify(tlog.contains("2D pick failed."));

        group.interactionMode = InteractionModes.measure;
        item.measuring = true;
        group.pickInKeyFrame(0.1, 0.2, 2);
        compare(item.picks[2][0], "measure");
        compare(failures.signalArguments[1][0], "Picking measurement point at this location failed!");

        group.interactionMode = InteractionModes.targets;
        group.pickInKeyFrame(0.1, 0.2, 2);
        compare(item.picks.length, 3);
        verify(tlog.contains("2D pick in invalid state ignored."));
    }
}
