import QtQuick 2.15

// A filled quadrilateral with an optional border, drawn per fragment so its
// edges are smoothed at any angle (AprilTag outlines over key-frame images).
// The corners are in the parent's pixels; the item covers their bounding
// box. Either winding of the corners draws the same shape.
ShaderEffect {
    id: quad

    property point pointA: Qt.point(0, 0)
    property point pointB: Qt.point(0, 0)
    property point pointC: Qt.point(0, 0)
    property point pointD: Qt.point(0, 0)
    property color fillColor: "#88FF0000"
    property color borderColor: "#880000FF"
    property real borderWidth: 0

    readonly property point minPoint: Qt.point(Math.floor(Math.min(pointA.x, pointB.x, pointC.x, pointD.x)),
                                               Math.floor(Math.min(pointA.y, pointB.y, pointC.y, pointD.y)))
    readonly property point maxPoint: Qt.point(Math.ceil(Math.max(pointA.x, pointB.x, pointC.x, pointD.x)),
                                               Math.ceil(Math.max(pointA.y, pointB.y, pointC.y, pointD.y)))

    x: minPoint.x
    y: minPoint.y
    width: maxPoint.x - minPoint.x + 1
    height: maxPoint.y - minPoint.y + 1

    // The corners in the item's own pixels, as the shader reads them.
    readonly property point cornerA: Qt.point(pointA.x - minPoint.x, pointA.y - minPoint.y)
    readonly property point cornerB: Qt.point(pointB.x - minPoint.x, pointB.y - minPoint.y)
    readonly property point cornerC: Qt.point(pointC.x - minPoint.x, pointC.y - minPoint.y)
    readonly property point cornerD: Qt.point(pointD.x - minPoint.x, pointD.y - minPoint.y)
    readonly property size itemSize: Qt.size(width, height)
    // +1 when the corners run clockwise on screen, -1 otherwise: the sign
    // that makes the edge distances positive inside.
    readonly property real winding: {
        var area = (pointB.x - pointA.x) * (pointC.y - pointA.y) - (pointC.x - pointA.x) * (pointB.y - pointA.y)
                 + (pointC.x - pointA.x) * (pointD.y - pointA.y) - (pointD.x - pointA.x) * (pointC.y - pointA.y);
        return area < 0 ? -1.0 : 1.0;
    }

    fragmentShader: "
        varying highp vec2 qt_TexCoord0;
        uniform lowp float qt_Opacity;
        uniform highp vec2 cornerA;
        uniform highp vec2 cornerB;
        uniform highp vec2 cornerC;
        uniform highp vec2 cornerD;
        uniform highp vec2 itemSize;
        uniform highp float winding;
        uniform highp float borderWidth;
        uniform lowp vec4 fillColor;
        uniform lowp vec4 borderColor;

        // Signed distance of p to the edge s->e, positive on the inner side.
        highp float edgeDistance(highp vec2 p, highp vec2 s, highp vec2 e) {
            highp vec2 dir = e - s;
            highp float len = length(dir);
            if (len <= 0.0)
                return 1.0e6; // a collapsed edge bounds nothing
            return winding * (dir.x * (p.y - s.y) - dir.y * (p.x - s.x)) / len;
        }

        void main() {
            highp vec2 p = qt_TexCoord0 * itemSize;
            highp float d = min(min(edgeDistance(p, cornerA, cornerB), edgeDistance(p, cornerB, cornerC)),
                                min(edgeDistance(p, cornerC, cornerD), edgeDistance(p, cornerD, cornerA)));
            lowp vec4 color = vec4(0.0);
            if (d >= -0.5) {
                if (borderWidth <= 0.0) {
                    color = d < 0.5 ? fillColor * (0.5 + d) : fillColor;
                } else if (d < 0.5) {
                    color = borderColor * (0.5 + d);
                } else if (d < borderWidth - 0.5) {
                    color = borderColor;
                } else if (d < borderWidth + 0.5) {
                    color = mix(borderColor, fillColor, d - (borderWidth - 0.5));
                } else {
                    color = fillColor;
                }
            }
            gl_FragColor = color * qt_Opacity;
        }"
}
