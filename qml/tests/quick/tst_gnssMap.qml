import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"

// The GNSS map overlay over a real fix model of a scene with fixes, its tiles
// and network probe served on the loopback interface.
TestCase {
    id: testCase
    name: "GnssMap"
    when: windowShown
    width: 1000
    height: 700
    visible: true

    Styles { id: styles }
    property var mainData: null

    Component {
        id: modelComponent
        SceneGnssDataModel {}
    }
    Component {
        id: overlayComponent
        View3DGnssMapOverlay { width: 1000; height: 700 }
    }

    // The annotation lists as the overlay reads them.
    QtObject {
        id: annotations
        property var rows: []
        readonly property int count: rows.length
        function get(row) { return rows[row]; }
        function mapToSource(row) { return row + 10; }
    }
    QtObject {
        id: sceneAnnotations
        property var moved: []
        property var deleted: []
        function setFirstLatLong(row, latitude, longitude, epsg) { moved.push([row, latitude, longitude, epsg]); }
        function deleteAnnotation(row) { deleted.push(row); }
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item;
        var children = item.children !== undefined ? item.children : [];
        for (var i = 0; i < children.length; ++i) {
            var found = findByName(children[i], name);
            if (found !== null)
                return found;
        }
        return null;
    }

    function makeOverlay(fixes, withAnnotations) {
        pageServer.setPage("/probe", "ok");
        var model = createTemporaryObject(modelComponent, testCase, { networkProbeUrl: pageServer.url("/probe") });
        if (fixes > 0)
            model.sceneVI = gnssScenes.sceneViewWithFixes(fixes);
        annotations.rows = withAnnotations ? [{ "caption": "Gate", "latLong_WGS84": Qt.vector4d(48.2, 11.6, 0, 4326) }] : [];
        sceneAnnotations.moved = [];
        sceneAnnotations.deleted = [];
        return createTemporaryObject(overlayComponent, testCase, {
            gnssModel: model, annotationModel: annotations, sceneAnnotationModel: sceneAnnotations,
            tileHost: pageServer.url("/tiles/")
        });
    }

    function test_withoutFixesOnlyTheNotice() {
        var overlay = makeOverlay(0, false);
        verify(findByName(overlay, "gnssNoTrajectoryText").visible);
        verify(!findByName(overlay, "gnssTrajectoryColumn").visible);
        tryVerify(function() { return overlay.map !== null; }, 5000);
        fuzzyCompare(overlay.map.center.latitude, 0, 1e-9);
    }

    function test_annotationModeCentresOnBerlinWithoutASelection() {
        var overlay = makeOverlay(3, false);
        overlay.trajectoryMode = false;
        tryVerify(function() { return overlay.map !== null; }, 5000);
        compare(overlay.mappedSelectedSceneAnnotationIndex, -1);
        fuzzyCompare(overlay.map.center.latitude, 52.516336, 1e-6);
        fuzzyCompare(overlay.map.center.longitude, 13.378222, 1e-6);
    }

    function test_trajectoryOverLoopbackTilesAndTheSliderWalksIt() {
        var overlay = makeOverlay(3, false);
        var model = overlay.gnssModel;
        tryVerify(function() { return overlay.map !== null; }, 5000);
        // The map fetches its tiles from the loopback tile server and the
        // probe finds the network there.
        tryVerify(function() { return pageServer.tileRequests > 0; }, 10000);
        tryVerify(function() { return model.isNetworkAvailable; }, 10000);
        verify(!findByName(overlay, "gnssNetworkBanner").visible);
        compare(findByName(overlay, "gnssPositionCounter").text, "1 / 3");
        compare(findByName(overlay, "gnssQualityText").text, "RTK Fix");

        // The slider selects without a probe; zooming probes again.
        wait(200);
        var probes = pageServer.requestsFor("/probe");
        findByName(overlay, "gnssFixSlider").value = 2;
        compare(model.selectedIndex, 2);
        compare(findByName(overlay, "gnssPositionCounter").text, "3 / 3");
        fuzzyCompare(overlay.map.center.latitude, 48.1193, 1e-6);
        wait(300);
        compare(pageServer.requestsFor("/probe"), probes);
        overlay.map.zoomLevel = 5;
        tryVerify(function() { return pageServer.requestsFor("/probe") > probes; }, 5000);
    }

    function test_mapClickMovesTheAnnotationOnlyInMoveMode() {
        var overlay = makeOverlay(1, true);
        overlay.trajectoryMode = false;
        tryVerify(function() { return overlay.map !== null; }, 5000);
        compare(overlay.mappedSelectedSceneAnnotationIndex, 0);
        // The list gives positions as vectors: the map centres on the selected one.
        fuzzyCompare(overlay.map.center.latitude, 48.2, 1e-5);
        fuzzyCompare(overlay.map.center.longitude, 11.6, 1e-5);
        mouseClick(overlay.mapArea, 100, 300);
        compare(sceneAnnotations.moved.length, 0);

        findByName(overlay, "gnssMoveButton").click();
        verify(overlay.moveAnnotationMode);
        compare(findByName(overlay, "gnssMoveButton").text, "Abort");
        mouseClick(overlay.mapArea, 100, 300);
        compare(sceneAnnotations.moved.length, 1);
        compare(sceneAnnotations.moved[0][0], 10);
        compare(sceneAnnotations.moved[0][3], 4326);
        verify(!overlay.moveAnnotationMode);

        findByName(overlay, "gnssDeleteButton").click();
        compare(sceneAnnotations.deleted, [10]);
        compare(overlay.mappedSelectedSceneAnnotationIndex, -1);
    }
}
