import QtQuick 2.9
import QtTest 1.2

// The design-compare overlay on stand-in views: what it sets on the loaded
// view and what it shows for the picks.
TestCase {
    id: testCase
    name: "DesignCompareOverlay"
    when: windowShown
    width: 800
    height: 600

    QtObject {
        id: scanView
        property real designBlendFactor: -1
        property bool drawDistanceHeatColors: false
        property real distanceHeatMaxDist: 150
        property int redraws: 0
        function makeDirtyForceRerender() { redraws += 1; }
    }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item;
        var children = item.children !== undefined ? item.children : [];
        for (var i = 0; i < children.length; ++i) {
            var found = findNamed(children[i], name);
            if (found !== null)
                return found;
        }
        var content = item.contentItem !== undefined && item.contentItem !== null ? [item.contentItem] : [];
        for (var j = 0; j < content.length; ++j) {
            var inner = findNamed(content[j], name);
            if (inner !== null)
                return inner;
        }
        return null;
    }

    function test_blendSnapsOnTheLoadedView_data() {
        return [
            { tag: "near scan", value: 0.03, expected: 0.0 },
            { tag: "near design", value: 0.97, expected: 1.0 },
            { tag: "near the mix", value: 0.45, expected: 0.5 },
            { tag: "lower mix edge kept", value: 0.44, expected: 0.44 },
            { tag: "upper mix edge kept", value: 0.56, expected: 0.56 }
        ];
    }
    function test_blendSnapsOnTheLoadedView(data) {
        var component = Qt.createComponent("qrc:/layouts/View3DLayoutElements/View3DDCDOverlay.qml");
        compare(component.status, Component.Ready, component.errorString());
        var overlay = createTemporaryObject(component, testCase, { sceneView: scanView });
        verify(overlay !== null);
        var slider = findNamed(overlay, "blendSlider");
        verify(slider !== null);
        slider.value = data.value;
        compare(slider.value, data.expected);
        fuzzyCompare(scanView.designBlendFactor, data.expected, 1e-6);
        verify(scanView.redraws > 0);
        var hint = findNamed(overlay, "pickHint");
        verify(hint !== null);
        verify(!hint.visible, "no hint outside the pick steps");
    }
}
