import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/components/dialogs"
import "qrc:/styles"

// The running-programs gate before a scan on a machine that counts as busy:
// outside Windows the warning with its list of programs never shows and the
// pending action goes ahead at once.
TestCase {
    id: testCase
    name: "ProcessGate"
    when: windowShown
    width: 800
    height: 600

    property QtObject mainData: QtObject {
        property QtObject winProcessModel: ListModel {
            ListElement { processName: "Xorg"; cpu: "35.0%"; ram: "900.0 MB"; icon: "" }
            function isSystemBusy() { return true; }
            function updateProcessData() {}
            function terminateProcess(index) {}
            property int numberOfProcesses: count
        }
        property QtObject globalSettings: QtObject { property bool showWinProcessWarning: true }
    }
    Styles { id: styles }
    DialogHandlerMain { id: handler }

    function test_aBusyMachineStillGoesAheadWithoutTheProcessList() {
        var answers = [];
        handler.callbackOnCompletedDialog = function(goAhead) { answers.push(goAhead); };
        handler.showWinProcessManagerDialog();
        compare(answers, [true]);
        compare(handler.isShowingDialog, false);
    }
}
