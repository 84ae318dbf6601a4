import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import "../styles"

// The gallery's grid: four columns of scan tiles, led by the new-scan tile
// while a camera driver is registered, or by the sample-data tile when the
// folder is empty and no scan can be made.
GridView {
    id: grid
    objectName: "galleryGrid"

    // The sensor connection model, null before it exists.
    property var cameras: null
    property bool showsNewScanTile: false
    property bool selectionMode: false
    readonly property bool showsSampleDataTile: !showsNewScanTile && count === 0
    // Where the sample-data tile sends the user.
    property string sampleDataAddress: "https://www.orbex.example/sample-data"

    signal tileClicked(int proxyRow, string path)
    signal tilePressAndHold(int proxyRow)
    signal newScanClicked()
    signal newScanWarningClicked()
    signal confirmPrimaryClicked()
    signal sampleDataClicked()

    // The tiles' size and date in the interface's language, its digits and
    // its order of day, month and year (English keeps its month names).
    readonly property string languageCode: Qt.uiLanguage !== undefined && Qt.uiLanguage !== "" ? Qt.uiLanguage : "en_US"
    readonly property var tileLocale: Qt.locale(languageCode)
    function sizeText(bytes) {
        return qsTr("Size: %1 MB").arg(Number(bytes / 1000000).toLocaleString(tileLocale, "f", 1));
    }
    function dateText(date) {
        if (!date || isNaN(date.getTime()))
            return "";
        // The language's short form with the year in full; English as
        // before, with the month's name.
        var format = /^en/.test(languageCode) ? "MMM d, yyyy" : tileLocale.dateFormat(Locale.ShortFormat);
        if (format.indexOf("yyyy") < 0)
            format = format.replace(/yy/, "yyyy");
        return date.toLocaleDateString(tileLocale, format);
    }

    cellWidth: width / 4
    cellHeight: cellWidth * 0.75
    clip: true

    header: Item {
        width: grid.width
        height: grid.showsNewScanTile || grid.showsSampleDataTile ? grid.cellHeight : 0
        Rectangle {
            id: newScanTile
            objectName: "newScanTile"
            visible: grid.showsNewScanTile
            x: 4
            y: 4
            width: grid.cellWidth - 8
            height: grid.cellHeight - 8
            color: styles.backgroundColor
            border.color: styles.accentColor
            readonly property var cams: grid.cameras
            readonly property bool ready: cams !== null && cams.readyForScanning
            readonly property bool busy: cams !== null && cams.isBusy === true
            readonly property bool hasWarning: cams !== null && cams.warningMessage !== undefined && cams.warningMessage !== ""
            // Status 2: no primary sensor is set.
            readonly property bool asksForPrimary: cams !== null && cams.status === 2 && cams.firstConnected3DCamIndex >= 0
            MouseArea {
                anchors.fill: parent
                onClicked: grid.newScanClicked()
            }
            // The lowest text's top edge: the camera question's or the
            // error's, which grow up from the bottom (past the middle on a
            // laptop's screen).
            readonly property real bottomTextTop: asksForPrimary ? primaryChoice.y
                                                  : newScanError.visible ? newScanError.y : height
            StyledText {
                objectName: "newScanLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                // In the middle, or above the text at the bottom when that
                // reaches up to it.
                y: Math.max(8, Math.min((parent.height - height) / 2, parent.bottomTextTop - height - 8))
                font.pixelSize: styles.fontSizeSmall
                color: parent.ready ? styles.textColorGeneral : styles.textColorDisabled
                text: parent.cams !== null && parent.cams.primarySensorNeedsWarmup ? qsTr("Warm Up/New scan") : qsTr("New scan")
            }
            QQC.BusyIndicator {
                objectName: "newScanBusy"
                anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 8 }
                width: parent.height / 4
                height: width
                running: parent.busy
                visible: parent.busy
            }
            StyledText {
                id: newScanError
                objectName: "newScanError"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                visible: !parent.ready && !parent.asksForPrimary && text !== ""
                text: parent.cams !== null && parent.cams.status !== 2 ? parent.cams.errorMessage : ""
            }
            // The question wraps within the tile, its button below it.
            Column {
                id: primaryChoice
                objectName: "newScanPrimaryChoice"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
                spacing: 4
                visible: parent.asksForPrimary
                StyledText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    text: parent.visible ? qsTr("Please confirm %1 as new primary camera").arg(grid.cameras.sensorName(grid.cameras.firstConnected3DCamIndex)) : ""
                }
                StyledButton {
                    objectName: "confirmPrimaryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(recommendedWidth, parent.width)
                    text: qsTr("Confirm")
                    onClicked: grid.confirmPrimaryClicked()
                }
            }
            Image {
                objectName: "newScanWarning"
                anchors { right: parent.right; top: parent.top; margins: 8 }
                width: parent.height / 5
                height: width
                visible: parent.hasWarning
                source: "qrc:/images/warning.png"
                mipmap: true
                MouseArea {
                    id: warningArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: grid.newScanWarningClicked()
                }
                QQC.ToolTip.visible: warningArea.containsMouse
                QQC.ToolTip.text: visible ? grid.cameras.warningMessage : ""
            }
        }
        Rectangle {
            objectName: "sampleDataTile"
            visible: grid.showsSampleDataTile
            x: 4
            y: 4
            width: grid.cellWidth - 8
            height: grid.cellHeight - 8
            color: styles.backgroundColor
            border.color: styles.accentColor
            Column {
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
                spacing: 6
                StyledText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: styles.fontSizeSmall
                    text: qsTr("Bit empty here,\nisn't it?")
                }
                StyledText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: qsTr("Click to download some sample data at")
                }
                StyledText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideMiddle
                    color: styles.accentColor
                    text: grid.sampleDataAddress
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: grid.sampleDataClicked()
            }
        }
    }

    delegate: ImageGalleryItem {
        width: grid.cellWidth
        height: grid.cellHeight
        imageSrc: "image://galleryThumbnails/" + thumbnailId
        selectionMode: grid.selectionMode
        selected: itemSelected
        // A light-variant file shows its name without the light extension.
        textLines: [isHvLight ? fileName.replace(/\.hvx$/i, "") : fileName, caption, grid.sizeText(fileSize),
                    grid.dateText(fileDateCreated)]
        postProcessed: isPostProcessed
        hasGnssData: model.hasGnssData
        staircase: isStaircase
        onClicked: grid.tileClicked(index, source)
        onPressAndHold: grid.tilePressAndHold(index)
    }
}
