.pragma library

// A scene point through a view's scene-to-screen matrix: (x, y) in screen
// pixels and z the point's depth in the camera, positive in front of it; z is
// -1 without a matrix or for a point on the camera plane. The depth is the
// matrix's third row, not w: in the orthographic view w stays positive behind
// the camera.
function project(matrix, position) {
    if (!matrix || !position)
        return Qt.vector3d(0, 0, -1);
    var p = matrix.times(Qt.vector4d(position.x, position.y, position.z, 1));
    return p.w !== 0 ? Qt.vector3d(p.x / p.w, p.y / p.w, p.z) : Qt.vector3d(0, 0, -1);
}
