import QtQuick 2.9

// The icons of a menu bar, in one row or, where `maxRows` allows and one row
// would leave the labels unreadable, in more. Icons take `widthRule` as their
// width and `fontPixelSizeRule` as their label size. The group lays them out
// afresh from the full sizes whenever what it holds or the room it has
// changes: in the fewest rows whose labels, at the widest width that fits the
// icons in and the largest size that fits each label in its button, are no
// smaller than `minReadablePixelSize`; in `maxRows` rows, as small as they
// must be, where no fewer do. So the same width and labels give the same bar
// whether the page was just built, reopened or resized while shown.
Flow {
    id: root

    objectName: "ButtonGroup"
    property int widthRule: styles.toolBarButtonWidth
    property int fontPixelSizeRule: styles.fontSizeIcon
    property int maxRows: 1
    // Chinese and Japanese characters need more pixels than Latin letters
    // to stay legible: their labels take another row sooner. Latin labels
    // below 10 pixels are hard to read too: a laptop's maximised window with
    // one tool fewer (Optimise leaves once the scan is optimised) otherwise
    // packs the tools into one row at 8 pixels.
    readonly property string languageCode: Qt.uiLanguage !== undefined && Qt.uiLanguage !== "" ? Qt.uiLanguage : "en_US"
    property int minReadablePixelSize: /^(zh|ja|ko)/.test(languageCode) ? 12 : 10
    property int rows: 1
    // The width the bar gives the icons. In one row they never wrap, not
    // even for the moment before the rules have shrunk to fit them.
    property real availableWidth: 0
    width: rows > 1 ? availableWidth : Math.max(availableWidth, packedOverlap(1, 0))
    readonly property real overlap: packedOverlap(rows, availableWidth)
    // Each row as high as a button: the bar grows by a row at a time.
    readonly property real rowHeight: styles.toolBarButtonHeight

    // Set while the group tries its rules: what that changes in its icons is
    // its own doing and no reason to lay out again.
    property bool priv_layingOut: false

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

    // An icon's label or size changed: lay the group out again once the
    // change is complete.
    function requestLayout() {
        if (!priv_layingOut)
            Qt.callLater(root.layOut);
    }

    // Whether a shown icon's label is too big for its button at the current
    // rules. Asked once the rules have settled.
    function anyLabelTooBig() {
        for (var i = 0; i < children.length; ++i) {
            var child = children[i];
            if (child.visible && child.labelTooBig !== undefined && child.labelTooBig())
                return true;
        }
        return false;
    }

    // The same for the text of every icon that takes room, drawn or not: a
    // label hidden while the window is being resized still needs its room
    // once it shows.
    function anyLabelOverflows() {
        for (var i = 0; i < children.length; ++i) {
            var child = children[i];
            if (child.visible && child.labelOverflows !== undefined && child.labelOverflows())
                return true;
        }
        return false;
    }

    // The rules for `rowCount` rows: the icons as wide as they may be to fit,
    // narrowed in steps of 5 pixels, then the labels as large as they may be
    // to fit their buttons, in steps of 2. Leaves the rules set.
    function fitRules(rowCount) {
        var width = styles.toolBarButtonWidth;
        var pixelSize = styles.fontSizeIcon;
        widthRule = width;
        fontPixelSizeRule = pixelSize;
        while (packedOverlap(rowCount, availableWidth) > 0 && width > 10) {
            width -= 5;
            widthRule = width;
        }
        while (pixelSize > 3 && anyLabelOverflows()) {
            pixelSize -= 2;
            fontPixelSizeRule = pixelSize;
            // Icons sized by their labels narrow with them; none grows.
            while (packedOverlap(rowCount, availableWidth) > 0 && width > 10) {
                width -= 5;
                widthRule = width;
            }
        }
        return pixelSize;
    }

    function layOut() {
        if (priv_layingOut || availableWidth <= 0)
            return;
        priv_layingOut = true;
        var rowCount = 1;
        var lastRows = Math.max(1, maxRows);
        while (fitRules(rowCount) < minReadablePixelSize && rowCount < lastRows)
            ++rowCount;
        rows = rowCount;
        priv_layingOut = false;
    }

    onAvailableWidthChanged: requestLayout()
    onOverlapChanged: requestLayout()
    onChildrenChanged: requestLayout()
    onMaxRowsChanged: requestLayout()
    onMinReadablePixelSizeChanged: requestLayout()
    Component.onCompleted: requestLayout()

    Connections {
        target: styles
        function onToolBarButtonWidthChanged() { root.requestLayout(); }
        function onFontSizeIconChanged() { root.requestLayout(); }
    }
}
