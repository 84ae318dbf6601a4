import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2 as QQC
import QtQuick.Controls.Material 2.1
import "styles"
import "components/FirstPageChoice.js" as FirstPageChoice

// The one application window. It holds as little as possible, because
// everything in it delays the first frame: the splash screen, the page loader
// through which every page change goes, and the data object, loaded in the
// background.
QQC.ApplicationWindow {
    id: mainApp

    // Always set, even when the window starts maximised: without an initial
    // size some windowing layers compute a wrong geometry.
    width: Screen.width * 3 / 4
    height: Screen.height * 4 / 5
    minimumWidth: 640
    minimumHeight: 480
    title: branding.appName()

    Material.theme: Material.Light
    Material.accent: styles.accentColor

    property bool firstActionTaken: false
    property bool saveStateHandled: false
    readonly property var mainData: mainDataLoader.status === Loader.Ready ? mainDataLoader.item : null
    readonly property bool readyToDecideWhatToDoFirst: mainData !== null && mainData.basicStartupComplete
    readonly property bool readyToShow3DView: mainData !== null && mainData.readyToShow3DView
    readonly property bool readyToShowGallery: mainData !== null && mainData.readyToShowGallery
    readonly property bool readyToOpenScans: mainData !== null && mainData.readyToOpenScans
    readonly property alias mainDisplayPage: mainDisplayPage
    readonly property alias styles: styles

    Styles {
        id: styles
        currentPixelDensity: Screen.pixelDensity
        screenWidth: Screen.width
        screenHeight: Screen.height
        screenOrientation: Screen.orientation
        screenPrimaryOrientation: Screen.primaryOrientation
        screenDevicePixelRatio: Screen.devicePixelRatio
    }

    onWidthChanged: {
        styles.setupScaledStyles(width, height);
        Qt.callLater(keepMinimumSize);
    }
    onHeightChanged: {
        styles.setupScaledStyles(width, height);
        Qt.callLater(keepMinimumSize);
    }

    // Window managers keep a window at its minimum size; where none does (a
    // bare X server, some kiosk set-ups) the window grows back to it itself,
    // since below it the panes are no longer usable.
    function keepMinimumSize() {
        if (visibility !== Window.Windowed || (width >= minimumWidth && height >= minimumHeight))
            return;
        // One request for both sides: two would each undo the other's
        // pending change.
        setGeometry(x, y, Math.max(width, minimumWidth), Math.max(height, minimumHeight));
    }
    onReadyToDecideWhatToDoFirstChanged: takeFirstAction()
    onReadyToShow3DViewChanged: takeFirstAction()
    onReadyToShowGalleryChanged: takeFirstAction()
    onReadyToOpenScansChanged: takeFirstAction()

    Screen.onPrimaryOrientationChanged: {
        tlog.log1("Screen primary orientation changed (" + Screen.primaryOrientation + ").");
        // Tablets turned on Windows keep a stale maximised geometry otherwise.
        if (isReleaseBuild && Qt.platform.os === "windows") {
            x = 0;
            y = 0;
            width = Screen.width;
            height = Screen.height;
            showMaximized();
        }
    }

    Component.onCompleted: {
        tlog.log2("Main QML completed.");
        if (isReleaseBuild)
            showMaximized();
        else
            show();
        initialize();
    }

    // Set once the user agreed to give up what the page would lose.
    property bool closeConfirmed: false

    onClosing: {
        if (!closeConfirmed && !pageAllowsClosing()) {
            close.accepted = false;
            tlog.log1("Closing waits for the user: the page holds work that would be lost.");
            return;
        }
        tlog.log1("Orbex onClosing");
        if (mainData !== null) {
            if (mainData.api)
                mainData.api.onAppClosing();
            if (mainData.systemServicesManagerObject)
                mainData.systemServicesManagerObject.clearAutoLoadHVFile();
        } else {
            tlog.log1("Main Data (thus API) already unloaded.");
        }
    }

    // The page decides whether closing now loses work; if it does, it asks
    // and closes the window itself on the user's word.
    function pageAllowsClosing() {
        var page = mainDisplayPage.item;
        if (!page || typeof page.confirmClose !== "function")
            return true;
        return page.confirmClose(function() {
            closeConfirmed = true;
            mainApp.close();
        });
    }

    function initialize() {
        mainDataLoader.source = "qrc:/MainData.qml";
    }

    function handleBackButton(event) {
        if (mainData !== null && !event.accepted)
            mainData.handleBackButton(event);
        if (!event.accepted && mainDisplayPage.item && mainDisplayPage.item.handleBackButton)
            mainDisplayPage.item.handleBackButton(event);
        event.accepted = true;
    }

    // A scan file handed over by another start of the program. While the
    // data object is still loading it waits there as the auto-load path does.
    property string pendingHandedOverFile: ""
    onMainDataChanged: {
        if (mainData !== null && pendingHandedOverFile !== "") {
            var path = pendingHandedOverFile;
            pendingHandedOverFile = "";
            mainData.receiveHandedOverFile(path);
        }
    }
    function receiveHandedOverFile(path) {
        tlog.log1("Received file load intent: " + path);
        if (mainData === null)
            pendingHandedOverFile = String(path);
        else
            mainData.receiveHandedOverFile(String(path));
    }

    function takeFirstAction() {
        var saveStateObject = typeof saveState !== "undefined" ? saveState : null;
        var choice = FirstPageChoice.decide({
            firstActionTaken: firstActionTaken,
            basicStartupComplete: readyToDecideWhatToDoFirst,
            autoLoadPath: mainData !== null ? mainData.hvAutoLoadHVfile : "",
            saveStateRequiresPlayback: saveStateObject !== null && saveStateObject.requiresPlayback,
            saveStateHandled: saveStateHandled,
            readyToShow3DView: readyToShow3DView || readyToOpenScans,
            readyToShowGallery: readyToShowGallery,
            view3DUnavailable: mainData !== null && mainData.view3DUnavailable
        });
        if (choice === "autoLoad") {
            mainData.addPathToRecentFilesList(mainData.hvAutoLoadHVfile);
            firstActionTaken = true;
            mainDisplayPage.displayView3D(mainData.hvAutoLoadHVfile);
        } else if (choice === "playback") {
            saveStateHandled = true;
            var path = saveStateObject.getSceneAndMovePlaybackPosition();
            tlog.log2("Save State tries to recover scene " + path + ".");
            firstActionTaken = true;
            mainDisplayPage.displayView3D(path);
        } else if (choice === "gallery") {
            firstActionTaken = true;
            mainDisplayPage.displayGallery("");
        }
    }

    Rectangle {
        id: rootRectangle
        anchors.fill: parent
        color: styles.backgroundColor
        focus: true
        Keys.onBackPressed: mainApp.handleBackButton(event)
        // Keys that no focused control took: Escape closes the topmost
        // overlay, Enter accepts its default, Tab stays inside it.
        Keys.onEscapePressed: event.accepted = mainData !== null && mainData.handleEscapeRequest()
        Keys.onReturnPressed: event.accepted = mainData !== null && mainData.handleAcceptRequest()
        Keys.onEnterPressed: event.accepted = mainData !== null && mainData.handleAcceptRequest()
        Keys.onTabPressed: event.accepted = mainData !== null && mainData.moveTabFocus(mainApp.activeFocusItem, true)
        Keys.onBacktabPressed: event.accepted = mainData !== null && mainData.moveTabFocus(mainApp.activeFocusItem, false)

        Loader {
            id: splashLoader
            anchors.fill: parent
            source: "qrc:/layouts/SplashScreen.qml"
            // Hidden behind a dialog that covers the whole window (the
            // licence page): its spinner would go on redrawing the window
            // at the display's rate where nobody sees it.
            visible: !(mainData !== null && mainData.dialogHandler.isShowingDialog
                       && mainData.dialogHandler.dialog.coversWindow === true)
        }

        Loader {
            id: mainDisplayPage
            anchors.fill: parent
            asynchronous: true
            visible: status === Loader.Ready && item !== null && item.completed === true

            // A page asked for while the last one is still being made is
            // shown once that one is made, as the 3D page's mode overlay
            // does: a page torn down half made can leave its objects'
            // bindings running on objects already gone. The latest request
            // wins.
            property var pageWaiting: null
            function showWhenMade(show) {
                if (status === Loader.Loading) {
                    pageWaiting = show;
                    return;
                }
                pageWaiting = null;
                show();
            }
            onStatusChanged: {
                if (status !== Loader.Loading && pageWaiting !== null) {
                    var show = pageWaiting;
                    pageWaiting = null;
                    show();
                }
            }

            function displayGallery(folder) {
                tlog.log1("Displaying Gallery: " + folder);
                showWhenMade(function() {
                    if (mainData !== null && mainData.api)
                        mainData.api.setAppStateGoingBackToGallery();
                    unload();
                    setSource("qrc:/layouts/GalleryLayout.qml");
                    if (typeof fileList !== "undefined") {
                        if (folder === "")
                            fileList.goHome();
                        else
                            fileList.changeDirectory(folder);
                    }
                    recordScreen("Gallery");
                });
            }

            function displayScanPage(appendString) {
                tlog.log1("Displaying Scan Page: " + appendString);
                showWhenMade(function() {
                    unload();
                    // Passed explicitly every time: a reloaded page could keep
                    // the value of its previous instance.
                    var append = (typeof appendString === "string" && appendString.length >= 4) ? appendString : "";
                    setSource("qrc:/layouts/ScanLayout.qml", { "appendString": append });
                    recordScreen("Scan");
                });
            }

            function displayView3D(path) {
                tlog.log1("Displaying View3D: " + path);
                showWhenMade(function() {
                    unload();
                    setSource("qrc:/layouts/View3dLayout.qml", { "hvFile": path });
                    recordScreen("SceneView");
                });
            }

            function unload() {
                splashLoader.active = false;
                if (typeof saveState !== "undefined")
                    saveState.clear();
                source = "";
                if (typeof fileList !== "undefined")
                    fileList.unload();
            }

            function recordScreen(name) {
                if (typeof ga !== "undefined")
                    ga.screen(name);
            }
        }

        Loader {
            id: mainDataLoader
            anchors.fill: parent
            z: 10000000
            asynchronous: true
            onStatusChanged: {
                if (status === Loader.Error)
                    tlog.log1("The application data object could not be loaded.");
            }
        }
    }
}
