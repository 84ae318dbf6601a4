import QtQuick 2.9
import "../styles"
import "../components"

// The scanning page. Its content, built around the live scanning item, is
// loaded from a document of its own.
Rectangle {
    id: page
    objectName: "scanPage"
    color: "black"
    // The scan to append to ("file|keyframe|discard"); empty for a new scan.
    property string appendString: ""
    property bool completed: false
    readonly property var content: liveLoader.item

    Component.onCompleted: {
        liveLoader.setSource("qrc:/components/native/LiveScanPage.qml", { "appendString": page.appendString });
        completed = true;
    }

    Keys.onEscapePressed: {
        if (!mainData.handleEscapeRequest())
            page.handleBackButton();
    }
    function handleEscape() { handleBackButton(); }
    function confirmClose(proceed) {
        return liveLoader.item && liveLoader.item.confirmClose ? liveLoader.item.confirmClose(proceed) : true;
    }
    function handleBackButton(event) {
        if (liveLoader.item)
            liveLoader.item.handleBackButton(event);
        else
            mainApp.mainDisplayPage.displayGallery("");
    }

    Loader {
        id: liveLoader
        anchors.fill: parent
        focus: true
        onStatusChanged: {
            if (status === Loader.Error)
                tlog.log1("The scanning page could not be loaded.");
        }
    }
}
