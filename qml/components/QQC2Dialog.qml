import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import QtQuick.Controls.Material 2.1
import "../styles"

// A modal, dimming dialog of the controls library in the dark Material theme.
// The root is an item so that a dialog handler's loader can hold it; the
// popup itself is drawn in the window's overlay layer, and the item is
// visible exactly while the popup is. Items declared inside it go into the
// body below the text.
Item {
    id: root

    readonly property string dialogKind: "qqc2"

    property string title: ""
    property string contentText: ""
    property int contentTextFormat: Text.AutoText
    property int contentFontPixelSize: styles.fontSizeSmall
    property string posButtonLabel: ""
    property string negButtonLabel: ""
    property string abortButtonLabel: ""
    property bool posButtonEnabled: true
    property bool dismissOutside: true
    property bool buttonsCloseAutomatically: true
    property bool notClosableThruBackButton: false
    property var mainCallback: null
    property Item returnFocusTo: null
    property int dialogWidth: computedWidth

    readonly property int cButtonNone: -1
    readonly property int cButtonYes: 0
    readonly property int cButtonNo: 1
    readonly property int cButtonAbort: 2
    property int highlightButton: cButtonNone

    readonly property Item popupParent: popup.parent
    readonly property real parentWidth: popupParent ? popupParent.width : 0
    readonly property int limitWidth: parentWidth * styles.getLimitWidthFactor(parentWidth, 0.7, 1.0)
    // Wide enough for the text and for the row of buttons: a translation's
    // longer button labels would otherwise reach out of the dialog.
    readonly property int computedWidth: Math.min(Math.max(body.implicitWidth + popup.leftPadding + popup.rightPadding,
                                                           footerRow.implicitWidth + popup.leftPadding
                                                           + 0.7 * popup.rightPadding),
                                                  limitWidth)
    readonly property int limitContentWidth: limitWidth - popup.leftPadding - popup.rightPadding
    readonly property int customContentWidth: dialogWidth - popup.leftPadding - popup.rightPadding
    readonly property alias popup: popup
    default property alias customContent: customColumn.data

    signal posButtonPressed()
    signal negButtonPressed()
    signal abortButtonPressed()
    signal linkInTextWasClicked(string link)

    visible: popup.visible

    function show() { popup.open(); }
    function close() { popup.close(); }
    function clickPosButton() { if (posButton.visible && posButton.enabled) press(posButtonPressed); }
    function clickNegButton() { if (negButton.visible) press(negButtonPressed); }
    function clickAbortButton() { if (abortButton.visible) press(abortButtonPressed); }

    // A button first closes the popup, then reports.
    function press(reportSignal) {
        if (buttonsCloseAutomatically)
            popup.close();
        reportSignal();
    }

    onVisibleChanged: {
        if (visible && posButtonLabel === "" && negButtonLabel === "" && abortButtonLabel === "")
            posButtonLabel = qsTr("OK");
        if (!visible && returnFocusTo) {
            var target = returnFocusTo;
            returnFocusTo = null;
            target.forceActiveFocus();
        }
    }

    QQC.Dialog {
        id: popup
        parent: QQC.Overlay.overlay
        modal: true
        dim: true
        // Holds the keyboard while open: Escape closes it (where a click
        // outside may), Enter presses the positive button.
        focus: true
        closePolicy: root.dismissOutside ? (QQC.Popup.CloseOnEscape | QQC.Popup.CloseOnPressOutside)
                                         : QQC.Popup.NoAutoClose
        Material.theme: Material.Dark
        Material.accent: "white"
        Material.background: "#2a2a2a"

        width: root.dialogWidth
        x: parent ? (parent.width - width) / 2 : 0
        y: (typeof mainData !== "undefined" && mainData && mainData.screenTooTiny) ? 0
           : parent ? (parent.height - height) / 2 : 0
        topPadding: styles.iconSizeEvenSmaller
        leftPadding: styles.iconSizeSmall
        rightPadding: styles.iconSizeSmall
        bottomPadding: 0.8 * styles.iconSizeEvenSmaller

        header: Item {
            implicitHeight: headerText.implicitHeight + popup.topPadding
            visible: root.title !== ""
            Text {
                id: headerText
                x: popup.leftPadding
                y: popup.topPadding
                width: parent.width - popup.leftPadding - popup.rightPadding
                // Titles name classes and fields of a scan's annotations.
                textFormat: Text.PlainText
                text: root.title
                font.bold: true
                font.pixelSize: styles.fontSizeSmall
                font.family: styles.fontName
                wrapMode: Text.WordWrap
                color: styles.accentColor
            }
        }

        contentItem: Column {
            id: body
            focus: true
            Keys.onReturnPressed: root.clickPosButton()
            Keys.onEnterPressed: root.clickPosButton()
            spacing: styles.iconSpacing
            Text {
                id: bodyText
                width: Math.min(implicitWidth * 1.02, root.limitContentWidth)
                visible: root.contentText !== ""
                text: root.contentText
                textFormat: root.contentTextFormat
                font.pixelSize: root.contentFontPixelSize
                font.family: styles.fontName
                wrapMode: Text.WordWrap
                color: "white"
                onLinkActivated: root.linkInTextWasClicked(link)
            }
            Column {
                id: customColumn
                spacing: styles.iconSpacing
            }
        }

        footer: Item {
            implicitHeight: footerRow.height + 0.5 * popup.topPadding
            Row {
                id: footerRow
                anchors.right: parent.right
                anchors.rightMargin: 0.7 * popup.rightPadding
                anchors.left: parent.left
                anchors.leftMargin: popup.leftPadding
                layoutDirection: Qt.RightToLeft
                spacing: 3 * styles.iconSpacing
                QQC2Button {
                    id: posButton
                    text: root.posButtonLabel
                    visible: text !== ""
                    enabled: root.posButtonEnabled
                    flat: true
                    Material.foreground: root.highlightButton === root.cButtonYes ? styles.accentColor : "white"
                    onClicked: root.press(root.posButtonPressed)
                }
                QQC2Button {
                    id: negButton
                    text: root.negButtonLabel
                    visible: text !== ""
                    flat: true
                    Material.foreground: root.highlightButton === root.cButtonNo ? styles.accentColor : "white"
                    onClicked: root.press(root.negButtonPressed)
                }
                QQC2Button {
                    id: abortButton
                    text: root.abortButtonLabel
                    visible: text !== ""
                    flat: true
                    Material.foreground: root.highlightButton === root.cButtonAbort ? styles.accentColor : "white"
                    onClicked: root.press(root.abortButtonPressed)
                }
            }
        }
    }
}
