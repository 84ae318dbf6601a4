import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/styles"

// The scale-bar dialog over a stand-in of the targeting item.
TestCase {
    id: testCase
    name: "ScaleBarDialog"
    when: windowShown
    width: 1200
    height: 900
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }
    property var mainData: QtObject {
        property var hvTargetingItemObject: targeting
        property real selectedUnitScale: 1000
        property int selectedUnitNumberOfDecimals: 3
        property string selectedUnitShortName: "m"
    }

    Component { id: barComponent; QtObject { property int acceptanceStatus: 0; property real length: 0; property string statusString: "" } }
    QtObject {
        id: targeting
        property var acceptedBrunsonLengths: [1000, 2000]
        property var scaleBarStatusQMLLists: []
        property real brunsonBarTemperature: 20
        property var calls: []
        // As the item does: a chosen length makes the bar user-set.
        function setBrunsonScaleAcceptedLength(bar, lengthId) {
            calls.push(["set", bar, lengthId]);
            scaleBarStatusQMLLists[bar].length = acceptedBrunsonLengths[lengthId];
            scaleBarStatusQMLLists[bar].acceptanceStatus = 2;
            return true;
        }
        function removeBrunsonScaleAcceptedLength(bar) {
            calls.push(["remove", bar]);
            scaleBarStatusQMLLists[bar].acceptanceStatus = 0;
            return true;
        }
    }
    Component { id: dialogComponent; BrunsonBarDialog {} }

    function makeBars(states) {
        var bars = [];
        for (var i = 0; i < states.length; ++i)
            bars.push(createTemporaryObject(barComponent, testCase, { acceptanceStatus: states[i], length: 2000, statusString: "status " + i }));
        targeting.scaleBarStatusQMLLists = bars;
    }

    function openDialog() {
        var dialog = createTemporaryObject(dialogComponent, testCase);
        dialog.show();
        tryVerify(function() { return dialog.popup.opened; });
        return dialog;
    }

    function init() {
        targeting.calls = [];
        targeting.brunsonBarTemperature = 20;
    }

    function test_twoBarsShowTheRedAndGreenRowsAndTheirLengthCells() {
        makeBars([1, 2]);
        var dialog = openDialog();
        compare(dialog.barRows.count, 2);
        var red = dialog.barRows.itemAt(0);
        var green = dialog.barRows.itemAt(1);
        compare(red.nameText.text, "Red-end Bar");
        compare(green.nameText.text, "Green-end Bar");
        verify(!red.lengthBox.visible);
        compare(red.lengthText, "2.0000 m");
        verify(green.lengthBox.visible);
        compare(green.lengthBox.shownText, "2.0000 m");
        compare(dialog.lengthList, ["undefined", "1.0000 m", "2.0000 m"]);
        compare(targeting.calls, []);
    }

    function test_choosingLengthsReachesTheItem() {
        makeBars([0, 3, 0, 0]);
        var dialog = openDialog();
        compare(dialog.barRows.count, 3);
        compare(dialog.barRows.itemAt(1).lengthText, "Undetermined");
        var third = dialog.barRows.itemAt(2);
        third.lengthBox.select(1);
        compare(third.lengthText, "1.0000 m");
        third.lengthBox.select(1);
        third.lengthBox.select(0);
        compare(targeting.calls, [["set", 2, 0], ["remove", 2]]);
    }

    function test_plusAndMinusStepOneShownDegree_data() {
        return [ { tag: "Celsius", fahrenheit: false, shown: "20", raised: "21" },
                 { tag: "Fahrenheit", fahrenheit: true, shown: "68", raised: "69" } ];
    }
    function test_plusAndMinusStepOneShownDegree(data) {
        makeBars([1]);
        var dialog = openDialog();
        dialog.temperatureUnitBox.select(data.fahrenheit ? 1 : 0);
        compare(dialog.temperatureField.text, data.shown);
        findChild(dialog.popup.contentItem, "plusButton").clicked();
        compare(dialog.temperatureField.text, data.raised);
        fuzzyCompare(Number(dialog.shownTemperature), Number(data.raised), 1e-9);
        findChild(dialog.popup.contentItem, "minusButton").clicked();
        fuzzyCompare(targeting.brunsonBarTemperature, 20, 1e-9);
    }

    function test_anEditedTemperatureIsStoredInCelsius() {
        makeBars([1]);
        var dialog = openDialog();
        dialog.temperatureAllowEdit = true;
        dialog.temperatureUnitBox.select(1);
        dialog.applyTemperatureText("212");
        fuzzyCompare(targeting.brunsonBarTemperature, 100, 1e-9);
        compare(dialog.temperatureField.text, "212");
        dialog.applyTemperatureText("warm");
        fuzzyCompare(targeting.brunsonBarTemperature, 100, 1e-9);
    }
}
