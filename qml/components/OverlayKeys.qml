import QtQuick 2.9

// Gives an overlay (dialog, side pane, full-page text, open drop-down) the
// keyboard behaviour of a desktop dialog: while it is shown it is on the data
// object's stack of open overlays, Escape goes to the topmost one (`escapePressed`),
// Enter that no focused control took goes to it too (`acceptPressed`), and Tab stays
// among its controls. A shown overlay takes the keyboard focus, so that Enter
// and Tab reach it whatever had the focus before.
QtObject {
    id: root

    property Item target: null
    property bool enabled: true
    // Whether the overlay takes the focus when it is shown (a drop-down does
    // not: its box keeps the focus).
    property bool takesFocus: true

    signal escapePressed()
    signal acceptPressed()

    readonly property bool shown: enabled && target !== null && target.visible

    onShownChanged: update()
    Component.onCompleted: update()
    Component.onDestruction: {
        var registry = root.registry();
        if (registry !== null)
            registry.unregisterOverlay(root);
    }

    function registry() {
        return (typeof mainData !== "undefined" && mainData && mainData.registerOverlay) ? mainData : null;
    }

    function update() {
        var registry = root.registry();
        if (registry === null)
            return;
        if (shown)
            registry.registerOverlay(root);
        else
            registry.unregisterOverlay(root);
    }
}
