import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import QtGraphicalEffects 1.0
import "../styles"
import "ExternalLinks.js" as ExternalLinks

// A dialog drawn with plain items inside the main window (windows of their
// own do not cooperate with the OpenGL views). Items declared inside it go
// into its custom content column.
Item {
    id: root

    readonly property string dialogKind: "windowless"

    property string title: ""
    property string contentText: ""
    property string posButtonLabel: ""
    property string negButtonLabel: ""
    property var extraLeftButtonLabels: []
    property var extraRightButtonLabels: []
    property var extraLeftButtonActive: []
    property var extraRightButtonActive: []
    property var extraLeftButtonCloseOnClick: []
    property var extraRightButtonCloseOnClick: []

    property bool dismissOutside: true
    property bool dismissOutsideIsNegButton: false
    property bool buttonsCloseAutomatically: true
    property bool notClosableThruBackButton: false
    property bool fullScreen: false
    property bool canShowBusy: false
    property bool busy: false
    property bool posButtonEnabled: true

    property int spacing: styles.iconSpacing
    property int dialogWidth: computedDialogWidth
    property int dialogHeight: column.height
    property int titleFontSizePx: styles.fontSizeSmall
    property int contentColumnSpacing: 10
    property real titlePadding: styles.iconSizeEvenSmaller * 0.45
    property real contentLeftPadding: styles.iconSizeEvenSmaller * 1.1
    property real contentRightPadding: styles.iconSizeEvenSmaller * 1.1
    property real bottomPadding: styles.iconSizeEvenSmaller * 0.4
    property bool dropShadowVisible: true
    property color backgroundTint: styles.translucentGrey

    property var mainCallback: null
    property Item returnFocusTo: null

    default property alias customContent: customColumn.data
    readonly property alias customContentColumn: customColumn
    readonly property int customContentWidth: Math.max(0, dialogWidth - contentLeftPadding - contentRightPadding)

    // Width the content asks for: the text on one line or the widest custom
    // item, each with three spacings, at most 80 % of the parent.
    readonly property real customContentNeededWidth: {
        var widest = 0;
        for (var i = 0; i < customColumn.children.length; ++i)
            widest = Math.max(widest, customColumn.children[i].implicitWidth);
        return widest;
    }
    readonly property real contentWidth: Math.min(
        Math.max(contentLeftPadding + contentMetrics.advanceWidth + 3 * spacing,
                 customContentNeededWidth + 3 * spacing),
        0.8 * (parent ? parent.width : width))
    readonly property real buttonRowNeededWidth: leftButtons.width + rightButtons.width + 5 * spacing
    readonly property int computedDialogWidth: Math.min(Math.max(contentWidth, buttonRowNeededWidth),
                                                        width - contentLeftPadding - contentRightPadding)

    signal posButtonPressed()
    signal negButtonPressed()
    signal extraLeftButtonPressed(int buttonId, real posx, real posy)
    signal extraRightButtonPressed(int buttonId, real posx, real posy)
    signal shown()
    signal closed()

    visible: false
    anchors.fill: parent
    z: styles.zModal

    function show() {
        tlog.log1("> WDialog \"" + title + "\" shown.");
        visible = true;
        shown();
    }

    function close() {
        if (typeof mainData !== "undefined" && mainData)
            mainData.safetyDummyButton.forceActiveFocus();
        Qt.inputMethod.hide();
        visible = false;
        closed();
    }

    function clickPosButton() {
        if (posButtonEnabled && posButtonLabel !== "")
            pressPositive();
    }

    function clickNegButton() {
        if (negButtonLabel !== "")
            pressNegative();
    }

    function pressPositive() {
        posButtonPressed();
        if (buttonsCloseAutomatically)
            close();
    }

    function pressNegative() {
        negButtonPressed();
        if (buttonsCloseAutomatically)
            close();
    }

    function pressExtra(isLeft, index, button) {
        var centre = button.mapToItem(root, button.width / 2, button.height / 2);
        if (isLeft)
            extraLeftButtonPressed(index, centre.x, centre.y);
        else
            extraRightButtonPressed(index, centre.x, centre.y);
        // Closes only with an entry in the close-on-click list.
        var closeList = isLeft ? extraLeftButtonCloseOnClick : extraRightButtonCloseOnClick;
        if (index < closeList.length && (buttonsCloseAutomatically || closeList[index] === true))
            close();
    }

    onVisibleChanged: {
        if (!visible && returnFocusTo) {
            var target = returnFocusTo;
            returnFocusTo = null;
            target.forceActiveFocus();
        }
    }

    // Escape dismisses as a click outside does (where that is allowed and the
    // dialog is not marked as closable only by its buttons); Enter presses
    // the positive button.
    OverlayKeys {
        target: root
        onEscapePressed: {
            if (!root.dismissOutside || root.notClosableThruBackButton)
                return;
            if (root.dismissOutsideIsNegButton)
                root.pressNegative();
            else
                root.close();
        }
        onAcceptPressed: root.clickPosButton()
    }

    TextMetrics {
        id: contentMetrics
        font.pixelSize: styles.fontSizeSmall
        font.family: styles.fontName
        text: root.contentText
    }

    InteractionBlockingOverlay {
        id: backdrop
        anchors.fill: parent
        color: root.backgroundTint
        onClicked: {
            if (!root.dismissOutside)
                return;
            if (root.dismissOutsideIsNegButton)
                root.pressNegative();
            else
                root.close();
        }
    }

    DropShadow {
        anchors.fill: panel
        source: panel
        visible: root.dropShadowVisible
        horizontalOffset: 5
        verticalOffset: 15
        radius: 40
        samples: 40
        color: "#77000000"
    }

    Rectangle {
        id: panel
        width: root.fullScreen ? root.width : root.dialogWidth + 2 * root.spacing
        height: root.fullScreen ? root.height : column.height + 2 * root.spacing
        x: (root.width - width) / 2
        y: root.fullScreen ? 0
           : (typeof mainData !== "undefined" && mainData && mainData.screenTooTiny) ? root.spacing
           : (root.height - height) / 2
        color: styles.dialogColor
        radius: 1

        // Clicks on the panel do not reach the backdrop.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Column {
            id: column
            x: root.spacing
            y: root.spacing
            width: panel.width - 2 * root.spacing

            Item { width: 1; height: root.title !== "" ? root.titlePadding : 0 }
            Item {
                width: parent.width
                height: titleText.height
                visible: root.title !== ""
                StyledText {
                    id: titleText
                    x: root.contentLeftPadding
                    width: parent.width - root.contentLeftPadding - root.contentRightPadding
                           - (busyIndicator.visible ? busyIndicator.width : 0)
                    text: root.title
                    wrapMode: Text.WordWrap
                    font.bold: true
                    color: styles.accentColor
                    font.pixelSize: root.titleFontSizePx
                }
                QQC.BusyIndicator {
                    id: busyIndicator
                    anchors.right: parent.right
                    anchors.rightMargin: root.contentRightPadding
                    height: titleText.height
                    width: height
                    visible: root.canShowBusy
                    running: root.busy
                }
            }
            Item { width: 1; height: root.spacing }
            StyledText {
                id: contentTextItem
                x: root.contentLeftPadding
                width: parent.width - root.contentLeftPadding - root.contentRightPadding
                height: root.contentText === "" ? 0 : implicitHeight
                visible: root.contentText !== ""
                text: root.contentText
                wrapMode: Text.WordWrap
                font.pixelSize: styles.fontSizeSmall
                onLinkActivated: ExternalLinks.open(link)
            }
            Item { width: 1; height: root.spacing }
            Column {
                id: customColumn
                x: root.contentLeftPadding
                z: 1
                width: root.customContentWidth
                spacing: root.contentColumnSpacing
            }
            Item { width: 1; height: root.spacing }
            // With fullScreen the buttons sit at the bottom.
            Item {
                width: 1
                height: root.fullScreen
                        ? Math.max(root.spacing, panel.height - 2 * root.spacing - column.fixedHeight)
                        : root.spacing
            }
            Item {
                id: buttonRow
                width: parent.width
                height: Math.max(leftButtons.height, rightButtons.height)

                Row {
                    id: leftButtons
                    anchors.left: parent.left
                    anchors.leftMargin: root.spacing
                    spacing: root.spacing
                    QQC2Button {
                        id: negButton
                        text: root.negButtonLabel
                        visible: text !== ""
                        onClicked: root.pressNegative()
                    }
                    Repeater {
                        model: root.extraLeftButtonLabels
                        QQC2Button {
                            id: extraLeftButton
                            text: modelData
                            visible: text !== ""
                            enabled: index >= root.extraLeftButtonActive.length || root.extraLeftButtonActive[index] !== false
                            onClicked: root.pressExtra(true, index, extraLeftButton)
                        }
                    }
                }
                Row {
                    id: rightButtons
                    anchors.right: parent.right
                    anchors.rightMargin: root.spacing
                    spacing: root.spacing
                    Repeater {
                        model: root.extraRightButtonLabels
                        QQC2Button {
                            id: extraRightButton
                            text: modelData
                            visible: text !== ""
                            enabled: index >= root.extraRightButtonActive.length || root.extraRightButtonActive[index] !== false
                            onClicked: root.pressExtra(false, index, extraRightButton)
                        }
                    }
                    QQC2Button {
                        id: posButton
                        text: root.posButtonLabel
                        visible: text !== ""
                        enabled: root.posButtonEnabled
                        onClicked: root.pressPositive()
                    }
                }
            }
            Item { width: 1; height: root.bottomPadding }

            // Height of everything but the full-screen spacer.
            readonly property real fixedHeight: (root.title !== "" ? root.titlePadding + titleText.height : 0)
                                                + 4 * root.spacing + contentTextItem.height + customColumn.height
                                                + buttonRow.height + root.bottomPadding
        }
    }
}
