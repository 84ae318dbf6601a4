import QtQuick 2.15
import QtTest 1.2
import "qrc:/components"

// The quadrilateral drawn on a black ground and read back: its fill inside,
// nothing outside, and smoothed edges and borders.
TestCase {
    id: testCase
    name: "Quadrilateral"
    when: windowShown
    width: 100
    height: 100
    visible: true

    Rectangle {
        id: ground
        width: 100
        height: 100
        color: "black"
    }

    Component {
        id: quadComponent
        Quadrilateral {
            fillColor: "#ff00ff00"
            borderColor: "#ffff0000"
        }
    }

    // A square from (10.5, 10.5) to (50, 50): the left column of pixels is
    // cut through its centre, so half of it is covered.
    function square(clockwise, border) {
        var a = Qt.point(10.5, 10.5), b = Qt.point(50, 10.5), c = Qt.point(50, 50), d = Qt.point(10.5, 50);
        var corners = clockwise ? { pointA: a, pointB: b, pointC: c, pointD: d }
                                : { pointA: d, pointB: c, pointC: b, pointD: a };
        corners.borderWidth = border;
        return createTemporaryObject(quadComponent, ground, corners);
    }

    function near(actual, expected, tolerance, what) {
        verify(Math.abs(actual - expected) <= tolerance, what + ": " + actual + " is not near " + expected);
    }

    function test_fillInsideNothingOutsideHalfOnTheEdge_data() {
        return [ { tag: "clockwise", clockwise: true }, { tag: "counter-clockwise", clockwise: false } ];
    }

    function test_fillInsideNothingOutsideHalfOnTheEdge(data) {
        var quad = square(data.clockwise, 0);
        compare(quad.minPoint, Qt.point(10, 10));
        compare(quad.width, 41);
        waitForRendering(ground);
        var image = grabImage(ground);
        near(image.green(30, 30), 255, 2, "inside");
        near(image.red(30, 30), 0, 2, "inside, no border colour");
        near(image.green(5, 30), 0, 2, "left of it");
        near(image.green(70, 70), 0, 2, "beyond its far corner");
        near(image.green(10, 30), 128, 12, "the half-covered edge column");
    }

    function test_borderRunsIntoTheFill() {
        square(true, 4);
        waitForRendering(ground);
        var image = grabImage(ground);
        near(image.red(12, 30), 255, 2, "within the border");
        near(image.green(12, 30), 0, 2, "within the border");
        near(image.red(14, 30), 128, 12, "border and fill blended");
        near(image.green(14, 30), 128, 12, "border and fill blended");
        near(image.green(30, 30), 255, 2, "inside the border");
        near(image.red(30, 30), 0, 2, "inside the border");
    }
}
