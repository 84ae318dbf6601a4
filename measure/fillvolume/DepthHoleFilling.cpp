/*
 * Fills the key-valued pixels of an image in two passes. fillHolesByPyramid copies the source into
 * the target and has a working copy halved level by level, while a weight image carries how many
 * valid source pixels stand behind each coarse value. On the way back each level is doubled into a
 * scratch image, optionally smoothed, and written into the key pixels of the next finer level.
 * This must run from coarse to fine, since a level has to be filled before it feeds the next one.
 * Pixels that are not the key keep their values.
 */
#include "measure/fillvolume/DepthHoleFilling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/BoxFilter.h"

namespace fillvolume {

namespace {

// Counts the source as level 0, so at most nine coarse levels are built; a pixel of the ninth
// covers 512 x 512 source pixels.
constexpr int kMaxLevels = 10;

// Copies the top-left `size` pixels of `from` into `to`.
template <typename T>
void copyPixels(const CVD::SubImage<T>& from, CVD::SubImage<T>& to, CVD::ImageRef size)
{
    for (int y = 0; y < size.y; ++y)
        std::copy(from.data() + y * from.stride(), from.data() + y * from.stride() + size.x, to.data() + y * to.stride());
}

// Level 0 is the source itself; level i has the size (W >> i, H >> i), up to
// the last level that still has pixels.
std::vector<CVD::Image<unsigned short>> buildValidWeightedPyramid(const CVD::SubImage<unsigned short>& source, int key)
{
    // The source is not stored: levels[0] is level 1. A 5 x 5 source gives 2 x 2 and 1 x 1, then
    // stops because 5 >> 3 is 0.
    std::vector<CVD::Image<unsigned short>> levels;
    CVD::Image<unsigned short> working(source.size());
    copyPixels<unsigned short>(source, working, source.size());
    CVD::Image<unsigned int> weights(source.size(), 1u);
    for (int level = 1; level < kMaxLevels; ++level) {
        const CVD::ImageRef size(source.size().x >> level, source.size().y >> level);
        if (size.x == 0 || size.y == 0)
            break;
        // The views shrink with the level, so values left over from finer levels outside this
        // corner are not averaged in again.
        const CVD::ImageRef previous(source.size().x >> (level - 1), source.size().y >> (level - 1));
        CVD::SubImage<unsigned short> view = working.sub_image(CVD::ImageRef(0, 0), previous);
        CVD::SubImage<unsigned int> weightView = weights.sub_image(CVD::ImageRef(0, 0), previous);
        halfSampleValidWeighted(view, key, weightView);
        CVD::Image<unsigned short> copy(size);
        copyPixels<unsigned short>(working, copy, size);
        levels.push_back(copy);
    }
    return levels;
}

} // namespace

void halfSampleValidWeighted(CVD::SubImage<unsigned short>& image, int key, CVD::SubImage<unsigned int>& weights)
{
    const int rows = std::min(image.size().y, weights.size().y) / 2;
    const int columns = std::min(image.size().x, weights.size().x) / 2;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // Working in place is possible because pixel (j, i) is read by block (j / 2, i / 2),
            // which is handled no later than the block that overwrites it.
            double sum = 0.0;
            double weight = 0.0;
            for (int di = 0; di < 2; ++di)
                for (int dj = 0; dj < 2; ++dj) {
                    const unsigned short value = image[CVD::ImageRef(2 * j + dj, 2 * i + di)];
                    if (value == key)
                        continue;
                    const double w = weights[CVD::ImageRef(2 * j + dj, 2 * i + di)];
                    sum += value * w;
                    weight += w;
                }
            const bool valid = weight > 0.0;
            // For values 100 with weight 1 and 103 with weight 2 beside two key pixels, the mean
            // is 306 / 3 = 102 and the new weight is 3.
            image[CVD::ImageRef(j, i)] = valid ? static_cast<unsigned short>(std::lround(sum / weight)) : static_cast<unsigned short>(key);
            weights[CVD::ImageRef(j, i)] = valid ? static_cast<unsigned int>(std::lround(weight)) : 0u;
        }
}

bool upsampleNearestToDouble(const CVD::BasicImage<unsigned short>& coarse, CVD::SubImage<double>& fine)
{
    // A coarse width of 2 and a fine width of 5 give four doubled columns; column 4 then repeats
    // column 3.
    const int columns = std::min(fine.size().x, 2 * coarse.size().x);
    const int rows = std::min(fine.size().y, 2 * coarse.size().y);
    const int evenColumns = columns & ~1;
    const int evenRows = rows & ~1;
    for (int r = 0; r < evenRows; ++r)
        for (int c = 0; c < evenColumns; ++c)
            fine[CVD::ImageRef(c, r)] = coarse[CVD::ImageRef(c / 2, r / 2)];
    // Odd sizes and sizes past twice the coarse image repeat their neighbour.
    for (int c = evenColumns; c < fine.size().x; ++c)
        for (int r = 0; r < evenRows; ++r)
            fine[CVD::ImageRef(c, r)] = fine[CVD::ImageRef(std::max(0, evenColumns - 1), r)];
    // Runs after the column pass and over the full width, so the bottom right corner copies a
    // pixel that is already set.
    for (int r = evenRows; r < fine.size().y; ++r)
        for (int c = 0; c < fine.size().x; ++c)
            fine[CVD::ImageRef(c, r)] = fine[CVD::ImageRef(c, std::max(0, evenRows - 1))];
    return true;
}

int replaceKeyPixels(CVD::SubImage<unsigned short>& image, int key, const CVD::SubImage<double>& values)
{
    int replaced = 0;
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            if (image[CVD::ImageRef(x, y)] == key) {
                // 719.9 becomes 719. Where the coarse level had a hole too, the new value can be
                // the key again, and it still counts as replaced.
                image[CVD::ImageRef(x, y)] = static_cast<unsigned short>(std::trunc(values[CVD::ImageRef(x, y)]));
                ++replaced;
            }
    return replaced;
}

void fillHolesByPyramid(const CVD::SubImage<unsigned short>& source, int key, CVD::Image<unsigned short>& target,
                        bool smooth)
{
    if (target.data() != source.data())
        copyPixels<unsigned short>(source, target, source.size());
    if (source.size().x < 2 || source.size().y < 2)
        return;
    const std::vector<CVD::Image<unsigned short>> levels = buildValidWeightedPyramid(source, key);
    CVD::Image<double> scratch(source.size());
    // levels[i] is pyramid level i + 1; the finest target is the image itself.
    for (int c = static_cast<int>(levels.size()); c >= 1; --c) {
        // With two levels, c = 2 fills levels[0] from levels[1], then c = 1 fills the target from
        // levels[0]. This relies on fineImage sharing its pixels with the image it is taken from;
        // otherwise the filled values would be lost after each round.
        CVD::Image<unsigned short> fineImage = c - 1 == 0 ? target : levels[static_cast<std::size_t>(c - 2)];
        CVD::SubImage<double> fine = scratch.sub_image(CVD::ImageRef(0, 0), fineImage.size());
        upsampleNearestToDouble(levels[static_cast<std::size_t>(c - 1)], fine);
        if (smooth)
            CVD::boxFilter<double>(fine, 3, true, true, nullptr);
        CVD::SubImage<unsigned short> fineView = fineImage;
        replaceKeyPixels(fineView, key, fine);
    }
}

} // namespace fillvolume
