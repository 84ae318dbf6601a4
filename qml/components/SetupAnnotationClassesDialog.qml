import QtQuick 2.9
import QtQuick.Controls 2.3 as QQC
import "../styles"

// The user's annotation classes: page 1 lists the classes, page 2 edits the
// fields of one user-defined class. Field edits reach the class when page 2
// is confirmed and the class file when page 1 is confirmed afterwards.
QQC2Dialog {
    id: root

    // Page 1 marks invalid classes while this is set.
    property bool showRequiredField: false
    // The classes as the dialog found them, restored by "Cancel" where no class
    // file exists to read them again from.
    property string classesAsFound: ""

    readonly property var classList: mainData ? mainData.annotationClassListModel : null
    readonly property var fieldEditor: mainData ? mainData.annotationClassFieldsModel : null
    readonly property string classFilePath: mainData ? mainData.annotationClassFilePath : ""
    readonly property bool onFieldsPage: stack.depth > 1
    readonly property alias errorPopup: errorPopup
    readonly property alias replacePopup: replacePopup
    readonly property alias stack: stack

    title: onFieldsPage ? qsTr("Edit Annotation Class Fields ") + "(" + (fieldEditor ? fieldEditor.selectedClassName : "") + ")"
                        : qsTr("Annotation Class Settings")
    posButtonLabel: qsTr("OK")
    negButtonLabel: qsTr("Cancel")
    highlightButton: cButtonYes
    dismissOutside: false
    notClosableThruBackButton: true
    buttonsCloseAutomatically: false
    dialogWidth: 0.7 * parentWidth

    onPosButtonPressed: onFieldsPage ? confirmFields() : confirmClasses()
    onNegButtonPressed: onFieldsPage ? discardFields() : discardClasses()

    function show() {
        classesAsFound = classList ? classList.snapshot() : "";
        popup.open();
        if (typeof ga !== "undefined")
            ga.screen("Settings_SetupAnnotationClasses");
    }

    function showError(text) {
        errorPopup.contentText = text;
        errorPopup.show();
    }

    function editClass(classIndex) {
        fieldEditor.selectedClassIndex = classIndex;
        stack.push(fieldsPage, { "highlightProblemFields": false });
    }

    function confirmFields() {
        if (!fieldEditor.checkValidationOfFields()) {
            stack.currentItem.highlightProblemFields = true;
            showError(qsTr("Please fill out all the required fields."));
            return;
        }
        stack.currentItem.highlightProblemFields = false;
        fieldEditor.saveAnnotationClassFields();
        stack.pop();
    }

    function discardFields() {
        fieldEditor.discardAnnotationClassFields();
        stack.pop();
    }

    // The dialog stays open when the file cannot be written: closing would
    // let the user believe the classes were kept.
    function confirmClasses() {
        if (!classList.checkValidation()) {
            showRequiredField = true;
            showError(qsTr("Please fill out all the required fields."));
            return;
        }
        showRequiredField = false;
        // A class file that could not be read is replaced only when the
        // user agrees; it is kept beside as "<file>.bak".
        if (classList.isUnreadableClassFile(classFilePath)) {
            replacePopup.contentText = qsTr("The annotation class file \"%1\" could not be read. Replace it with these classes? The old file is kept as \"%1.bak\".").arg(classFilePath);
            replacePopup.show();
            return;
        }
        saveAndClose(false);
    }
    function saveAndClose(replaceUnreadable) {
        if (!classList.saveDataToFile(classFilePath, replaceUnreadable)) {
            showError(qsTr("The annotation classes could not be saved to \"%1\".").arg(classFilePath));
            return;
        }
        close();
    }

    // Throws away every change since the last save; without a class file
    // the list returns to what the dialog found.
    function discardClasses() {
        var restored = fileUtils.checkIfFileExists(classFilePath) ? classList.loadDataFromFile(classFilePath)
                                                                  : classList.restoreSnapshot(classesAsFound);
        if (!restored) {
            showError(qsTr("The annotation classes could not be read again from \"%1\".").arg(classFilePath));
            return;
        }
        showRequiredField = false;
        close();
    }

    Rectangle {
        width: root.customContentWidth
        height: 0.6 * (root.popupParent ? root.popupParent.height : 600) - styles.iconSpacing
        color: "transparent"
        border.color: styles.accentColor
        radius: 5
        QQC.StackView {
            id: stack
            anchors { fill: parent; margins: 5 }
            clip: true
            initialItem: classesPage
        }
    }

    Component {
        id: classesPage
        SetupAnnotationClassesView {
            showRequiredField: root.showRequiredField
            classList: root.classList
            onClassEditButtonClicked: root.editClass(classIndex)
            onError: root.showError(text)
        }
    }
    Component {
        id: fieldsPage
        AnnotationClassEditFieldsView {
            fieldEditor: root.fieldEditor
            onError: root.showError(text)
        }
    }

    QQC2Dialog {
        id: replacePopup
        objectName: "classReplacePopup"
        title: qsTr("Replace the class file?")
        posButtonLabel: qsTr("Replace")
        negButtonLabel: qsTr("Cancel")
        onPosButtonPressed: root.saveAndClose(true)
    }
    QQC2Dialog {
        id: errorPopup
        objectName: "classErrorPopup"
        title: qsTr("Error")
        posButtonLabel: qsTr("Okay")
    }
}
