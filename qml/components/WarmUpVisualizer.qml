import QtQuick 2.9
import "../styles"

// Covers the scanning page while the depth camera warms up: once a second it
// hands the sensor model the running session time and shows how much of the
// session and device warm-up is still missing. Holding "Skip" for five
// seconds ends it early. Fades out when done and then asks to be unloaded.
InteractionBlockingOverlay {
    id: root
    objectName: "warmUpVisualizer"

    // The sensor model that keeps the warm-up credit.
    property var sensorModel: mainData.camConnections
    property int sensorIndex: -1
    property var sessionTimeFunction: null
    property real fullSessionMs: 0
    property real fullSystemMs: 0
    property real sessionMs: 0
    property real systemMs: 0
    readonly property bool complete: started && sessionMs >= fullSessionMs && systemMs >= fullSystemMs
    property bool started: false
    property bool finishing: false
    // The larger of the two remainders decides what the user sees.
    readonly property real sessionRemainingMs: Math.max(0, fullSessionMs - sessionMs)
    readonly property real systemRemainingMs: Math.max(0, fullSystemMs - systemMs)
    readonly property bool systemDecides: systemRemainingMs >= sessionRemainingMs
    readonly property real remainingMs: Math.max(sessionRemainingMs, systemRemainingMs)
    readonly property real doneRatio: {
        var full = systemDecides ? fullSystemMs : fullSessionMs;
        return full > 0 ? Math.max(0, Math.min(1, 1 - remainingMs / full)) : 1;
    }
    readonly property string remainingText: formatRemaining(remainingMs)
    readonly property real skipHoldMs: 5000

    signal uiNoLongerNeeded()
    signal skipWarmUpClicked()
    signal warmUpCompleted()
    signal backClicked()

    color: "#AA000000"

    function start(index, sessionTimeFunc) {
        sensorIndex = index;
        sessionTimeFunction = sessionTimeFunc === undefined ? null : sessionTimeFunc;
        fullSessionMs = sensorModel ? sensorModel.warmupSeconds(index, false) * 1000 : 0;
        fullSystemMs = sensorModel ? sensorModel.warmupSeconds(index, true) * 1000 : 0;
        started = true;
        update();
        updateTimer.restart();
    }

    function update() {
        if (typeof sessionTimeFunction !== "function") {
            tlog.log1("ERROR: Camera Warmup: Can't get current session time!");
            return;
        }
        if (!sensorModel)
            return;
        sensorModel.setPrimaryCamCurrentSessionTimeUs(sessionTimeFunction());
        sessionMs = sensorModel.sessionWarmUpMs(sensorIndex);
        systemMs = sensorModel.systemWarmUpMs(sensorIndex);
    }

    function formatRemaining(ms) {
        var seconds = Math.ceil(Math.max(0, ms) / 1000);
        var minutes = Math.floor(seconds / 60);
        seconds = seconds % 60;
        return (minutes < 10 ? "0" : "") + minutes + ":" + (seconds < 10 ? "0" : "") + seconds;
    }

    function finish(fadeMs) {
        if (finishing)
            return;
        finishing = true;
        updateTimer.stop();
        fadeOut.duration = fadeMs;
        fadeOut.start();
    }

    onCompleteChanged: {
        if (complete && !finishing) {
            warmUpCompleted();
            finish(1250);
        }
    }

    Timer {
        id: updateTimer
        interval: 1000
        repeat: true
        onTriggered: root.update()
    }

    NumberAnimation {
        id: fadeOut
        target: root
        property: "opacity"
        to: 0
        onStopped: root.uiNoLongerNeeded()
    }

    Column {
        anchors.centerIn: parent
        width: parent.width * 0.5
        spacing: styles.iconSpacing * 2

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: styles.iconSpacing
            StyledText {
                text: root.complete ? "\u2714" : "\u26A0"
                color: root.complete ? "#44FF44" : "#FFCC00"
                font.pixelSize: styles.fontSizeLarge
            }
            StyledText {
                objectName: "warmUpTitle"
                text: root.complete ? qsTr("Warm up complete.") : qsTr("Warming up...")
                color: "white"
                font.pixelSize: styles.fontSizeLarge
            }
        }
        StyledText {
            objectName: "warmUpRemaining"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Time remaining: ") + root.remainingText
            color: "white"
            font.pixelSize: styles.fontSizeMedium
        }
        // The bar's colour runs from red to green as the warm-up fills.
        Rectangle {
            width: parent.width
            height: styles.iconSpacing * 3
            color: Qt.hsla(Math.pow(root.doneRatio, 3) / 3, 1.0, 0.2, 1.0)
            Rectangle {
                objectName: "warmUpBar"
                width: parent.width * root.doneRatio
                height: parent.height
                color: Qt.hsla(Math.pow(root.doneRatio, 3) / 3, 1.0, 0.5, 1.0)
            }
        }
        Item {
            width: parent.width
            height: skipButton.height
            StyledButton {
                objectName: "warmUpBackButton"
                anchors.left: parent.left
                text: qsTr("Back")
                onClicked: root.backClicked()
            }
            // Held down for five seconds to skip; the ring shows how long.
            Rectangle {
                id: skipButton
                objectName: "warmUpSkipButton"
                property real progress: 0
                anchors.right: parent.right
                width: styles.normalButtonHeight * 2
                height: width
                radius: width / 2
                color: skipArea.pressed ? styles.translucentBlack : "transparent"
                border.color: "white"
                CircularProgressBar {
                    anchors.fill: parent
                    value: skipButton.progress
                    opacity: skipButton.progress > 0.7 ? blink.value : 1.0
                    QtObject { id: blink; property real value: 1.0 }
                    SequentialAnimation {
                        running: skipButton.progress > 0.7
                        loops: Animation.Infinite
                        NumberAnimation { target: blink; property: "value"; to: 0.3; duration: 150 }
                        NumberAnimation { target: blink; property: "value"; to: 1.0; duration: 150 }
                    }
                }
                StyledText {
                    anchors.centerIn: parent
                    text: qsTr("Skip")
                    color: "white"
                }
                NumberAnimation on progress {
                    id: holdAnimation
                    running: false
                    from: 0
                    to: 1
                    duration: root.skipHoldMs
                    onStopped: {
                        if (skipButton.progress >= 1 && skipArea.pressed) {
                            root.skipWarmUpClicked();
                            root.finish(750);
                        }
                    }
                }
                MouseArea {
                    id: skipArea
                    anchors.fill: parent
                    onPressed: {
                        skipHint.opacity = 1;
                        skipHintFade.stop();
                        holdAnimation.restart();
                    }
                    onReleased: endHold()
                    onCanceled: endHold()
                    function endHold() {
                        holdAnimation.stop();
                        skipButton.progress = 0;
                        skipHintFade.restart();
                    }
                }
            }
        }
        StyledText {
            id: skipHint
            objectName: "warmUpSkipHint"
            width: parent.width
            opacity: 0
            visible: opacity > 0
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: "#FFCC00"
            text: qsTr("Warning: Skipping the warm up process may lead to inaccuracies in the scan data.\nKeep holding down the Skip button to skip the warm up.")
            NumberAnimation on opacity {
                id: skipHintFade
                running: false
                to: 0
                duration: 4000
            }
        }
    }
}
