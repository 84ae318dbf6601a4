import QtQuick 2.9
import QtTest 1.2
import Halvane 1.0
import "qrc:/components"
import "qrc:/styles"

// The annotation class dialog over the real class models.
TestCase {
    id: testCase
    name: "AnnotationClasses"
    when: windowShown
    width: 1200
    height: 900
    visible: true

    Styles { id: styles }
    ScaleInvariantStyleSizes { id: sizes }

    AnnotationClassListModel { id: classList }
    AnnotationClassFieldsModel { id: fieldEditor; annotationClassListModel: classList }
    property var mainData: QtObject {
        property var annotationClassListModel: classList
        property var annotationClassFieldsModel: fieldEditor
        property string annotationClassFilePath: ""
    }
    property string pristineClasses: ""
    readonly property string unwritablePath: "/nonexistent-orbex-folder/AnnotationClassSettings.json"

    Component {
        id: dialogComponent
        SetupAnnotationClassesDialog {}
    }

    function initTestCase() {
        pristineClasses = classList.snapshot();
    }

    function init() {
        verify(classList.restoreSnapshot(pristineClasses));
        compare(classList.count, 4);
    }

    function openDialog(path) {
        mainData.annotationClassFilePath = path;
        var dialog = createTemporaryObject(dialogComponent, testCase);
        dialog.show();
        tryVerify(function() { return dialog.popup.opened; });
        return dialog;
    }

    function row(dialog, index) {
        var list = dialog.stack.currentItem.list;
        list.positionViewAtIndex(index, 0);
        return list.itemAtIndex(index);
    }

    function expectError(dialog, text) {
        tryVerify(function() { return dialog.errorPopup.popup.opened; });
        compare(dialog.errorPopup.title, "Error");
        compare(dialog.errorPopup.contentText, text);
        dialog.errorPopup.clickPosButton();
        tryVerify(function() { return !dialog.errorPopup.popup.visible; });
    }

    // A name no other test uses, so that every run starts without a file.
    function freshPath(tag) {
        return fileList.getDataDir() + "/ClassDialog-" + tag + "-" + Date.now() + ".json";
    }

    function test_thirtyClassesRefuseAnotherCopy() {
        var dialog = openDialog(freshPath("limit"));
        while (classList.count < 30)
            row(dialog, 0).duplicate();
        compare(classList.count, 30);
        row(dialog, 3).duplicate();
        expectError(dialog, "You've reached the maximum number of classes.");
        compare(classList.count, 30);
    }

    function test_builtInClassesAreMarkedAndOfferNoEditing() {
        var dialog = openDialog(freshPath("builtin"));
        var first = row(dialog, 0);
        compare(first.nameBox.text, classList.get(0).name + " (built-in)");
        verify(first.nameBox.readOnly);
        first.duplicate();
        var copy = row(dialog, 1);
        verify(!copy.nameBox.readOnly);
        compare(copy.nameBox.text, classList.get(1).name);
    }

    function test_anEmptyClassNameIsMarkedAndNothingIsWritten() {
        var path = freshPath("empty");
        var dialog = openDialog(path);
        row(dialog, 0).duplicate();
        classList.setClassName(1, "");
        dialog.clickPosButton();
        expectError(dialog, "Please fill out all the required fields.");
        verify(dialog.showRequiredField);
        compare(row(dialog, 1).color, styles.problemColor);
        verify(!fileUtils.checkIfFileExists(path));
        verify(dialog.popup.opened);

        classList.setClassName(1, "Valve");
        dialog.clickPosButton();
        tryVerify(function() { return !dialog.popup.visible; });
        verify(!dialog.showRequiredField);
        verify(fileUtils.checkIfFileExists(path));
    }

    // A class file that cannot be written is told, and the dialog keeps the
    // user's classes in front of them.
    function test_aFailedSaveShowsAnErrorAndKeepsTheDialogOpen() {
        var dialog = openDialog(unwritablePath);
        row(dialog, 0).duplicate();
        dialog.clickPosButton();
        tryVerify(function() { return dialog.errorPopup.popup.opened; });
        compare(dialog.errorPopup.title, "Error");
        verify(dialog.errorPopup.contentText.indexOf(unwritablePath) >= 0);
        verify(dialog.popup.opened);
        compare(classList.count, 5);
    }

    // Without a class file there is nothing to read again: the list returns
    // to what the dialog found, not to what the user did since.
    function test_cancelWithoutAClassFileRestoresTheListAsFound() {
        var found = Array.prototype.slice.call(classList.classNameList);
        var dialog = openDialog(freshPath("cancel"));
        row(dialog, 0).duplicate();
        row(dialog, 2).duplicate();
        classList.deleteClass(1);
        classList.setClassName(2, "Renamed");
        compare(classList.count, 5);
        dialog.clickNegButton();
        tryVerify(function() { return !dialog.popup.visible; });
        compare(classList.classNameList, found);
    }

    function test_cancelWithAClassFileReadsItAgain() {
        var path = freshPath("reload");
        var dialog = openDialog(path);
        row(dialog, 0).duplicate();
        dialog.clickPosButton();
        tryVerify(function() { return !dialog.popup.visible; });
        dialog = openDialog(path);
        row(dialog, 0).duplicate();
        row(dialog, 0).duplicate();
        compare(classList.count, 7);
        dialog.clickNegButton();
        tryVerify(function() { return !dialog.popup.visible; });
        compare(classList.count, 5);
    }

    function test_fieldsPageMarksEmptyNamesAndCancelKeepsTheClass() {
        var dialog = openDialog(freshPath("fields"));
        row(dialog, 0).duplicate();
        row(dialog, 1).edit();
        tryCompare(dialog.stack, "depth", 2);
        verify(dialog.title.indexOf("Edit Annotation Class Fields (") === 0);
        var fieldsBefore = fieldEditor.count;
        fieldEditor.insertField(0);
        fieldEditor.setFieldName(1, "");
        dialog.clickPosButton();
        expectError(dialog, "Please fill out all the required fields.");
        verify(dialog.stack.currentItem.highlightProblemFields);
        compare(dialog.stack.depth, 2);
        dialog.clickNegButton();
        tryCompare(dialog.stack, "depth", 1);
        fieldEditor.selectedClassIndex = 1;
        compare(fieldEditor.count, fieldsBefore);
    }

    function test_tenFieldsRefuseAnother() {
        var dialog = openDialog(freshPath("fieldLimit"));
        row(dialog, 0).duplicate();
        row(dialog, 1).edit();
        tryCompare(dialog.stack, "depth", 2);
        while (fieldEditor.count < fieldEditor.getFieldLimitCount())
            fieldEditor.insertField(fieldEditor.count - 1);
        var page = dialog.stack.currentItem;
        page.list.itemAtIndex(0).insert();
        expectError(dialog, "You've reached the maximum number of fields.");
        compare(fieldEditor.count, 10);
    }

    // A plane class's Plane field has no name and takes no neighbour.
    function test_aPlaneFieldHasNoNameBoxAndNoInsert() {
        var dialog = openDialog(freshPath("plane"));
        row(dialog, 1).duplicate();
        row(dialog, 2).edit();
        tryCompare(dialog.stack, "depth", 2);
        var list = dialog.stack.currentItem.list;
        var planeRow = -1;
        for (var i = 0; i < fieldEditor.count; ++i) {
            if (fieldEditor.get(i).type === AnnotationFieldType.Plane)
                planeRow = i;
        }
        verify(planeRow >= 0);
        list.positionViewAtIndex(planeRow, 0);
        var item = list.itemAtIndex(planeRow);
        verify(item.primitive);
        verify(!findChild(item, "fieldNameBox").visible);
        verify(!findChild(item, "insertButton").active);
    }
}
