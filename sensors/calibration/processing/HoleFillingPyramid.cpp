/*
 * Fills keyed pixels of an int image from averages over ever larger blocks.
 * buildIntPyramidWeighted goes down in resolution, calling halfSampleIntWeighted on a working copy
 * and a weight image that shrink together. fillHolesFromPyramid then walks back up: each level is
 * enlarged into a double scratch image, smoothed if asked, and used by replaceKeyedPixels to fill
 * the level below it. That order matters, because a level must have its own holes filled before it
 * can fill the next.
 */
#include "sensors/calibration/processing/HoleFillingPyramid.h"

#include <algorithm>
#include <cmath>

#include "imaging/BoxFilter.h"

namespace calibration_ops {

// Working in place relies on the row by row order: output (x, y) lies at or before its block at
// (2x, 2y), so it overwrites only values that have already been read. An odd last row or column
// belongs to no block and is dropped, so 5 columns give 2.
void halfSampleIntWeighted(CVD::SubImage<int>& values, int key, CVD::SubImage<unsigned int>& weights)
{
    const int rows = std::min(values.size().y, weights.size().y) / 2;
    const int columns = std::min(values.size().x, weights.size().x) / 2;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            double weightedSum = 0.0, weightSum = 0.0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const CVD::ImageRef p(2 * x + dx, 2 * y + dy);
                    if (values[p] == key)
                        continue;
                    // Values 10 and 20 with weights 4 and 1 beside two keyed pixels give 60 / 5 =
                    // 12 with weight 5. The weights make the result a mean over the measurements
                    // below it, not over blocks that are filled to different degrees.
                    weightedSum += static_cast<double>(values[p]) * weights[p];
                    weightSum += weights[p];
                }
            }
            const CVD::ImageRef out(x, y);
            // Catches the block without a valid value before the division, which would be 0 / 0.
            if (weightSum == 0.0) {
                values[out] = key;
                weights[out] = 0;
            } else {
                values[out] = static_cast<int>(std::round(weightedSum / weightSum));
                weights[out] = static_cast<unsigned int>(std::round(weightSum));
            }
        }
    }
}

void buildIntPyramidWeighted(const CVD::SubImage<int>& image, int firstLevel, int key,
                             SimpleImagePyramid<int>& pyramid)
{
    const CVD::ImageRef size = image.size();
    // The allocation takes the size of level 0, so the image's size is shifted up to make level
    // firstLevel come out at exactly that size.
    pyramid.allocate(CVD::ImageRef(size.x << firstLevel, size.y << firstLevel), firstLevel);
    // Each pixel starts with weight 1, so a later weight is the number of valid pixels under a
    // block and cannot exceed the image's pixel count.
    CVD::Image<unsigned int> weights(size, 1u);
    // Half-sampling destroys its input, so it runs on this copy; the caller's image and the
    // finished levels stay intact.
    CVD::Image<int> working(size);
    CVD::SubImage<int>& first = pyramid.getImageAtLevel(firstLevel);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            working[CVD::ImageRef(x, y)] = image[CVD::ImageRef(x, y)];
            first[CVD::ImageRef(x, y)] = image[CVD::ImageRef(x, y)];
        }
    }
    for (int level = firstLevel + 1; pyramid.hasLevel(level); ++level) {
        const CVD::ImageRef above = pyramid.getImageAtLevel(level - 1).size();
        // Only the top-left part, as large as the level above, still holds current values.
        // Anything outside it is left over from finer levels and must not be averaged again.
        CVD::SubImage<int> values = working.sub_image(CVD::ImageRef(0, 0), above);
        CVD::SubImage<unsigned int> weightView = weights.sub_image(CVD::ImageRef(0, 0), above);
        halfSampleIntWeighted(values, key, weightView);
        CVD::SubImage<int>& target = pyramid.getImageAtLevel(level);
        for (int y = 0; y < target.size().y; ++y)
            for (int x = 0; x < target.size().x; ++x)
                target[CVD::ImageRef(x, y)] = working[CVD::ImageRef(x, y)];
    }
}

bool upsampleNearest2x(const CVD::SubImage<int>& source, CVD::SubImage<double>& destination, int levelShift)
{
    const CVD::ImageRef s = source.size();
    const CVD::ImageRef d = destination.size();
    // The area that source pixels can cover. A source 3 wide and a destination 5 wide give 5,
    // whose last column is copied from the one before; a source 2 wide gives 4, and the fifth
    // column is added further down.
    const int cw = std::min({d.x, 2 * s.x, 2 * (s.x >> levelShift)});
    const int ch = std::min({d.y, 2 * s.y, 2 * (s.y >> levelShift)});
    const int evenWidth = cw - cw % 2, evenHeight = ch - ch % 2;
    for (int y = 0; y < evenHeight; ++y)
        for (int x = 0; x < evenWidth; ++x)
            destination[CVD::ImageRef(x, y)] = source[CVD::ImageRef(x >> 1, y >> 1)];
    if (cw % 2 == 1 && cw >= 2)
        for (int y = 0; y < ch; ++y)
            destination[CVD::ImageRef(cw - 1, y)] = destination[CVD::ImageRef(cw - 2, y)];
    // Runs over the full width after the column step, so the bottom right corner also gets a
    // finished value.
    if (ch % 2 == 1 && ch >= 2)
        for (int x = 0; x < cw; ++x)
            destination[CVD::ImageRef(x, ch - 1)] = destination[CVD::ImageRef(x, ch - 2)];
    // Nothing was written, so there is no last column or row to repeat, and the indices below
    // would be negative.
    if (cw < 1 || ch < 1)
        return true;
    if (d.x > cw)
        for (int y = 0; y < ch; ++y)
            destination[CVD::ImageRef(cw, y)] = destination[CVD::ImageRef(cw - 1, y)];
    // One extra row or column is enough between neighbouring levels, since halving drops at most
    // one. Destination pixels further out keep their old content.
    if (d.y > ch)
        for (int x = 0; x < cw; ++x)
            destination[CVD::ImageRef(x, ch)] = destination[CVD::ImageRef(x, ch - 1)];
    if (d.x > cw && d.y > ch)
        destination[CVD::ImageRef(cw, ch)] = destination[CVD::ImageRef(cw - 1, ch - 1)];
    return true;
}

