import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/styles"

// The coordinate dialog of the coordinate-system editor.
TestCase {
    id: testCase
    name: "CoordEdit"
    when: windowShown
    width: 1000
    height: 800
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }
    QtObject {
        id: mainData
        property var globalSettings: QtObject { property int unitChoiceIndex: 0 }
        property var unitOptions: QtObject {
            function getUnitScale(index) { return [1, 1000, 304.8][index]; }
            function getStringList() { return ["Millimeters", "Meters", "Feet"]; }
        }
    }
    QtObject {
        id: editor
        signal userCoordEditorStateChanged()
        property bool isPickingOrigin: false
        property bool isPickingCoord: false
        property bool isPickingLatLong: false
        property var offsets: []
        function applyOffsetConstraintToExistingOrigin(offset) { offsets.push([offset.x, offset.y, offset.z]); }
    }
    Component {
        id: dialogComponent
        HVCoordEdit { anchors.fill: parent; editorItem: editor }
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
        if (item.contentItem && item.contentItem !== item)
            return findByName(item.contentItem, name);
        return null;
    }

    function test_valuesGoOutInMillimetresAndTheUnitIsKept() {
        mainData.globalSettings.unitChoiceIndex = 1;
        editor.offsets = [];
        var dialog = createTemporaryObject(dialogComponent, testCase);
        dialog.openWith(1500, -2000, 250);
        compare(findByName(dialog.popup, "xField").text, "1.500");
        compare(findByName(dialog.popup, "yField").text, "-2.000");
        dialog.unitIndex = 2;
        findByName(dialog.popup, "zField").text = "";
        verify(!dialog.posButtonEnabled, "three numbers are needed");
        findByName(dialog.popup, "zField").text = "10";
        dialog.clickPosButton();
        compare(editor.offsets.length, 1);
        fuzzyCompare(editor.offsets[0][0], 1.5 * 304.8, 1e-3);  // the item takes floats
        fuzzyCompare(editor.offsets[0][2], 3048, 1e-3);
        compare(mainData.globalSettings.unitChoiceIndex, 2);
    }

    function test_editorChangesEndPickingWhileOpen() {
        var dialog = createTemporaryObject(dialogComponent, testCase);
        editor.isPickingOrigin = true;
        editor.userCoordEditorStateChanged();
        verify(editor.isPickingOrigin, "closed: nothing changes");
        dialog.openWith(0, 0, 0);
        tryVerify(function() { return dialog.popup.visible; });
        editor.isPickingLatLong = true;
        editor.userCoordEditorStateChanged();
        verify(!editor.isPickingOrigin);
        verify(!editor.isPickingLatLong);
        compare(dialog.isNEZ, false);
        dialog.isNEZ = true;
        compare(findByName(dialog.popup, "xField").placeholderText, "Northing");
    }
}
