import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import "../../styles"
import "../../components"
import "CoordSystemCodes.js" as Codes

// The chooser of the coordinate system the 3D view shows and measures in:
// raw, auto-detected, user-defined, control targets or design. Beside "Auto"
// the principal-plane analysis can be started; beside "User Defined" the
// user coordinate system can be set.
InteractionBlockingOverlay {
    id: root

    property var editorItem: null
    property var loadedView: null
    readonly property int activeCoordSystem: loadedView ? loadedView.activeCoordSystem : Codes.UNDEFINED
    readonly property bool hasPrincipalPlanes: loadedView ? loadedView.hasPrincipalPlaneAnalysis === true : false

    // "Set..." beside "User Defined".
    signal defineUserCoordSysRequested()
    // "Confirm": back to the basic mode of the 3D view.
    signal confirmed()

    color: styles.sidepaneBackgroundColor
    width: styles.sideBarWidth * 1.6

    function logUsage(category, action) {
        if (typeof ga !== "undefined")
            ga.click(category, action);
    }
    function choose(code) {
        if (loadedView && code !== activeCoordSystem)
            loadedView.activeCoordSystem = code;
    }
    function detect() {
        logUsage("CoordAndUnitSettings", "Detect AutoCoordSystem");
        if (loadedView)
            loadedView.doPrincipalPlaneAnalysis();
    }
    function setUserSystem() {
        logUsage("CoordAndUnitSettings", "Set UserCoordSystem");
        defineUserCoordSysRequested();
    }

    // Each system: its label, code, whether it can be chosen, and the optional
    // button beside it.
    readonly property var systems: [
        { name: "rawButton", text: qsTr("Raw"), code: Codes.GLOBAL, enabled: editorItem !== null },
        { name: "autoButton", text: qsTr("Auto"), code: Codes.AUTODETECTED, enabled: hasPrincipalPlanes,
          extra: "detect" },
        { name: "userButton", text: qsTr("User Defined"), code: Codes.USER,
          enabled: editorItem ? editorItem.userCoordSysAvailable : false, extra: "set" },
        { name: "targetButton", text: qsTr("Target"), code: Codes.TARGETS,
          enabled: editorItem ? editorItem.controlTargetCoordSysAvailable : false },
        { name: "designButton", text: qsTr("Design"), code: Codes.DESIGN,
          enabled: loadedView ? loadedView.hasDesignCoordinates === true : false }
    ]

    Column {
        anchors { fill: parent; margins: styles.iconSpacing }
        spacing: styles.iconSpacing

        StyledText { text: qsTr("Active System"); font.bold: true }
        WhiteLine {}
        QQC.ButtonGroup { id: systemGroup; exclusive: true }
        Grid {
            columns: 2
            columnSpacing: styles.iconSpacing
            rowSpacing: styles.iconSpacing / 2
            verticalItemAlignment: Grid.AlignVCenter
            Repeater {
                model: root.systems.length * 2
                delegate: Loader {
                    readonly property var system: root.systems[Math.floor(index / 2)]
                    sourceComponent: index % 2 === 0 ? radioComponent
                                     : system.extra === "detect" ? detectComponent
                                     : system.extra === "set" ? setComponent : emptyComponent
                }
            }
        }
        StyledButton {
            objectName: "confirmSystemButton"
            text: qsTr("Confirm")
            onClicked: root.confirmed()
        }
    }

    Component {
        id: radioComponent
        StyledRadioButton {
            objectName: system.name
            itemTextSize: styles.fontSizeSmall
            text: system.text
            enabled: system.enabled
            checked: root.activeCoordSystem === system.code
            QQC.ButtonGroup.group: systemGroup
            onToggled: {
                if (checked)
                    root.choose(system.code);
                checked = Qt.binding(function() { return root.activeCoordSystem === system.code; });
            }
        }
    }
    Component {
        id: detectComponent
        StyledButton {
            objectName: "detectButton"
            text: qsTr("Detect")
            visible: !root.hasPrincipalPlanes
            enabled: !root.hasPrincipalPlanes
            onClicked: root.detect()
        }
    }
    Component {
        id: setComponent
        StyledButton {
            objectName: "setUserSystemButton"
            text: qsTr("Set...")
            onClicked: root.setUserSystem()
        }
    }
    Component {
        id: emptyComponent
        Item { width: 1; height: 1 }
    }
}
