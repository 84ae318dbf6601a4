import QtQuick 2.9
import QtGraphicalEffects 1.0
import "../styles"
import "ExternalLinks.js" as ExternalLinks

// A message strip along the bottom of its parent that fades out by itself
// after `autoHideTimeMS` unless its "AutoHide" box is unchecked.
Rectangle {
    id: root

    property string caption: ""
    property color textColor: "white"
    property int textSize: styles.fontSizeMedium
    property int textAlignment: Text.AlignLeft
    property int autoHideTimeMS: 5000
    property color closeCrossColor: "white"
    property color closeCrossBackColor: "transparent"
    property int closeCrossSize: styles.normalButtonHeight / 2
    property int closeCrossMargins: 2
    property bool xClosesDirectly: false
    property bool showAutoHideCheckBox: true
    property bool showCloseButton: true
    property bool fadeInOnCaptionChange: false
    property int fadeDuration: 500
    readonly property bool autoHideChecked: autoHideBox.checked
    readonly property alias hideTimer: hideTimer

    signal closedManually()

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: sizes.millimetre * 5
    height: captionText.height + 2 * 7 + (autoHideBox.visible ? autoHideBox.height : 0)
    color: styles.translucentBlack
    state: "Invisible"

    function fadeIn() { fade("Visible", 500); startTimerIfWanted(); }
    function appear() { fade("Visible", 10); startTimerIfWanted(); }
    function fadeOut() { hideTimer.stop(); fade("Invisible", 1000); }
    function vanish() { hideTimer.stop(); fade("Invisible", 0); }

    function fade(target, duration) {
        fadeDuration = duration;
        state = target;
    }

    function startTimerIfWanted() {
        if (autoHideTimeMS > 0 && autoHideBox.checked)
            hideTimer.restart();
    }

    onCaptionChanged: {
        if (!fadeInOnCaptionChange)
            return;
        if (caption !== "")
            fadeIn();
        else
            vanish();
    }

    states: [
        State { name: "Visible"; PropertyChanges { target: root; opacity: 1.0; visible: true } },
        State { name: "Invisible"; PropertyChanges { target: root; opacity: 0.0; visible: false } }
    ]
    transitions: [
        Transition {
            to: "Invisible"
            SequentialAnimation {
                NumberAnimation { property: "opacity"; duration: root.fadeDuration; easing.type: Easing.InOutQuad }
                PropertyAction { property: "visible" }
            }
        },
        Transition {
            to: "Visible"
            SequentialAnimation {
                PropertyAction { property: "visible" }
                NumberAnimation { property: "opacity"; duration: root.fadeDuration; easing.type: Easing.InOutQuad }
            }
        }
    ]

    Timer {
        id: hideTimer
        interval: root.autoHideTimeMS
        onTriggered: root.fadeOut()
    }

    ScaleInvariantStyleSizes { id: sizes; readonly property real millimetre: minControlHeight / 5 }

    StyledCheckBox {
        id: autoHideBox
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 7
        text: qsTr("AutoHide")
        checked: true
        size: styles.fontSizeSmall
        font.pixelSize: styles.fontSizeSmall
        visible: root.showAutoHideCheckBox && root.autoHideTimeMS > 0
        enabled: root.autoHideTimeMS > 0
        padding: 0
        onToggled: {
            if (checked)
                root.startTimerIfWanted();
            else
                hideTimer.stop();
        }
    }

    StyledText {
        id: captionText
        anchors.left: parent.left
        anchors.right: cross.left
        anchors.top: autoHideBox.visible ? autoHideBox.bottom : parent.top
        anchors.margins: 7
        text: root.caption
        color: root.textColor
        font.pixelSize: root.textSize
        horizontalAlignment: root.textAlignment
        wrapMode: Text.WordWrap
        onLinkActivated: ExternalLinks.open(link)
    }

    Rectangle {
        id: cross
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: root.closeCrossMargins
        width: root.showCloseButton ? root.closeCrossSize : 0
        height: root.closeCrossSize
        visible: root.showCloseButton
        color: root.closeCrossBackColor
        Image {
            id: crossImage
            anchors.fill: parent
            source: "qrc:/images/whitecross.png"
            fillMode: Image.PreserveAspectFit
            mipmap: true
            visible: false
        }
        ColorOverlay { anchors.fill: crossImage; source: crossImage; color: root.closeCrossColor }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.closedManually();
                if (root.xClosesDirectly)
                    root.vanish();
                else
                    root.fadeOut();
            }
        }
    }
}
