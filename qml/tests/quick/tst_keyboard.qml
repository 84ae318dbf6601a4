import QtQuick 2.9
import QtTest 1.2
import Qt.labs.settings 1.0
import "qrc:/components"

// Keyboard use of the overlays: Escape closes the topmost one, Enter accepts
// a dialog's default, Tab shows the focus and keeps it inside the overlay.
// The keys go to the application window as a user's would.
TestCase {
    id: testCase
    name: "Keyboard"
    when: windowShown

    AppHarness { id: harness }
    Settings { id: plainSettings }
    readonly property var mainData: harness.mainData
    readonly property var styles: harness.styles

    SignalSpy { id: posSpy; signalName: "posButtonPressed" }
    SignalSpy { id: negSpy; signalName: "negButtonPressed" }

    Component {
        id: qqc2Dialog
        QQC2Dialog { title: "Modal"; contentText: "Text"; posButtonLabel: "Yes"; negButtonLabel: "No" }
    }

    function initTestCase() {
        plainSettings.setValue("InterfaceLanguage", "en_US");
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
        harness.window.requestActivate();
        tryVerify(function() { return harness.window.active; }, 5000);
    }

    function cleanup() {
        mainData.dialogHandler.unload();
        posSpy.clear();
        negSpy.clear();
    }

    function press(key, modifiers) {
        testKeys.click(harness.window, key, modifiers === undefined ? Qt.NoModifier : modifiers);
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

    function isInside(item, ancestor) {
        for (var at = item; at; at = at.parent) {
            if (at === ancestor)
                return true;
        }
        return false;
    }

    // Each kind of overlay, opened over the settings pane (the pane itself
    // last): Escape closes the topmost one and leaves what lies below open.
    function test_escapeClosesTheTopmostOverlay() {
        var pane = mainData.dialogHandler.showSettings();
        var about = pane.openPane("qrc:/components/AboutPage.qml");
        var summary = findByName(about, "licenseSummary");
        var eula = findByName(about, "eulaText");
        var combo = findByName(pane, "languageComboBox");

        summary.visible = true;
        summary.showDetails("Some notice text");
        var details = summary.detailsPage;
        var steps = [
            { name: "notice text", item: details, below: summary },
            { name: "notice list", item: summary, below: about },
            { name: "licence text", item: eula, below: about, open: function() { eula.visible = true; } },
            { name: "about pane", item: about, below: pane },
            { name: "language list", item: combo, below: pane, open: function() { combo.expanded = true; },
              isOpen: function() { return combo.isOpened; } },
            { name: "settings pane", item: pane, below: null }
        ];
        for (var i = 0; i < steps.length; ++i) {
            var step = steps[i];
            if (step.open)
                step.open();
            var isOpen = step.isOpen ? step.isOpen : function() { return step.item.visible; };
            verify(isOpen(), step.name + " open");
            press(Qt.Key_Escape);
            tryVerify(function() { return !isOpen(); }, 2000, step.name + " closed by Escape");
            if (step.below !== null)
                verify(step.below.visible, "what lies below " + step.name + " stays open");
        }
        tryCompare(mainData.dialogHandler, "hasSource", false);
    }

    function test_messageDialogKeys_data() {
        return [
            { tag: "Escape closes", key: Qt.Key_Escape, pos: 0, neg: 0 },
            { tag: "Enter accepts", key: Qt.Key_Return, pos: 1, neg: 0 },
            { tag: "keypad Enter accepts", key: Qt.Key_Enter, pos: 1, neg: 0 },
            { tag: "Escape means no where outside means no", key: Qt.Key_Escape, pos: 0, neg: 1,
              settings: { negButtonLabel: "No", dismissOutsideIsNegButton: true } },
            { tag: "Escape refused where outside clicks are", key: Qt.Key_Escape, pos: 0, neg: 0, staysOpen: true,
              settings: { dismissOutside: false } }
        ];
    }
    function test_messageDialogKeys(data) {
        var dialog = mainData.dialogHandler.showSimpleDialog("Title", "Message");
        for (var key in data.settings)
            dialog[key] = data.settings[key];
        posSpy.target = dialog;
        negSpy.target = dialog;
        press(data.key);
        compare(posSpy.count, data.pos);
        compare(negSpy.count, data.neg);
        if (data.staysOpen)
            verify(dialog.visible);
        else
            tryCompare(mainData.dialogHandler, "hasSource", false);
    }

    // Enter on a focused button presses that button, not the default.
    function test_enterPressesTheFocusedButton() {
        var dialog = mainData.dialogHandler.showSimpleDialog("Title", "Message");
        dialog.negButtonLabel = "No";
        posSpy.target = dialog;
        negSpy.target = dialog;
        press(Qt.Key_Tab);
        verify(isInside(harness.window.activeFocusItem, dialog));
        compare(harness.window.activeFocusItem.text, "No");
        press(Qt.Key_Return);
        compare(negSpy.count, 1);
        compare(posSpy.count, 0);
    }

    function test_controlsLibraryDialogKeys() {
        var dialog = mainData.dialogHandler.loadComponent(qqc2Dialog);
        posSpy.target = dialog;
        dialog.show();
        tryVerify(function() { return dialog.popup.opened; }, 2000);
        press(Qt.Key_Return);
        compare(posSpy.count, 1);
        tryVerify(function() { return !dialog.visible; }, 2000);

        dialog.show();
        tryVerify(function() { return dialog.popup.opened; }, 2000);
        press(Qt.Key_Escape);
        tryVerify(function() { return !dialog.visible; }, 2000);
        compare(posSpy.count, 1);
    }

    // Tab reaches the pane's controls, shows a focus frame on them, never
    // leaves the pane, and Space uses the focused control.
    function test_tabMovesAmongThePaneControls() {
        var pane = mainData.dialogHandler.showSettings();
        var appearance = pane.openPane("qrc:/components/AppearanceSettingsPane.qml");
        var seen = [];
        for (var i = 0; i < 25; ++i) {
            press(Qt.Key_Tab);
            var focused = harness.window.activeFocusItem;
            verify(isInside(focused, appearance), "Tab " + i + " stays in the pane");
            if (seen.indexOf(focused) < 0)
                seen.push(focused);
        }
        verify(seen.length >= 8, "every check box and button is reached: " + seen.length);
        press(Qt.Key_Backtab);
        verify(isInside(harness.window.activeFocusItem, appearance));

        // The focused control shows its frame.
        var focused = harness.window.activeFocusItem;
        var frameShown = false;
        for (var c = 0; c < focused.children.length; ++c) {
            var child = focused.children[c];
            if (child.border !== undefined && child.border.color === styles.accentColor && child.visible)
                frameShown = true;
        }
        verify(frameShown, "focus frame on " + focused);

        var box = findByName(appearance, "showFpsCheckBox");
        box.forceActiveFocus(Qt.TabFocusReason);
        var before = mainData.globalSettings.showFPSDisplay;
        press(Qt.Key_Space);
        compare(mainData.globalSettings.showFPSDisplay, !before);
        press(Qt.Key_Space);
        compare(mainData.globalSettings.showFPSDisplay, before);
    }
}
