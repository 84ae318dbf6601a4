#include "tracking/align/UsedResiduals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "imaging/ImageRows.h"
#include "imaging/Stripes.h"
#include "tracking/align/BandRunner.h"
#include "tracking/align/TileBrightness.h"

namespace rgbdAlign {

namespace {

constexpr int kMaxUsedResidualBands = 8;
// The root mean square of no pixel at all, as the residual kernels give it.
constexpr float kNoUsedPixelRms = 100000000.0f;

struct SquareSums {
    std::int64_t squares = 0;
    int skipped = 0;
};

struct BandSums {
    SquareSums photometric, geometric;
};

// The squares of one row's used residuals; their gradients are halved.
void addRowSquares(const TooN::Vector<2, unsigned char>* masks, const short* residuals,
                   TooN::Vector<2, short>* gradients, int width, unsigned char rejectKey, short invalidResidual,
                   SquareSums& sums)
{
    for (int x = 0; x < width; ++x) {
        if (masks[x][1] == rejectKey || residuals[x] == invalidResidual) {
            ++sums.skipped;
            continue;
        }
        sums.squares += static_cast<std::int64_t>(residuals[x]) * residuals[x];
        gradients[x][0] = static_cast<short>(gradients[x][0] >> 1);
        gradients[x][1] = static_cast<short>(gradients[x][1] >> 1);
    }
}

void finishBand(UsedResidualImages& images, const TileMeans* tiles, unsigned char rejectKey, short invalidResidual,
                int firstRow, int rows, BandSums& sums)
{
    const int width = images.masks.size().x;
    const bool photometricOn = images.photometric.data() != nullptr;
    for (int y = firstRow; y < firstRow + rows; ++y) {
        const TooN::Vector<2, unsigned char>* masks = CVD::rowOf(images.masks, y);
        if (photometricOn) {
            short* photometric = CVD::rowOf(images.photometric, y);
            if (tiles != nullptr)
                tiles->subtractFromRow(y, invalidResidual, photometric, width);
            addRowSquares(masks, photometric, CVD::rowOf(images.intensityGradient, y), width, rejectKey,
                          invalidResidual, sums.photometric);
        }
        addRowSquares(masks, CVD::rowOf(images.geometric, y), CVD::rowOf(images.depthGradient, y), width, rejectKey,
                      invalidResidual, sums.geometric);
    }
}

ResidualRms rmsOf(const SquareSums& sums, CVD::ImageRef size)
{
    const std::int64_t valid = static_cast<std::int64_t>(size.x) * size.y - sums.skipped;
    ResidualRms out;
    out.skipped = sums.skipped;
    out.rms = valid <= 0 ? kNoUsedPixelRms : std::sqrt(static_cast<float>(sums.squares) / static_cast<float>(valid));
    return out;
}

} // namespace

void finishUsedResiduals(UsedResidualImages& images, const TileMeans* tiles, unsigned char rejectKey,
                         short invalidResidual, ResidualRms& photometric, ResidualRms& geometric, int parts,
                         ThreadPool* pool, int threadLimit)
{
    const CVD::ImageRef size = images.masks.size();
    const int n = pool == nullptr ? 1 : std::clamp(std::min(parts, size.y), 1, kMaxUsedResidualBands);
    std::array<BandSums, kMaxUsedResidualBands> bands{};
    if (n == 1) {
        finishBand(images, tiles, rejectKey, invalidResidual, 0, size.y, bands[0]);
    } else {
        const CVD::StripePlan plan(size, static_cast<std::uint8_t>(n));
        const std::function<void(int)> band = [&](int k) {
            finishBand(images, tiles, rejectKey, invalidResidual, plan.firstRowOfStripe(k), plan.rowsOfStripe(k),
                       bands[static_cast<std::size_t>(k)]);
        };
        detail::runBands(*pool, n, band, threadLimit);
    }
    SquareSums photometricSums, geometricSums;
    for (int k = 0; k < n; ++k) {
        photometricSums.squares += bands[static_cast<std::size_t>(k)].photometric.squares;
        photometricSums.skipped += bands[static_cast<std::size_t>(k)].photometric.skipped;
        geometricSums.squares += bands[static_cast<std::size_t>(k)].geometric.squares;
        geometricSums.skipped += bands[static_cast<std::size_t>(k)].geometric.skipped;
    }
    photometric = rmsOf(photometricSums, size);
    geometric = rmsOf(geometricSums, size);
}

} // namespace rgbdAlign
