import QtQuick 2.9

// The icons of a menu bar, in one row or, where `maxRows` allows and one row
// would leave the labels unreadable, in more. Icons take `widthRule` as their
// width and `fontPixelSizeRule` as their label size; while they do not fit,
// the rules shrink step by step. A label that would go below
// `minReadablePixelSize` takes another row instead, with the rules back at
// their full sizes. The 1 ms timers break binding loops.
Flow {
    id: root

    objectName: "ButtonGroup"
    property int widthRule: styles.toolBarButtonWidth
    property int fontPixelSizeRule: styles.fontSizeIcon
    property int maxRows: 1
    // Chinese and Japanese characters need more pixels than Latin letters
    // to stay legible: their labels take another row sooner.
    readonly property string languageCode: Qt.uiLanguage !== undefined && Qt.uiLanguage !== "" ? Qt.uiLanguage : "en_US"
    property int minReadablePixelSize: /^(zh|ja|ko)/.test(languageCode) ? 12 : 8
    property int rows: 1
    // The width the bar gives the icons. In one row they never wrap, not
    // even for the moment before the rules have shrunk to fit them.
    property real availableWidth: 0
    width: rows > 1 ? availableWidth : Math.max(availableWidth, packedOverlap(1, 0))
    readonly property real overlap: packedOverlap(rows, availableWidth)
    // Each row as high as a button: the bar grows by a row at a time.
    readonly property real rowHeight: styles.toolBarButtonHeight

    property real priv_lastWidth: 0

    flow: Flow.LeftToRight

    // How far the visible icons, put row by row as the flow puts them, run
    // past the last of `rowCount` rows of `rowWidth`: positive when they do
    // not fit, else minus the room left in the last row.
    function packedOverlap(rowCount, rowWidth) {
        var row = 0, x = 0;
        for (var i = 0; i < children.length; ++i) {
            var child = children[i];
            if (!child.visible)
                continue;
            var gap = x > 0 ? spacing : 0;
            if (x > 0 && x + gap + child.width > rowWidth && row + 1 < rowCount) {
                ++row;
                x = 0;
                gap = 0;
            }
            x += gap + child.width;
        }
        return x - rowWidth;
    }

    function requestDecreaseFontPixelSizeRule(currentPixelSize) {
        if (currentPixelSize === fontPixelSizeRule && fontPixelSizeRule > 3)
            fontShrinkTimer.restart();
    }

    // Asked once the rules have settled: a label measured while its button
    // was still being resized is not a reason to shrink.
    function anyLabelTooBig() {
        for (var i = 0; i < children.length; ++i) {
            var child = children[i];
            if (child.visible && child.labelTooBig !== undefined && child.labelTooBig())
                return true;
        }
        return false;
    }

    function restoreRules() {
        widthRule = Qt.binding(function() { return styles.toolBarButtonWidth; });
        fontPixelSizeRule = Qt.binding(function() { return styles.fontSizeIcon; });
        widthShrinkTimer.restart();
    }

    onOverlapChanged: {
        if (overlap > 0 && widthRule > 10)
            widthShrinkTimer.restart();
    }
    onAvailableWidthChanged: {
        if (availableWidth > priv_lastWidth) {
            // A wider bar may hold its icons in fewer rows again.
            rows = 1;
            restoreRules();
        }
        priv_lastWidth = availableWidth;
    }

    Connections {
        target: styles
        function onToolBarButtonWidthChanged() {
            root.rows = 1;
            root.restoreRules();
        }
    }

    Timer {
        id: widthShrinkTimer
        interval: 1
        onTriggered: {
            if (root.overlap > 0 && root.widthRule > 10)
                root.widthRule = root.widthRule - 5;
        }
    }
    Timer {
        id: fontShrinkTimer
        interval: 1
        onTriggered: {
            if (root.fontPixelSizeRule <= 3 || !root.anyLabelTooBig())
                return;
            if (root.fontPixelSizeRule - 2 < root.minReadablePixelSize && root.rows < root.maxRows) {
                root.rows = root.rows + 1;
                root.restoreRules();
                return;
            }
            root.fontPixelSizeRule = root.fontPixelSizeRule - 2;
        }
    }
}
