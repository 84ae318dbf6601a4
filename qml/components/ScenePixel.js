.pragma library

// A scene point through a view's scene-to-screen matrix: (x, y) in screen
// pixels and z the homogeneous depth, positive in front of the camera; z is
// -1 without a matrix or for a point on the camera plane.
function project(matrix, position) {
    if (!matrix || !position)
        return Qt.vector3d(0, 0, -1);
    var p = matrix.times(Qt.vector4d(position.x, position.y, position.z, 1));
    return p.w !== 0 ? Qt.vector3d(p.x / p.w, p.y / p.w, p.w) : Qt.vector3d(0, 0, -1);
}
