import QtQuick 2.9
import QtQuick.Window 2.2
import "../styles"
import "SceneAnnotationIcons.js" as SceneAnnotationIcons
import "ExternalLinks.js" as ExternalLinks

// One annotation over the scene: a pin at its projected point or, when not
// collapsed, a leader line to a label with its photo, caption and (with
// details) its coordinates or measures.
Item {
    id: root

    property var annotation: null
    property string caption: annotation ? annotation.caption : ""
    property string webLink: annotation && annotation.webLink !== undefined ? annotation.webLink : ""
    property int type: annotation ? annotation.type : 0
    property vector3d globalPosition3D: annotation ? annotation.globalPosition3D : Qt.vector3d(0, 0, 0)
    property bool isMeasurementTarget: annotation ? annotation.isMeasurementTargetChoice === true : false
    property bool isMeasurementTargetOption: annotation ? annotation.isMeasurementTargetOption === true : false
    property bool isCollapsed: annotation ? annotation.isVisible === false : false
    property real typeDependentData1: annotation ? annotation.typeDependentData1 : 0
    property real typeDependentData2: annotation ? annotation.typeDependentData2 : 0
    property real typeDependentData3: annotation ? annotation.typeDependentData3 : 0
    property string thumbnailUrl: annotation && annotation.mainPhotoUrlThumbnail !== undefined ? annotation.mainPhotoUrlThumbnail : ""
    property bool showDetails: annotation ? annotation.showDetails === true : false
    property bool isOccluded: annotation ? annotation.isOccluded === true : false
    property bool isSelected: false
    property int selectedCoordSysID: 0
    // Screen position (x, y) and depth (z).
    property vector3d pixelPos: Qt.vector3d(0, 0, 1)
    property bool isMeasurementInteractionMode: false
    property bool isConnectingAnnotations: false
    property bool hoverEnabled: true
    property real baseZ: 0
    // The coordinate-system item; without one the scene's own coordinates show.
    property var coordinateSystemItem: mainData ? mainData.hvFeatureCollectionItemObject : null
    readonly property real unitScale: mainData ? mainData.selectedUnitScale : 1.0
    readonly property int unitDecimals: mainData ? mainData.selectedUnitNumberOfDecimals : 0
    readonly property string unitShortName: mainData ? mainData.selectedUnitShortName : "mm"
    readonly property real density: Screen.pixelDensity !== undefined ? Screen.pixelDensity : 4
    readonly property bool isUnfinished: type === 5
    readonly property bool showsPinOnly: (isCollapsed && !isMeasurementTargetOption && !isMeasurementTarget) || (isUnfinished && !isSelected)
    readonly property bool hovered: mouse.containsMouse
    readonly property bool highlighted: isMeasurementTargetOption || isMeasurementTarget || hovered
    readonly property real leaderLength: 1.8 * 20
    readonly property string detailText: detailLine()
    readonly property alias captionText: captionText

    signal clicked()
    signal doubleClicked()
    signal pressAndHold()
    signal pressed()
    signal released()

    x: pixelPos.x
    y: pixelPos.y
    z: (isSelected || highlighted ? 2 : 1) + (isOccluded ? 0 : 0.5) + baseZ
    opacity: {
        if (isMeasurementInteractionMode && !isMeasurementTargetOption && !isMeasurementTarget && !isConnectingAnnotations)
            return 0.2;
        if (isOccluded && !(mainData && mainData.globalSettings && mainData.globalSettings.annotationsForceOpaqueness))
            return 0.25;
        return 1.0;
    }

    function lengthText(mm) { return (mm / unitScale).toFixed(unitDecimals); }
    // The position in the chosen display coordinate system.
    function displayedPosition() {
        var p = globalPosition3D;
        if (coordinateSystemItem && typeof coordinateSystemItem.getCoordinateSystemTransformationInverse === "function") {
            var m = coordinateSystemItem.getCoordinateSystemTransformationInverse(selectedCoordSysID);
            if (m)
                p = m.times(p);
        }
        return p;
    }
    function detailLine() {
        if (!showDetails)
            return "";
        if (type === 1)
            return (typeDependentData1 / unitScale / unitScale).toFixed(unitDecimals) + " " + unitShortName + "²";
        if (type === 2)
            return "d=" + lengthText(2 * typeDependentData2) + " " + unitShortName + "\nl=" + lengthText(typeDependentData3) + " " + unitShortName;
        var p = displayedPosition();
        return "[" + lengthText(p.x) + ", " + lengthText(p.y) + ", " + lengthText(p.z) + "] " + unitShortName;
    }
    // Field texts come from scan files: they are shown as plain text, never
    // read as markup, and only a web address is ever opened.
    function isWebAddress(text) { return /^https?:\/\//i.test(text); }
    function openWebLink() {
        if (isWebAddress(webLink))
            ExternalLinks.open(webLink);
    }

    Image {
        id: pin
        visible: root.showsPinOnly
        readonly property real size: root.isUnfinished ? Math.max(30, 6 * root.density) : Math.max(25, 5 * root.density)
        width: size
        height: size
        x: -width / 2
        y: -height / 2
        source: SceneAnnotationIcons.iconFor(root.type)
        sourceSize: Qt.size(width, height)
    }
    Rectangle {
        id: leader
        visible: !root.showsPinOnly
        width: root.leaderLength * Math.SQRT2
        height: 2
        color: root.isSelected ? styles.accentColor : "white"
        transformOrigin: Item.Left
        rotation: -45
    }
    Rectangle {
        id: label
        visible: !root.showsPinOnly
        x: root.leaderLength
        y: -root.leaderLength - height
        width: labelColumn.width + 2 * styles.iconSpacing
        height: labelColumn.height + 2 * styles.iconSpacing
        color: root.showDetails ? "white" : styles.translucentBlack
        border.color: root.highlighted ? styles.accentColor : (root.isSelected ? styles.accentColor : "white")
        border.width: root.highlighted ? 4 : 2
        radius: 4
        Column {
            id: labelColumn
            x: styles.iconSpacing
            y: styles.iconSpacing
            Image {
                visible: root.thumbnailUrl !== ""
                width: Math.max(100, 20 * root.density)
                height: visible ? width * 0.75 : 0
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: root.thumbnailUrl
            }
            Text {
                id: captionText
                objectName: "labelCaption"
                visible: root.thumbnailUrl === "" || root.showDetails
                text: root.caption
                textFormat: Text.PlainText
                color: root.showDetails ? "black" : "white"
                font.pixelSize: styles.fontSizeSmall
            }
            Text {
                objectName: "labelDetails"
                visible: root.detailText !== ""
                text: root.detailText
                textFormat: Text.PlainText
                color: "black"
                font.pixelSize: styles.fontSizeSmall
            }
            Text {
                id: linkText
                objectName: "labelLink"
                visible: root.showDetails && root.isWebAddress(root.webLink)
                text: root.webLink
                textFormat: Text.PlainText
                color: styles.hyperlinkColor
                font.underline: true
                font.pixelSize: styles.fontSizeSmall
            }
        }
    }
    Crosshair {
        visible: !root.showsPinOnly && mainData && mainData.globalSettings ? mainData.globalSettings.annotationsShowCrosshair === true : false
    }
    MouseArea {
        id: mouse
        x: root.showsPinOnly ? pin.x : 0
        y: root.showsPinOnly ? pin.y : label.y
        width: root.showsPinOnly ? pin.width : label.x + label.width
        height: root.showsPinOnly ? pin.height : label.height + root.leaderLength
        hoverEnabled: root.hoverEnabled
        // The label's own area lies over the link: a click on it opens it.
        onClicked: {
            var onLink = linkText.mapFromItem(root, x + mouse.x, y + mouse.y);
            if (linkText.visible && linkText.contains(onLink))
                root.openWebLink();
            else
                root.clicked();
        }
        onDoubleClicked: root.doubleClicked()
        onPressAndHold: root.pressAndHold()
        onPressed: root.pressed()
        onReleased: root.released()
    }
}
