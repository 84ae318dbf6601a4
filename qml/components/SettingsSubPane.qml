import QtQuick 2.9
import "../styles"

// A settings pane: an invisible item holding a side pane whose back icon
// hides it. Panes it opens are loaded on demand into its own slot and shown
// by making them visible; hiding a pane unloads what it loaded. Items
// declared inside go into the side pane's column.
Item {
    id: root

    property alias headerText: sidePane.headerText
    property alias headerFontSize: sidePane.headerFontSize
    property alias contentSpacing: sidePane.contentSpacing
    property alias sidePane: sidePane
    readonly property var openedPane: paneSlot.item
    default property alias content: sidePane.content

    visible: false
    anchors.fill: parent
    z: styles.zModal

    function closePane() {
        visible = false;
    }

    function openPane(url) {
        paneSlot.source = url;
        var pane = paneSlot.item;
        if (pane !== null)
            pane.visible = true;
        return pane;
    }

    function recordClick(category, label) {
        if (typeof ga !== "undefined")
            ga.click(category, label);
    }

    function recordLog(eventName, eventValue) {
        if (typeof ga === "undefined")
            return;
        if (eventValue === undefined)
            ga.log(eventName);
        else
            ga.log(eventName, eventValue);
    }

    onVisibleChanged: {
        if (!visible) {
            if (typeof mainData !== "undefined" && mainData)
                mainData.safetyDummyButton.forceActiveFocus();
            paneSlot.source = "";
        }
    }

    OverlayKeys {
        target: root
        onEscapePressed: root.closePane()
    }

    SidePane {
        id: sidePane
        onBackClicked: root.closePane()
    }

    FixedSynchronousLoader {
        id: paneSlot
        anchors.fill: parent
        z: styles.zModal
    }
    Connections {
        target: paneSlot.item
        ignoreUnknownSignals: true
        function onVisibleChanged() {
            if (paneSlot.item && !paneSlot.item.visible)
                paneSlot.source = "";
        }
    }
}
