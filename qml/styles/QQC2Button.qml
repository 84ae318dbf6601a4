import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import QtQuick.Controls.Material 2.1
import "FocusKeys.js" as FocusKeys

// A button of the controls library in the dark Material theme.
QQC.Button {
    id: root
    property alias active: root.enabled
    readonly property int recommendedWidth: Math.max(styles.minButtonWidth, implicitWidth)

    Material.theme: Material.Dark
    Material.accent: styles.accentColor
    font.pixelSize: styles.fontSizeSmall
    font.family: styles.fontName
    leftPadding: 2 * styles.iconSpacing
    rightPadding: 2 * styles.iconSpacing

    // Enter presses the focused button (Space does already), not the
    // dialog's default.
    Keys.onReturnPressed: { root.click(); event.accepted = true; }
    Keys.onEnterPressed: { root.click(); event.accepted = true; }
    Keys.onTabPressed: event.accepted = FocusKeys.tab(root, true)
    Keys.onBacktabPressed: event.accepted = FocusKeys.tab(root, false)
    FocusFrame { visible: root.visualFocus }
    // The label as it is: a value or a name read from a scan or a file may
    // hold markup, which the style's own label would interpret (fetching
    // pictures, faking colours). Colours as the style gives them.
    contentItem: Text {
        objectName: "buttonLabel"
        text: root.text
        font: root.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !root.enabled ? root.Material.hintTextColor
                             : root.flat && root.highlighted ? root.Material.accentColor
                                                             : root.highlighted ? root.Material.primaryHighlightedTextColor
                                                                                : root.Material.foreground
    }

    onClicked: tlog.log1("> Button \"" + text + "\" clicked.")

    function click() {
        if (enabled)
            clicked();
    }
}
