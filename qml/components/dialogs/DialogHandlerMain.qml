import QtQuick 2.9
import ".."
import "../../styles"
import "../ExternalLinks.js" as ExternalLinks

// The application's main dialog slot and its dialogs.
DialogHandler {
    id: root

    // Set by the caller before asking for a dialog that reports a result.
    property var callbackOnCompletedDialog: null
    // Address of the maker's page on installing graphics drivers.
    property string graphicsDriverPageAddress: "https://www.orbex.example/graphics-drivers"

    function showSimpleDialog(title, text) {
        var dialog = loadComponent(simpleDialogComponent);
        dialog.title = title;
        dialog.contentText = text;
        dialog.posButtonLabel = qsTr("Okay");
        dialog.show();
        return dialog;
    }

    function showNoCalibErrorDialog() {
        return showSimpleDialog("", qsTr("No calibration file is loaded for the selected sensor!"));
    }

    function showMemoryWarnDialog() {
        return showSimpleDialog("", qsTr("You need at least 1 GB of free main memory (RAM) to begin scanning"));
    }

    function showInsufficientOpenGLSupportDialog() {
        var dialog = loadComponent(openGLDialogComponent);
        var version = (mainData.api && mainData.api.getOpenGLVersionString) ? mainData.api.getOpenGLVersionString() : "";
        dialog.contentText = qsTr("%1™ requires OpenGL version 3 or newer. The version detected on your system is %2.\n\nIt is likely that the application will not function correctly and that you may be experiencing crashes or visual artifacts.\n\nUpdating your graphics driver to the most recent version may solve this issue.").arg(branding.appName()).arg(version);
        dialog.show();
        return dialog;
    }

    function showDriverProblemDialog() {
        var dialog = loadComponent(driverDialogComponent);
        dialog.show();
        return dialog;
    }

    function showScanAtYourOwnRiskDialog() {
        var dialog = showSimpleDialog(qsTr("Insufficient Windows Version"),
                                      qsTr("We detected that you are running an insufficient Windows version.\nScanning in Orbex™ requires Windows 10 or later. You can continue, but you may not be able to scan."));
        return dialog;
    }

    function showEulaCT() {
        var page = loadSource("qrc:/layouts/EulaClickThrough.qml");
        if (page === null)
            return null;
        page.eulaAccepted.connect(function() {
            tlog.log1("Eula has been accepted");
            root.unload();
            mainData.runFirstUseDialogs();
        });
        page.fileSource = mainData.localizedEulaSource(":/eula.html");
        return page;
    }

    function showSettings() {
        var pane = loadSource("qrc:/components/SettingsPane.qml");
        if (pane === null)
            return null;
        pane.visible = true;
        if (typeof ga !== "undefined")
            ga.screen("Settings");
        return pane;
    }

    function showSharePane(method, paths, numItems) {
        var pane = loadSource("qrc:/components/SharePane.qml");
        if (pane === null)
            return null;
        pane.shareMethod = method;
        pane.sharedPaths = paths;
        pane.shareItems = numItems;
        if (method === "HV_FILE" || method === "HV_FILES")
            pane.showHVCount();
        else
            pane.showImageCount();
        pane.visible = true;
        return pane;
    }

    function showFirmwareUpdateDialog() {
        var dialog = loadSource("qrc:/components/FirmwareUpdateDialog.qml");
        if (dialog === null)
            return null;
        dialog.closing.connect(function() { root.unloadDialog(dialog); });
        dialog.show();
        return dialog;
    }

    // The running-programs gate before heavy work: the callback receives
    // whether to go ahead. Only Windows gets the warning: elsewhere the list
    // would hold the display server, the desktop and other users' programs,
    // none of them ours to end.
    function showWinProcessManagerDialog() {
        var callback = callbackOnCompletedDialog;
        function answer(goAhead) {
            if (typeof callback === "function")
                callback(goAhead);
        }
        if (Qt.platform.os !== "windows" || !mainData.globalSettings.showWinProcessWarning) {
            answer(true);
            return null;
        }
        if (mainData.winProcessModel === null || !mainData.winProcessModel.isSystemBusy()) {
            answer(true);
            return null;
        }
        var dialog = loadSource("qrc:/components/WinProcessManagerDialog.qml");
        if (dialog === null) {
            answer(true);
            return null;
        }
        dialog.closing.connect(function() {
            var goAhead = dialog.result;
            root.unloadDialog(dialog);
            answer(goAhead);
        });
        dialog.show();
        return dialog;
    }

    Component {
        id: simpleDialogComponent
        WindowlessDialog {
            id: dialog
            onClosed: root.unloadDialog(dialog)
            onVisibleChanged: root.unloadHiddenDialog(dialog)
        }
    }

    Component {
        id: openGLDialogComponent
        WindowlessDialog {
            id: dialog
            title: qsTr("OpenGL Version Too Low")
            posButtonLabel: qsTr("Okay, continue anyway")
            negButtonLabel: qsTr("Quit")
            onNegButtonPressed: rootQGuiApp.quit()
            onClosed: root.unloadDialog(dialog)
            onVisibleChanged: root.unloadHiddenDialog(dialog)
        }
    }

    Component {
        id: driverDialogComponent
        WindowlessDialog {
            id: dialog
            title: qsTr("Graphics Driver Info")
            contentText: qsTr("An old Graphics driver was detected on your system. The detected driver is known to cause various visual errors (e.g. inoperative scene rendering or missing glyphs) in some cases. We strongly recommend that you update your Graphics driver to the latest version.\n\nWould you like to do this now?")
            posButtonLabel: qsTr("Yes, install New Graphics Drivers")
            negButtonLabel: qsTr("No, don't update Graphics Drivers now")
            onPosButtonPressed: {
                ExternalLinks.open(root.graphicsDriverPageAddress);
                Qt.callLater(mainData.runFirstUseDialogs);
            }
            onClosed: root.unloadDialog(dialog)
            onVisibleChanged: root.unloadHiddenDialog(dialog)
        }
    }
}
