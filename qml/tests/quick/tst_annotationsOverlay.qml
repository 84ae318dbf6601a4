import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"

// The annotations overlay, its label and the hi-res shot overlay over
// stand-ins of the annotation model, its filter and the shot provider.
TestCase {
    id: testCase
    name: "AnnotationsOverlay"
    when: windowShown
    width: 1400
    height: 1000
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }

    AnnotationClassListModel { id: classList }
    AnnotationClassFieldsModel { id: fieldEditor; annotationClassListModel: classList }
    // The real coordinate-system item, with no georeferencing wired.
    HvFeatureCollectionItem { id: coordinateItem }
    property var mainData: QtObject {
        property var annotationClassListModel: classList
        property var annotationClassFieldsModel: fieldEditor
        property var hvFeatureCollectionItemObject: coordinateItem
        property var globalSettings: QtObject { property bool annotationsForceOpaqueness: false; property bool annotationsShowCrosshair: false }
        property real selectedUnitScale: 1000
        property int selectedUnitNumberOfDecimals: 3
        property string selectedUnitShortName: "m"
        property string selectedUnitLongName: "Meters"
        property var safetyDummyButton: null
        property var openedAddresses: []
        function openExternalAddress(address) { openedAddresses.push(address); return true; }
    }

    ListModel {
        id: filter
        property var photoThumbnailList: []
        property var typeFilters: []
        function mapToSource(row) { return row; }
        function mapFromSource(row) { return row; }
        function setTypeFilter(type) { typeFilters.push(type); }
    }
    QtObject {
        id: annotations
        property int numberOfUnfinished: 0
        property int numberOfDifferentTypesInUse: 1
        property bool visibilityOfAll: true
        property bool showDetailsOfAll: false
        property var completed: []
        signal numberOfAnnotationsChanged()
        function getFieldCount(row) { return 0; }
        function completeUnfinishedAnnotation(row) {
            completed.push(row);
            filter.remove(row);
            numberOfUnfinished = filter.count;
            numberOfAnnotationsChanged();
            return true;
        }
    }
    QtObject {
        id: sceneView
        property bool busy: false
        property int redraws: 0
        property matrix4x4 sceneViewMatrix: Qt.matrix4x4()
        function makeDirtyUsePrerender() { ++redraws; }
    }
    QtObject {
        id: fakePage
        property int interactionMode: 4
        property int viewMode: 0
        property int selectedSceneAnnotationIndex: -1
        property var loadedSceneVI: sceneView
        property string hvFile: "/scans/room.hv"
    }
    Component {
        id: overlayComponent
        View3DAnnotationsOverlay { view3d: fakePage; annotationModel: annotations; filterModel: filter }
    }

    function unfinished(caption) {
        return { caption: caption, type: AnnotationType.Unfinished, isInitialized: true, isVisible: true, showDetails: false,
                 mainPhotoUrl: "", mainPhotoUrlThumbnail: "", webLink: "", detailText: "", typeDependentData1: 0,
                 typeDependentData2: 0, typeDependentData3: 0 };
    }

    function init() {
        filter.clear();
        annotations.completed = [];
        fakePage.selectedSceneAnnotationIndex = -1;
        shots.stringListThumbnails = ["image://hiResShotImages/thumb/0", "image://hiResShotImages/thumb/1", "image://hiResShotImages/thumb/2"];
    }

    function startCompletion(captions) {
        for (var i = 0; i < captions.length; ++i)
            filter.append(unfinished(captions[i]));
        annotations.numberOfUnfinished = captions.length;
        var overlay = createTemporaryObject(overlayComponent, testCase);
        overlay.enterCompletionMode(false);
        tryVerify(function() { return overlay.isCompletionMode; });
        compare(overlay.mappedSelectedSceneAnnotationIndex, 0);
        compare(filter.typeFilters[filter.typeFilters.length - 1], AnnotationType.Unfinished);
        return overlay;
    }

    function test_completingWithoutACaptionIsRefused_data() {
        return [ { tag: "empty", caption: "" }, { tag: "blank", caption: "   " } ];
    }
    function test_completingWithoutACaptionIsRefused(data) {
        var overlay = startCompletion([data.caption]);
        overlay.completeSelected();
        tryVerify(function() { return overlay.errorDialog.popup.opened; });
        compare(overlay.errorDialog.title, "Error");
        compare(overlay.errorDialog.contentText, "Caption field is a minimum requirement for the completion.");
        compare(annotations.completed, []);
        verify(overlay.isCompletionMode);
    }

    function test_completingTheLastUnfinishedLeavesTheMode() {
        var overlay = startCompletion(["Valve", "Pump"]);
        overlay.completeSelected();
        compare(annotations.completed, [0]);
        compare(fakePage.selectedSceneAnnotationIndex, -1);
        verify(overlay.isCompletionMode);
        overlay.selectFilterRow(0);
        overlay.completeSelected();
        compare(annotations.completed, [0, 0]);
        tryVerify(function() { return !overlay.isCompletionMode; });
    }

    // The view matrix gives pixels times w and the depth as z.
    function test_labelsStandAtTheProjectedPixelOnlyInFrontOfTheCamera_data() {
        return [
            { tag: "perspective in front", matrix: Qt.matrix4x4(500, 0, 500, 500000, 0, 500, 400, 400000, 0, 0, 1, 1000, 0, 0, 1, 1000),
              x: 750, y: 400, inFront: true },
            { tag: "perspective behind", matrix: Qt.matrix4x4(500, 0, 500, -500000, 0, 500, 400, -400000, 0, 0, 1, -1000, 0, 0, 1, -1000),
              x: 250, y: 400, inFront: false },
            { tag: "orthographic in front", matrix: Qt.matrix4x4(1, 0, 0, 500, 0, 1, 0, 400, 0, 0, 1, 1000, 0, 0, 0, 1),
              x: 1000, y: 400, inFront: true },
            { tag: "orthographic behind", matrix: Qt.matrix4x4(1, 0, 0, 500, 0, 1, 0, 400, 0, 0, 1, -1000, 0, 0, 0, 1),
              x: 1000, y: 400, inFront: false }
        ];
    }
    function test_labelsStandAtTheProjectedPixelOnlyInFrontOfTheCamera(data) {
        var overlay = createTemporaryObject(overlayComponent, testCase);
        sceneView.sceneViewMatrix = data.matrix;
        var p = overlay.projected(Qt.vector3d(500, 0, 0));
        fuzzyCompare(p.x, data.x, 1e-3);
        fuzzyCompare(p.y, data.y, 1e-3);
        compare(p.z > 0, data.inFront);
        sceneView.sceneViewMatrix = Qt.matrix4x4();
    }

    function test_onlyOneTypeInUseDisablesTheFilter() {
        var overlay = createTemporaryObject(overlayComponent, testCase);
        annotations.numberOfDifferentTypesInUse = 1;
        verify(!overlay.filterBox.isEnabled);
        annotations.numberOfDifferentTypesInUse = 2;
        verify(overlay.filterBox.isEnabled);
    }

    function test_twoQuickPressesSelectOnce() {
        filter.append(unfinished("A"));
        filter.append(unfinished("B"));
        var overlay = createTemporaryObject(overlayComponent, testCase);
        var selections = 0;
        overlay.list.rowSelected.connect(function() { ++selections; });
        overlay.list.pressRow(1);
        overlay.list.pressRow(1);
        compare(selections, 1);
    }

    Component {
        id: labelComponent
        SceneAnnotationLabel { caption: "Valve"; type: AnnotationType.Point; showDetails: true; globalPosition3D: Qt.vector3d(1000, -2000, 3500) }
    }
    // Without georeferencing the coordinate line shows the scene's own coordinates.
    function test_aLabelWithDetailsShowsItsCoordinates() {
        var label = createTemporaryObject(labelComponent, testCase);
        compare(label.detailText, "[1.000, -2.000, 3.500] m");
        label.type = AnnotationType.Cylinder;
        label.typeDependentData2 = 250;
        label.typeDependentData3 = 1200;
        compare(label.detailText, "d=0.500 m\nl=1.200 m");
        label.showDetails = false;
        compare(label.detailText, "");
    }

    // Field texts from a scan file are shown as they are: markup in them is
    // text, and a click on the link opens the one web address it shows.
    function test_injectedMarkupInFieldsStaysText_data() {
        return [
            { tag: "a link added to a web address", webLink: "https://a.example/\"><a href=\"file:///etc/passwd\">x</a>", opens: true },
            { tag: "another scheme", webLink: "file:///etc/passwd", opens: false },
            { tag: "a script address", webLink: "javascript:alert(1)//https://a.example", opens: false },
        ];
    }
    function test_injectedMarkupInFieldsStaysText(data) {
        mainData.openedAddresses = [];
        var caption = "<img src=\"http://remote.example/p.png\"><a href=\"file:///x\">Valve</a>";
        var label = createTemporaryObject(labelComponent, testCase,
                                          { caption: caption, webLink: data.webLink, pixelPos: Qt.vector3d(200, 600, 1) });
        var clicks = 0;
        label.clicked.connect(function() { ++clicks; });
        var link = findChild(label, "labelLink");
        compare(label.captionText.textFormat, Text.PlainText);
        compare(label.captionText.text, caption);
        compare(findChild(label, "labelDetails").textFormat, Text.PlainText);
        compare(link.textFormat, Text.PlainText);
        compare(link.visible, data.opens);
        if (data.opens) {
            waitForRendering(label);
            mouseClick(link, 2, link.height / 2);
            compare(mainData.openedAddresses, [data.webLink]);
            compare(clicks, 0);
        }
        mouseClick(label.captionText, 2, label.captionText.height / 2);
        compare(clicks, 1, "a click elsewhere on the label selects it");
        compare(mainData.openedAddresses.length, data.opens ? 1 : 0);
    }

    // The side bar's list shows captions, links and details of a scan as
    // they are: a picture address in them is not fetched, a colour is no
    // colour. The rendered width is the literal text's.
    Component {
        id: listComponent
        AnnotationListView { width: 1300; height: 400; model: ListModel {} }
    }
    Text { id: literal; textFormat: Text.PlainText; renderType: Text.QtRendering; font.pixelSize: styles.fontSizeMedium; font.family: styles.fontName; visible: false }
    function test_injectedMarkupInTheListStaysText_data() {
        return [
            { tag: "a web bug", text: "<img src=\"http://127.0.0.1:1/x\">Valve" },
            { tag: "a faked colour", text: "<font color=\"red\">Valve</font>" },
        ];
    }
    function test_injectedMarkupInTheListStaysText(data) {
        var list = createTemporaryObject(listComponent, testCase);
        list.model.append({ caption: data.text, type: AnnotationType.Point, isVisible: true,
                            webLink: "https://a.example/" + data.text, detailText: data.text });
        list.selectedRow = 0;
        waitForRendering(list);
        var shown = [findChild(list, "listCaption"), findChild(list, "listLink"), findChild(list, "listDetails")];
        var texts = [data.text, "https://a.example/" + data.text, data.text];
        for (var i = 0; i < shown.length; ++i) {
            verify(shown[i] !== null && shown[i].visible, "text " + i + " is shown");
            compare(shown[i].text, texts[i]);
            literal.font = shown[i].font;
            literal.text = texts[i];
            compare(shown[i].contentWidth, literal.contentWidth, "text " + i + " is drawn as written");
        }
    }

    // Names from files elsewhere: a scan's file name on its gallery tile, a
    // field value or a target name on a button. Drawn as written.
    Component { id: tileComponent; ImageGalleryItem { width: 1300; height: 300 } }
    Component { id: buttonComponent; QQC2Button {} }
    Component { id: styledButtonComponent; StyledButton { width: 1300; height: 60 } }
    function test_injectedMarkupInNamesStaysText_data() {
        return [
            { tag: "a web bug", text: "<img src=\"http://127.0.0.1:1/x\">Valve" },
            { tag: "a faked colour", text: "<font color=\"red\">Valve</font>" },
        ];
    }
    function test_injectedMarkupInNamesStaysText(data) {
        var tile = createTemporaryObject(tileComponent, testCase, { textLines: [data.text] });
        var button = createTemporaryObject(buttonComponent, testCase, { text: data.text });
        var styled = createTemporaryObject(styledButtonComponent, testCase, { text: data.text });
        waitForRendering(tile);
        var shown = [findChild(tile, "tileText"), button.contentItem, findTextIn(styled, data.text)];
        for (var k = 0; k < shown.length; ++k) {
            verify(shown[k] !== null, "text " + k + " is shown");
            compare(shown[k].text, data.text);
            literal.font = shown[k].font;
            literal.text = data.text;
            compare(shown[k].contentWidth, literal.contentWidth, "text " + k + " is drawn as written");
        }
    }
    function findTextIn(item, text) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i];
            if (child.text === text && child.contentWidth !== undefined)
                return child;
            var inner = findTextIn(child, text);
            if (inner !== null)
                return inner;
        }
        return null;
    }

    // A user coordinate system 1 m along X from the scene's origin.
    QtObject {
        id: userSystem
        property int askedFor: -1
        function getCoordinateSystemTransformationInverse(system) {
            askedFor = system;
            return Qt.matrix4x4(1, 0, 0, -1000, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        }
    }
    function test_aLabelWithDetailsShowsUserCoordinates() {
        var label = createTemporaryObject(labelComponent, testCase, { coordinateSystemItem: userSystem, selectedCoordSysID: 3 });
        compare(label.detailText, "[0.000, -2.000, 3.500] m");
        compare(userSystem.askedFor, 3);
    }

    QtObject {
        id: shots
        property var stringListThumbnails: ["image://hiResShotImages/thumb/0", "image://hiResShotImages/thumb/1", "image://hiResShotImages/thumb/2"]
        property size expectedImageThumbSize: Qt.size(160, 120)
        signal stringListChanged()
        function getURL(index) { return "image://hiResShotImages/" + index; }
    }
    Component { id: hiResComponent; View3DHiResOverlay { view3d: fakePage; hiResProvider: shots } }

    function test_hiResNextOnTheLastShotShowsTheFirst() {
        var overlay = createTemporaryObject(hiResComponent, testCase);
        compare(overlay.thumbnails.length, 3);
        overlay.grid.frameSelectedByPressAndHold(2, overlay.thumbnails[2]);
        compare(String(overlay.frameView.source).toLowerCase(), "image://hiresshotimages/2");
        compare(overlay.frameView.imageCaption, "Shot 3");
        overlay.frameView.nextClicked();
        compare(String(overlay.frameView.source).toLowerCase(), "image://hiresshotimages/0");
        overlay.frameView.prevClicked();
        compare(overlay.shownShot, 2);
    }

    function test_hiResListAnnouncedWhileHiddenIsReadWhenShown() {
        var overlay = createTemporaryObject(hiResComponent, testCase);
        overlay.showShot(0);
        verify(!overlay.grid.visible);
        shots.stringListThumbnails = ["image://hiResShotImages/thumb/0"];
        shots.stringListChanged();
        compare(overlay.thumbnails.length, 3);
        overlay.closeShot();
        verify(overlay.grid.visible);
        compare(overlay.thumbnails.length, 1);
    }
}
