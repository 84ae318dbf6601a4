#pragma once

// The pixel loops of PointExtractor as templates, so that a writer can turn
// each kept pixel straight into its own bytes without an ExportPoint in
// between (the binary writers are bound by that traffic).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "imaging/ColourConversions.h"
#include "scene/io/PointExtraction.h"

namespace exportdetail {

// Thresholds of the export's depth-discontinuity test (millimetres).
inline constexpr int kMinJumpMm = 25;
inline constexpr int kMaxJumpMm = 90;

inline bool sameColour(const CVD::Rgb<unsigned char>& a, const CVD::Rgb<unsigned char>& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The discontinuity test between a pixel's depth d and a neighbour's n.
inline bool jumps(int d, int n, double inverseJumpPerMetre)
{
    if (n == 0)
        return false;
    const int jump = std::abs(n - d);
    if (jump < kMinJumpMm)
        return false;
    if (jump > kMaxJumpMm)
        return true;
    return std::abs(1000.0 / d - 1000.0 / n) > inverseJumpPerMetre;
}

inline double inverseJumpFor(const CVD::BasicImage<unsigned short>& depth)
{
    return 0.02 * 320.0 / std::max(depth.size().x, depth.size().y);  // 1/m
}

inline bool depthEdgeAt(const CVD::BasicImage<unsigned short>& depth, int x, int y, double inverseJump)
{
    const int w = depth.size().x;
    const int h = depth.size().y;
    const unsigned short* row = &depth[CVD::ImageRef(0, y)];
    const int d = row[x];
    // Missing neighbours count as equal; most pixels differ from all four by
    // less than the smallest jump, which settles them without the full test.
    const int right = x + 1 < w ? row[x + 1] : d;
    const int left = x > 0 ? row[x - 1] : d;
    const int below = y + 1 < h ? row[x + depth.stride()] : d;
    const int above = y > 0 ? row[x - depth.stride()] : d;
    auto close = [d](int n) { return unsigned(n - d + (kMinJumpMm - 1)) <= unsigned(2 * (kMinJumpMm - 1)); };
    if (close(right) && close(left) && close(below) && close(above))
        return false;
    return jumps(d, right, inverseJump) || jumps(d, left, inverseJump) || jumps(d, below, inverseJump) ||
           jumps(d, above, inverseJump);
}

// How many depth pixels share one colour pixel along each axis (1 or 2 for
// key frames); 0 when the colour image does not cover the depth evenly.
inline int colourStep(const ExportFrame& frame)
{
    const CVD::ImageRef d = frame.depth.size();
    const CVD::ImageRef c = frame.color.size();
    if (c.x <= 0 || c.y <= 0 || d.x % c.x != 0 || d.y % c.y != 0 || d.x / c.x != d.y / c.y)
        return 0;
    return d.x / c.x;
}

} // namespace exportdetail

template <typename Visit>
void PointExtractor::forEachCandidate(const ExportFrame& frame, Visit&& visit) const
{
    using namespace exportdetail;
    const auto& depth = frame.depth;
    const int w = depth.size().x;
    const int h = depth.size().y;
    const int step = colourStep(frame);
    // Frames are read from several threads at once: the colour is reached
    // through its pixels, never through a copy of the image (whose shared
    // count is not thread-safe).
    const CVD::Rgb<unsigned char>* colourPixels = step > 0 ? frame.color.data() : nullptr;
    std::ptrdiff_t colourStride = step > 0 ? frame.color.stride() : 0;
    CVD::Image<CVD::Rgb<unsigned char>> snapped;
    if (step > 0 && settings_.keyColourSnapRadius > 0) {
        // Snapping works on a copy: exporting must not change the scan.
        snapped = CVD::Image<CVD::Rgb<unsigned char>>(frame.color.size());
        for (int y = 0; y < snapped.size().y; ++y)
            std::copy_n(colourPixels + y * colourStride, snapped.size().x, &snapped[CVD::ImageRef(0, y)]);
        CVD::snapNearColour(snapped, CVD::kNoColourKey, settings_.keyColourSnapRadius, 1, nullptr);
        colourPixels = snapped.data();
        colourStride = snapped.stride();
    }
    const double inverseJump = inverseJumpFor(depth);
    float limit = settings_.maxDepthMm;
    if (frame.maxDepthMm > 0 && (limit <= 0 || frame.maxDepthMm < limit))
        limit = frame.maxDepthMm;
    const unsigned short maxDepth = limit > 0 ? static_cast<unsigned short>(std::min(limit, 65535.0f)) : 65535;
    const CVD::Rgb<unsigned char> grey(128, 128, 128);
    for (int y = 0; y < h; ++y) {
        const unsigned short* row = &depth[CVD::ImageRef(0, y)];
        const CVD::Rgb<unsigned char>* colourRow = colourPixels ? colourPixels + (y / step) * colourStride : nullptr;
        for (int x = 0; x < w; ++x) {
            const unsigned short d = row[x];
            if (d == 0 || d > maxDepth)
                continue;
            if (settings_.dropDepthEdges && depthEdgeAt(depth, x, y, inverseJump))
                continue;
            const CVD::Rgb<unsigned char> colour = colourRow ? colourRow[x / step] : grey;
            if (settings_.trimNoColorPoints && sameColour(colour, CVD::kNoColourKey))
                continue;
            visit(x, y, d, colour);
        }
    }
}

template <typename Visit>
void PointExtractor::forEachKeptPixel(const ExportFrame& frame, Visit&& visit)
{
    forEachCandidate(frame, [&](int x, int y, unsigned short d, const CVD::Rgb<unsigned char>& colour) {
        if (keepNext())
            visit(x, y, d, colour);
    });
}

template <typename OnPoint>
void PointExtractor::forEachPoint(const ExportFrame& frame, PointSpace space, OnPoint&& onPoint)
{
    const AffineMap map = pointMap(frame, space);
    const int w = frame.depth.size().x;
    const int h = frame.depth.size().y;
    const TooN::Matrix<3, 3, double>& L = map.linear;
    const TooN::Vector<3, double>& t = map.translation;
    if (frame.rays.size() == frame.depth.size()) {
        forEachKeptPixel(frame, [&](int x, int y, unsigned short d, const CVD::Rgb<unsigned char>& colour) {
            const TooN::Vector<2, float>& ray = frame.rays[CVD::ImageRef(x, y)];
            const double c[3] = {double(ray[0]) * d, double(ray[1]) * d, double(d)};
            const double p[3] = {L(0, 0) * c[0] + L(0, 1) * c[1] + L(0, 2) * c[2] + t[0],
                                 L(1, 0) * c[0] + L(1, 1) * c[1] + L(1, 2) * c[2] + t[1],
                                 L(2, 0) * c[0] + L(2, 1) * c[1] + L(2, 2) * c[2] + t[2]};
            onPoint(p, colour, x, y, d);
        });
        return;
    }
    // Pinhole rays: L (u, v, 1) d + t splits into a column term L0 u and a
    // row term L1 v + L2, both made once.
    const auto& k = frame.intrinsics;
    std::vector<double> columnTerms(std::size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        const double u = (x - k[2]) / k[0];
        for (int i = 0; i < 3; ++i)
            columnTerms[std::size_t(x) * 3 + i] = L(i, 0) * u;
    }
    int termRow = -1;
    double rowTerm[3] = {0, 0, 0};
    (void)h;
    forEachKeptPixel(frame, [&](int x, int y, unsigned short d, const CVD::Rgb<unsigned char>& colour) {
        if (y != termRow) {
            const double v = (y - k[3]) / k[1];
            for (int i = 0; i < 3; ++i)
                rowTerm[i] = L(i, 1) * v + L(i, 2);
            termRow = y;
        }
        const double* column = &columnTerms[std::size_t(x) * 3];
        const double p[3] = {(column[0] + rowTerm[0]) * d + t[0], (column[1] + rowTerm[1]) * d + t[1],
                             (column[2] + rowTerm[2]) * d + t[2]};
        onPoint(p, colour, x, y, d);
    });
}
