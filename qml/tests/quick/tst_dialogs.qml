import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"

TestCase {
    id: testCase
    name: "Dialogs"
    when: windowShown

    // Documents created from this file reach the window's objects by these
    // names, as documents loaded below the window do.
    property var mainData: harness.mainData
    property var styles: harness.styles
    readonly property var handler: harness.mainData ? harness.mainData.dialogHandler : null

    AppHarness { id: harness }

    SignalSpy { id: negSpy; signalName: "negButtonPressed" }
    SignalSpy { id: extraSpy; signalName: "extraRightButtonPressed" }

    Component {
        id: configurableDialog
        WindowlessDialog {
            title: "Configurable"
            contentText: "Text"
            posButtonLabel: "Yes"
            negButtonLabel: "No"
            onClosed: testCase.handler.unloadDialog(this)
        }
    }
    Component {
        id: dialogWithTextField
        WindowlessDialog {
            title: "With a text field"
            posButtonLabel: "Done"
            property alias field: field
            StyledTextField { id: field }
        }
    }
    Component {
        id: qqc2Dialog
        QQC2Dialog { title: "Modal" }
    }

    function initTestCase() {
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
    }

    function cleanup() {
        handler.unload();
        negSpy.clear();
        extraSpy.clear();
    }

    function showConfigured(settings) {
        var dialog = handler.loadComponent(configurableDialog);
        for (var key in settings)
            dialog[key] = settings[key];
        dialog.show();
        negSpy.target = dialog;
        extraSpy.target = dialog;
        negSpy.clear();
        extraSpy.clear();
        return dialog;
    }

    // A click on the backdrop, well away from the centred panel.
    function clickBackdrop(dialog) {
        mouseClick(dialog, 5, 5, Qt.LeftButton);
    }

    function test_plainMessageClosesByBackdropAndByEscape() {
        var dialog = handler.showSimpleDialog("Title", "Message");
        verify(handler.isShowingDialog);
        verify(handler.canCloseCurrentDialog());
        verify(tlog.contains("> WDialog \"Title\" shown."));
        verify(mainData.handleEscapeRequest());
        compare(handler.hasSource, false);
        compare(mainData.handleEscapeRequest(), false, "nothing left to close");

        dialog = handler.showSimpleDialog("Title", "Message");
        clickBackdrop(dialog);
        tryCompare(handler, "hasSource", false);
    }

    function test_backdropClickRules_data() {
        return [
            { tag: "dismissible", settings: {}, staysOpen: false, negativePressed: 0 },
            { tag: "not dismissible", settings: { dismissOutside: false }, staysOpen: true, negativePressed: 0 },
            { tag: "outside click means no", settings: { dismissOutsideIsNegButton: true }, staysOpen: false, negativePressed: 1 },
            { tag: "right mouse button", settings: {}, staysOpen: false, negativePressed: 0, button: Qt.RightButton }
        ];
    }
    function test_backdropClickRules(data) {
        var dialog = showConfigured(data.settings);
        mouseClick(dialog, 5, 5, data.button === undefined ? Qt.LeftButton : data.button);
        compare(negSpy.count, data.negativePressed);
        if (data.staysOpen) {
            verify(dialog.visible);
            compare(handler.isShowingDialog, true);
        } else {
            tryCompare(handler, "hasSource", false);
        }
    }

    function test_backAndEscapeRules_data() {
        return [
            { tag: "plain", settings: {}, closable: true },
            { tag: "not dismissible", settings: { dismissOutside: false }, closable: false },
            { tag: "marked not closable", settings: { notClosableThruBackButton: true }, closable: false }
        ];
    }
    function test_backAndEscapeRules(data) {
        showConfigured(data.settings);
        compare(handler.canCloseCurrentDialog(), data.closable);
        var event = { accepted: false };
        mainData.handleBackButton(event);
        compare(event.accepted, data.closable);
        compare(handler.hasSource, !data.closable);
    }

    function test_eulaPageNeverClosesByBackButSettingsPaneDoes() {
        var eula = handler.showEulaCT();
        verify(eula !== null);
        verify(handler.isShowingDialog);
        compare(handler.canCloseCurrentDialog(), false);
        compare(mainData.handleEscapeRequest(), false);

        var pane = handler.showSettings();
        verify(pane !== null && pane.visible);
        compare(handler.canCloseCurrentDialog(), true, "loading another dialog replaced the EULA page");
        verify(mainData.handleEscapeRequest());
    }

    function test_buttonsCloseAndReport() {
        var dialog = showConfigured({});
        dialog.clickNegButton();
        compare(negSpy.count, 1);
        tryCompare(handler, "hasSource", false);

        dialog = showConfigured({ buttonsCloseAutomatically: false });
        dialog.clickNegButton();
        compare(negSpy.count, 1);
        verify(dialog.visible, "buttons do not close by themselves");
    }

    function test_extraButtonsCloseOnlyWithAnEntryInTheCloseList() {
        var dialog = showConfigured({ extraRightButtonLabels: ["A", "B"], extraRightButtonCloseOnClick: [true] });
        var second = findExtraButton(dialog, "B");
        verify(second !== null);
        waitForRendering(second);
        mouseClick(second);
        compare(extraSpy.count, 1);
        compare(extraSpy.signalArguments[0][0], 1);
        verify(dialog.visible, "no close-list entry at index 1");

        mouseClick(findExtraButton(dialog, "A"));
        compare(extraSpy.count, 2);
        tryCompare(handler, "hasSource", false);
    }

    function findExtraButton(item, label) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i];
            if (child.text === label && child.clicked !== undefined && child.visible)
                return child;
            var found = findExtraButton(child, label);
            if (found !== null)
                return found;
        }
        return null;
    }

    function test_qqc2DialogWithoutLabelsGetsOk() {
        var dialog = handler.loadComponent(qqc2Dialog);
        compare(dialog.posButtonLabel, "");
        dialog.show();
        tryCompare(dialog, "visible", true);
        compare(dialog.posButtonLabel, "OK");
        dialog.clickPosButton();
        tryCompare(dialog, "visible", false);
    }

    // A short text with long button labels, as translations have them: the
    // dialog widens for its buttons instead of letting them reach out of it.
    function test_qqc2DialogIsWideEnoughForItsButtons() {
        var dialog = handler.loadComponent(qqc2Dialog);
        dialog.contentText = "Go?";
        dialog.posButtonLabel = "Weiter";
        dialog.negButtonLabel = "Abbrechen";
        dialog.abortButtonLabel = "Zielmarken-Assistent";
        dialog.show();
        tryCompare(dialog, "visible", true);
        var popup = dialog.popup;
        tryCompare(popup, "opened", true);
        compare(buttonsInside(popup, ""), 3);
    }

    // How many buttons the dialog's row shows, each checked to lie inside it.
    function buttonsInside(popup, what) {
        var row = popup.footer.children[0];
        var shown = 0;
        for (var i = 0; i < row.children.length; ++i) {
            var button = row.children[i];
            if (!button.visible)
                continue;
            ++shown;
            var left = button.mapToItem(popup.background, 0, 0).x;
            verify(left >= 0, what + button.text + " starts " + (-left) + " pixels left of the dialog");
            verify(left + button.width <= popup.background.width,
                   what + button.text + " ends " + (left + button.width - popup.background.width) + " pixels right of it");
        }
        return shown;
    }

    Component { id: optimiseDialogs; View3DOptimiseDialog {} }
    Item {
        id: unprocessedPage
        property var loadedSceneVI: QtObject { property bool processed: false }
    }

    // The Optimise dialog's buttons, "Targeting" the longest, stay inside it
    // in every language the program speaks.
    function test_optimiseDialogButtonsFitInEveryLanguage() {
        var languages = ["", "GERMAN", "FRENCH", "ITALIAN", "SPANISH", "JAPANESE", "MANDARIN"];
        for (var l = 0; l < languages.length; ++l) {
            if (languages[l] !== "")
                verify(testTranslations.install(":/languages/translation_" + languages[l] + ".qm"), languages[l]);
            var dialogs = createTemporaryObject(optimiseDialogs, harness.window.contentItem, { view3d: unprocessedPage });
            dialogs.open();
            var popup = dialogs.optimiseDialog.popup;
            tryCompare(popup, "opened", true);
            verify(dialogs.optimiseDialog.parentWidth >= 800, "the dialog's window is " + dialogs.optimiseDialog.parentWidth + " wide");
            compare(buttonsInside(popup, languages[l] + ": "), 3, languages[l]);
            dialogs.optimiseDialog.clickNegButton();
            tryCompare(popup, "opened", false);
            testTranslations.remove();
        }
    }

    Component { id: sharePane; SharePane {} }

    // The draft's dialog tells the user what became of it and where it lies.
    function test_emailDraftDialogSaysWhatBecameOfTheDraft() {
        var pane = createTemporaryObject(sharePane, testCase);
        var cases = [
            { result: 1, opened: true, says: "was handed to your mail program" },
            { result: 1, opened: false, says: "was written but could not be opened" },
            { result: -1, opened: false, says: "could not be written" },
        ];
        for (var i = 0; i < cases.length; ++i) {
            pane.tellWhereTheDraftIs(cases[i].result, cases[i].result === 1 ? "/drafts/ComposedEmail-1.eml" : "",
                                     cases[i].opened);
            var dialog = handler.dialog;
            verify(dialog !== null);
            verify(dialog.contentText.indexOf(cases[i].says) >= 0, dialog.contentText);
            compare(dialog.contentText.indexOf("/drafts/ComposedEmail-1.eml") >= 0, cases[i].result === 1);
            if (!cases[i].opened)
                verify(dialog.contentText.indexOf("handed to your mail program") < 0, dialog.contentText);
            dialog.clickPosButton();
            tryCompare(handler, "hasSource", false);
        }
    }

    // Needs the window to be the active one (the test runs serially).
    function test_closingHandsTheFocusToTheFocusSink() {
        harness.window.requestActivate();
        tryVerify(function() { return harness.window.activeFocusItem !== null; }, 5000);
        var dialog = handler.loadComponent(dialogWithTextField);
        dialog.show();
        dialog.field.forceActiveFocus();
        compare(harness.window.activeFocusItem, dialog.field);
        dialog.clickPosButton();
        compare(harness.window.activeFocusItem, mainData.safetyDummyButton);
    }

    function test_closedDialogsDoNotStayLoaded() {
        var dialog = handler.showSimpleDialog("Once", "Shown");
        dialog.clickPosButton();
        tryCompare(handler, "hasSource", false);
        compare(handler.dialog, null);
    }

    function test_firmwareUpdateDialogIsShownAndUnloadsWhenClosed() {
        var dialog = handler.showFirmwareUpdateDialog();
        verify(dialog !== null);
        compare(dialog.dialogKind, "firmwareUpdate");
        verify(dialog.visible);
        tryCompare(dialog, "updating", false);
        dialog.close();
        tryCompare(handler, "hasSource", false);
    }

    function test_runningProgramsGateGoesAheadWithoutTheProcessList() {
        var answers = [];
        handler.callbackOnCompletedDialog = function(goAhead) { answers.push(goAhead); };
        handler.showWinProcessManagerDialog();
        compare(answers, [true]);
        compare(handler.isShowingDialog, false);
    }
}
