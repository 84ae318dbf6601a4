import QtQuick 2.9
import QtTest 1.2
import "qrc:/layouts/View3DLayoutElements/DesignCompare.js" as DesignCompare

// The design-compare overlay's decisions: blend snapping, pick hints and the
// units question for design files.
TestCase {
    name: "DesignCompare"

    function test_blendSnaps_data() {
        return [
            { tag: "near scan", value: 0.03, expected: 0.0 },
            { tag: "near design", value: 0.97, expected: 1.0 },
            { tag: "near the mix", value: 0.45, expected: 0.5 },
            { tag: "lower mix edge kept", value: 0.44, expected: 0.44 },
            { tag: "upper mix edge kept", value: 0.56, expected: 0.56 },
            { tag: "ordinary", value: 0.35, expected: 0.35 }
        ];
    }
    function test_blendSnaps(data) {
        compare(DesignCompare.snappedBlend(data.value), data.expected);
    }

    function test_pickHints() {
        compare(DesignCompare.pickHint(2, 3),
                "The plane you picked in the Scan is not sufficiently orthogonal to other planes.",
                "both bad: the scan's text");
        compare(DesignCompare.pickHint(1, 4),
                "The plane you picked in the Design is not sufficiently orthogonal to the cylinder.");
        compare(DesignCompare.pickHint(1, 1), "");
        compare(DesignCompare.pickHint(0, 3),
                "The cylinder you picked in the Design is not sufficiently orthogonal to the other cylinder.");
    }

    function test_everyStepTheUserActsInSaysWhatToDoNext() {
        compare(DesignCompare.stepHint(0), "", "no workflow, no hint");
        for (var step = DesignCompare.STEP_INSPECT; step <= DesignCompare.STEP_DONE; ++step) {
            if (step === 6)
                continue; // the alignment method dialog asks itself
            verify(DesignCompare.stepHint(step) !== "", "step " + step);
        }
        verify(DesignCompare.stepHint(8).indexOf("Pick 2") === 0, DesignCompare.stepHint(8));
    }

    function test_designFileUnits() {
        var asked = [];
        function noUnits(path) { asked.push(path); return 0; }
        function withUnits(path) { return 1; }
        var action = DesignCompare.designFileAction("/Designs/Room.OBJ", noUnits);
        verify(action.askUnits, "an OBJ without units asks for them");
        compare(action.path, "/Designs/Room.OBJ", "the file is read where it lies, as spelled");
        compare(asked, ["/Designs/Room.OBJ"]);
        verify(!DesignCompare.designFileAction("/Designs/Room.OBJ", withUnits).askUnits);
        var other = DesignCompare.designFileAction("/Designs/Plant.agz", noUnits);
        verify(!other.askUnits);
        compare(other.path, "/Designs/Plant.agz", "other files keep their spelling");
    }
}
