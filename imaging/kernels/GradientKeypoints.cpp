/*
 * Picks keypoint pixels from a depth image and its gradients. detectGradientKeypoints computes two
 * eigenvalue images and hands the smaller eigenvalue to selectScoreMaxima as the score. There a
 * thresholded copy is compared with its own 3 x 3 maximum, and the survivors are accepted greedily
 * from the highest score down. That best-first order carries through the later steps: the count
 * limit, the spacing and the per-cell cap all keep the stronger candidate because it arrives
 * first.
 */
#include "imaging/kernels/GradientKeypoints.h"

#include <algorithm>
#include <cmath>

#include "imaging/ImageRows.h"
#include "imaging/ManagedImage.h"
#include "imaging/StructureTensor.h"

namespace CVD {

namespace {

// The sort is not stable, so candidates of equal score may come out in any order.
void sortByScore(std::vector<KeypointCandidate>& list)
{
    std::sort(list.begin(), list.end(),
              [](const KeypointCandidate& a, const KeypointCandidate& b) { return a.score > b.score; });
}

// Rounds up so that a partly filled last cell is counted: 641 pixels in cells of 8 give 648 / 8 =
// 81 columns. Expects a >= 0 and b > 0.
int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

} // namespace

// Pixels at or above the threshold leave the destination untouched, so a separate destination must
// already hold its values. Passing one image as both works, since each pixel is read before it is
// written.
unsigned int replaceBelowThreshold(const BasicImage<float>& source, float threshold, BasicImage<float>& destination,
                                   float replacement)
{
    const ImageRef extent = overlapOf(source, destination);
    unsigned int replaced = 0;
    for (int y = 0; y < extent.y; ++y) {
        const float* s = rowOf(source, y);
        float* d = rowOf(destination, y);
        for (int x = 0; x < extent.x; ++x) {
            if (threshold > s[x]) {
                d[x] = replacement;
                ++replaced;
            }
        }
    }
    return replaced;
}

// The two images must not share pixels: in place, later windows would read maxima already written
// by earlier ones.
void maxFilter3x3(const BasicImage<float>& source, BasicImage<float>& destination)
{
    const ImageRef extent = overlapOf(source, destination);
    for (int y = 0; y < extent.y; ++y) {
        float* d = rowOf(destination, y);
        for (int x = 0; x < extent.x; ++x) {
            float best = source[ImageRef(x, y)];
            for (int v = std::max(0, y - 1); v <= std::min(extent.y - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(extent.x - 1, x + 1); ++u)
                    best = std::max(best, source[ImageRef(u, v)]);
            d[x] = best;
        }
    }
}

void selectScoreMaxima(const BasicImage<float>& score, const BasicImage<float>& ratioDenominator, int maxCount,
                       double relFactor, double absMin, double scoreCap, double minSpacing, double minRatio,
                       BasicImage<float>& work, BasicImage<float>& maxima, std::vector<KeypointCandidate>& out)
{
    out.clear();
    const int w = score.size().x, h = score.size().y;
    // The candidate scan leaves out the one-pixel border, so a smaller image has no pixel to
    // offer.
    if (w < 3 || h < 3)
        return;
    float maxScore = score[ImageRef(0, 0)];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            maxScore = std::max(maxScore, score[ImageRef(x, y)]);
    // The cap keeps one extreme score from lifting the threshold out of reach: with relFactor 0.1,
    // absMin 5, scoreCap 1000 and a maximum of 5000, the result is max(5, 0.1 * 1000) = 100.
    const auto threshold =
        static_cast<float>(std::max(absMin, relFactor * std::min(static_cast<double>(maxScore), scoreCap)));

    for (int y = 0; y < std::min(h, work.size().y); ++y)
        std::copy(rowOf(score, y), rowOf(score, y) + std::min(w, work.size().x), rowOf(work, y));
    // Zero now marks a rejected pixel, which the scan below relies on.
    replaceBelowThreshold(work, threshold, work, 0.0f);
    maxFilter3x3(work, maxima);

    std::vector<KeypointCandidate> candidates;
    candidates.reserve(static_cast<std::size_t>(4 * std::max(maxCount, 1)));
    for (int y = 1; y <= h - 2; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            const float s = work[ImageRef(x, y)];
            const float l = ratioDenominator[ImageRef(x, y)];
            // Without the test of s against zero, flat rejected areas would equal their own
            // maximum and pass. Neighbours that tie for the maximum all pass, and only the spacing
            // step can thin them.
            if (l != 0.0f && s != 0.0f && s == maxima[ImageRef(x, y)] && static_cast<double>(s / l) > minRatio)
                candidates.push_back({x, y, s});
        }
    }
    sortByScore(candidates);

    const auto limitReached = [&] { return maxCount != 0 && static_cast<int>(out.size()) >= maxCount; };
    if (minSpacing < 1.0) {
        for (const KeypointCandidate& c : candidates) {
            if (limitReached())
                break;
            out.push_back({c.x, c.y, score[ImageRef(c.x, c.y)]});
        }
        return;
    }
    // Buckets as wide as the spacing: a conflict can only lie in the 3 x 3
    // neighbouring buckets.
    const int side = static_cast<int>(minSpacing + 0.5);
    const int columns = ceilDiv(w, side), rows = ceilDiv(h, side);
    std::vector<std::vector<KeypointCandidate>> buckets(static_cast<std::size_t>(columns) * rows);
    const auto spacing2 = static_cast<float>(minSpacing * minSpacing);
    for (const KeypointCandidate& c : candidates) {
        const int cx = c.x / side, cy = c.y / side;
        bool tooClose = false;
        for (int by = std::max(0, cy - 1); by <= std::min(rows - 1, cy + 1) && !tooClose; ++by) {
            for (int bx = std::max(0, cx - 1); bx <= std::min(columns - 1, cx + 1) && !tooClose; ++bx) {
                for (const KeypointCandidate& a : buckets[static_cast<std::size_t>(by) * columns + bx]) {
                    const auto dx = static_cast<float>(c.x - a.x), dy = static_cast<float>(c.y - a.y);
                    // The comparison is strict, so pixels exactly minSpacing apart both stay:
                    // offset (3, 4) with spacing 5 gives 25 < 25, which is false.
                    if (dx * dx + dy * dy < spacing2) {
                        tooClose = true;
                        break;
                    }
                }
            }
        }
        if (tooClose)
            continue;
        // Accepted candidates alone enter the buckets, so a rejected one suppresses nobody.
        buckets[static_cast<std::size_t>(cy) * columns + cx].push_back(c);
        out.push_back({c.x, c.y, score[ImageRef(c.x, c.y)]});
        if (limitReached())
            return;
    }
}

void detectGradientKeypoints(const Image<unsigned short>& depth, const BasicImage<TooN::Vector<2, short>>& gradients,
                             int maxCount, float minSpacing, float relFactor, float absMin, float scoreCap,
                             float minRatio, BufferAllocator* allocator, std::vector<ImageRef>& result, int window,
                             int cellSize, int maxPerCell, unsigned char nParts, ThreadPool* pool)
{
    result.clear();
    if (result.capacity() < 100)
        result.reserve(100);
    const ImageRef size = overlapOf(gradients, depth);
    std::vector<KeypointCandidate> first, second;
    first.reserve(300);
    second.reserve(300);
    if (size.x < 3 || size.y < 3)
        return;

    ManagedImage<float> smaller(size, allocator);
    ManagedImage<float> larger(size, allocator);
    ManagedImage<TensorPixel> tensor(size, allocator);
    // A view of the gradients cut to the common size. It keeps their own stride, so rows still
    // line up when the gradient image is wider.
    const SubImage<TooN::Vector<2, short>> gradientOverlap(const_cast<TooN::Vector<2, short>*>(gradients.data()),
                                                           size, gradients.stride());
    computeTensorEigenvalues(depth, gradientOverlap, static_cast<unsigned char>(window), 1, tensor.data(), smaller,
                             larger, nParts, pool);
    ManagedImage<float> work(size, allocator);
    ManagedImage<float> maxima(size, allocator);
    // The larger eigenvalue is the denominator, so eigenvalues 3 and 100 give the ratio 0.03 and
    // fail a minRatio of 0.1.
    selectScoreMaxima(smaller, larger, maxCount, relFactor, absMin, scoreCap, minSpacing, minRatio, work, maxima,
                      first);
    sortByScore(first);

    const std::vector<KeypointCandidate>* kept = &first;
    if (cellSize > 0 && maxPerCell > 0) {
        const int columns = ceilDiv(size.x, cellSize);
        ManagedImage<int> counters(ImageRef(columns, ceilDiv(size.y, cellSize)), allocator);
        // The loop only increments, so the counters have to start from zero.
        counters.zero();
        for (const KeypointCandidate& c : first) {
            int& n = counters[ImageRef(c.x / cellSize, c.y / cellSize)];
            // Candidates come best first, so scores 9, 7 and 4 in one cell with maxPerCell 2 keep
            // 9 and 7. The cap runs after maxCount, and dropped points are not replaced by weaker
            // ones from other cells.
            if (n < maxPerCell) {
                ++n;
                second.push_back(c);
            }
        }
        kept = &second;
    }
    for (const KeypointCandidate& c : *kept)
        result.emplace_back(c.x, c.y);
}

} // namespace CVD
