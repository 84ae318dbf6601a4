#pragma once

#include "imaging/SubImage.h"

namespace CVD {

// Corner bits of zeroDepthCornerTriangles.
enum DepthCorner : int {
    kCornerTopLeft = 8,
    kCornerTopRight = 4,
    kCornerBottomRight = 2,
    kCornerBottomLeft = 1,
};

// Writes 0 (no depth) into a triangle at each selected corner. The side n =
// trunc(clamp(fraction, 0, 1) x width) serves as width and height; in the
// n x n block of a corner a pixel is zeroed when its column distance dx from
// the corner's vertical edge plus its row distance dy from the horizontal edge
// is at most t: n at the top left, n - 1 at the top right and bottom left,
// n - 2 at the bottom right. A block taller than the image stops at its rows.
void zeroDepthCornerTriangles(SubImage<unsigned short>& image, float fraction, int corners);

} // namespace CVD
