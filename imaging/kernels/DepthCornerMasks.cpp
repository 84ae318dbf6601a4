/*
 * Blanks triangular corners of a depth image in place. zeroDepthCornerTriangles derives one side
 * length from the width and calls zeroTriangle for each selected corner, with steps that point
 * into the image. Triangles may overlap, since all of them only write 0.
 */
#include "imaging/kernels/DepthCornerMasks.h"

#include <algorithm>
#include <cmath>

namespace CVD {

namespace {

// Zeroes the pixels with dx + dy <= limit in the n x n block whose corner
// pixel is (cornerX, cornerY), stepping into the image by (stepX, stepY).
void zeroTriangle(SubImage<unsigned short>& image, int n, int limit, int cornerX, int cornerY, int stepX, int stepY)
{
    const int rows = std::min(n, image.size().y);
    const int columns = std::min(n, image.size().x);
    for (int dy = 0; dy < rows && dy <= limit; ++dy) {
        unsigned short* row = image.data() + static_cast<std::ptrdiff_t>(cornerY + stepY * dy) * image.stride();
        // Runs shorten by one per row once below the block's width: n = 3 clears 3, 3, 2 pixels
        // with limit 3, but 2, 1 with limit 1.
        const int count = std::min(columns, limit - dy + 1);
        for (int dx = 0; dx < count; ++dx)
            row[cornerX + stepX * dx] = 0;
    }
}

} // namespace

void zeroDepthCornerTriangles(SubImage<unsigned short>& image, float fraction, int corners)
{
    const int width = image.size().x;
    const int height = image.size().y;
    if (width <= 0 || height <= 0 || image.data() == nullptr)
        return;
    // NaN would pass through min and max and make the integer cast below undefined.
    const float f = std::isnan(fraction) ? 0.0f : std::min(std::max(fraction, 0.0f), 1.0f);
    const int n = static_cast<int>(f * static_cast<float>(width));
    if (n <= 0)
        return;
    if (corners & kCornerTopLeft)
        zeroTriangle(image, n, n, 0, 0, 1, 1);
    if (corners & kCornerTopRight)
        zeroTriangle(image, n, n - 1, width - 1, 0, -1, 1);
    if (corners & kCornerBottomRight)
        zeroTriangle(image, n, n - 2, width - 1, height - 1, -1, -1);
    if (corners & kCornerBottomLeft)
        zeroTriangle(image, n, n - 1, 0, height - 1, 1, -1);
}

} // namespace CVD