// A source pixel that itself holds the key leaves the hole open but is still counted. A source of
// 7.8 gives 7 and one of -7.8 gives -7.
int replaceKeyedPixels(int key, CVD::SubImage<int>& target, const CVD::SubImage<double>& source)
{
    int replaced = 0;
    for (int y = 0; y < target.size().y; ++y) {
        for (int x = 0; x < target.size().x; ++x) {
            int& pixel = target[CVD::ImageRef(x, y)];
            if (pixel != key)
                continue;
            pixel = static_cast<int>(std::trunc(source[CVD::ImageRef(x, y)]));
            ++replaced;
        }
    }
    return replaced;
}

namespace {

// The 3 x 3 mean of the valid pixels (edges replicated), the key where none
// is valid: two box sums, one of the valid values and one of their count.
void smoothValidOnly(CVD::SubImage<double>& view, int key)
{
    const CVD::ImageRef size = view.size();
    CVD::Image<double> counts(size);
    // The comparison with the key is exact, because a double holds every int and the view contains
    // enlarged ints.
    const double keyValue = static_cast<double>(key);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            double& value = view[CVD::ImageRef(x, y)];
            const bool valid = value != keyValue;
            counts[CVD::ImageRef(x, y)] = valid ? 1.0 : 0.0;
            // An invalid pixel has to add nothing to the sum. With 4 and 8 valid in a window, the
            // result is 12 / 2 = 6, whatever the key is.
            if (!valid)
                value = 0.0;
        }
    }
    CVD::boxFilter<double>(view, 3, true, false, nullptr);
    CVD::boxFilter<double>(counts, 3, true, false, nullptr);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            double& value = view[CVD::ImageRef(x, y)];
            const double count = counts[CVD::ImageRef(x, y)];
            // Counts are whole numbers; a running sum may leave a trace.
            value = count < 0.5 ? keyValue : value / count;
        }
    }
}

} // namespace

void fillHolesFromPyramid(const CVD::SubImage<int>& image, int key, CVD::Image<int>& out, bool smooth)
{
    SimpleImagePyramid<int> pyramid;
    buildIntPyramidWeighted(image, 0, key, pyramid);
    // When out is the image itself, assigning a new one would discard the pixels still to be read.
    // The pyramid already has its own copy by then, so filling in place does not disturb it.
    if (out.data() != image.data()) {
        out = CVD::Image<int>(image.size());
        for (int y = 0; y < image.size().y; ++y)
            for (int x = 0; x < image.size().x; ++x)
                out[CVD::ImageRef(x, y)] = image[CVD::ImageRef(x, y)];
    }
    CVD::Image<double> scratch(image.size());
    int last = 0;
    while (pyramid.hasLevel(last + 1))
        ++last;
    // In a 4 x 4 image of tens whose top-left 2 x 2 block is keyed, level 1 has one keyed pixel
    // and level 2 holds 10. Level 2 fills level 1, which then fills the block. An image without
    // any valid pixel stays keyed throughout.
    for (int level = last; level >= 1; --level) {
        // Level 0 is filled in out, not in the pyramid. The other targets are the pyramid's own
        // levels, so the next round enlarges the values filled here.
        CVD::SubImage<int> target = level - 1 == 0 ? static_cast<CVD::SubImage<int>&>(out)
                                                   : pyramid.getImageAtLevel(level - 1);
        CVD::SubImage<double> view = scratch.sub_image(CVD::ImageRef(0, 0), target.size());
        upsampleNearest2x(pyramid.getImageAtLevel(level), view, 0);
        if (smooth)
            smoothValidOnly(view, key);
        replaceKeyedPixels(key, target, view);
    }
}

bool convertIntToDouble(const CVD::SubImage<int>& source, CVD::SubImage<double>& destination)
{
    // Destination pixels outside the common size keep their values.
    const int width = std::min(source.size().x, destination.size().x);
    const int height = std::min(source.size().y, destination.size().y);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            destination[CVD::ImageRef(x, y)] = source[CVD::ImageRef(x, y)];
    return true;
}

} // namespace calibration_ops
