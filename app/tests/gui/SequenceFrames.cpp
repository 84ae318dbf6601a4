/*
 * Matches a key frame to a sequence frame by the smallest sum of absolute brightness differences
 * over a 64 x 36 grid.
 */
#include "app/tests/gui/SequenceFrames.h"

#include <cstdlib>

#include "scene/Quince.h"

namespace programrun {

std::size_t sequenceFrameOf(const std::vector<CVD::Image<CVD::Rgb<unsigned char>>>& colours, const Quince& keyFrame)
{
    const CVD::Image<CVD::Rgb<unsigned char>>& own = keyFrame.mColor;
    const auto grey = [](const CVD::Rgb<unsigned char>& c) { return int(c.red) + int(c.green) + int(c.blue); };
    // Negative until a frame has been scored; an empty sequence returns 0, like a match with the
    // first frame.
    long bestDifference = -1;
    std::size_t best = 0;
    for (std::size_t f = 0; f < colours.size(); ++f) {
        long sum = 0;
        for (int gy = 0; gy < 36; ++gy) {
            for (int gx = 0; gx < 64; ++gx) {
                // Cell centres as fractions let image sizes differ: at width 640, columns run from
                // 5 to 635.
                const double nx = (gx + 0.5) / 64.0, ny = (gy + 0.5) / 36.0;
                const CVD::ImageRef a(int(nx * own.size().x), int(ny * own.size().y));
                const CVD::ImageRef b(int(nx * colours[f].size().x), int(ny * colours[f].size().y));
                sum += std::abs(grey(own[a]) - grey(colours[f][b]));
            }
        }
        if (bestDifference < 0 || sum < bestDifference) {
            bestDifference = sum;
            best = f;
        }
    }
    return best;
}

} // namespace programrun
