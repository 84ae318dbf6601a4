#include "scene/io/PointExtraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scene/KeyFrameRecord.h"

namespace {

// Thresholds of the export's depth-discontinuity test (millimetres).
constexpr int kMinJumpMm = 25;
constexpr int kMaxJumpMm = 90;

TooN::Vector<3, double> cameraPoint(const std::array<float, 4>& k, int x, int y, double depthMm)
{
    return TooN::makeVector((x - k[2]) / k[0] * depthMm, (y - k[3]) / k[1] * depthMm, depthMm);
}

bool sameColour(const CVD::Rgb<unsigned char>& a, const CVD::Rgb<unsigned char>& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The normal of the surface at a pixel from its neighbours (camera frame,
// facing the camera); zero when no two neighbours have depth.
TooN::Vector<3, double> pixelNormal(const ExportFrame& frame, int x, int y)
{
    const auto& depth = frame.depth;
    const int w = depth.size().x;
    const int h = depth.size().y;
    auto at = [&](int px, int py, TooN::Vector<3, double>& p) {
        if (px < 0 || py < 0 || px >= w || py >= h || depth[CVD::ImageRef(px, py)] == 0)
            return false;
        p = cameraPoint(frame.intrinsics, px, py, depth[CVD::ImageRef(px, py)]);
        return true;
    };
    TooN::Vector<3, double> centre, horizontal, vertical;
    at(x, y, centre);
    TooN::Vector<3, double> du, dv;
    if (at(x + 1, y, horizontal))
        du = horizontal - centre;
    else if (at(x - 1, y, horizontal))
        du = centre - horizontal;
    else
        return TooN::Zeros;
    if (at(x, y + 1, vertical))
        dv = vertical - centre;
    else if (at(x, y - 1, vertical))
        dv = centre - vertical;
    else
        return TooN::Zeros;
    TooN::Vector<3, double> n = du ^ dv;
    const double length = std::sqrt(n * n);
    if (length == 0)
        return TooN::Zeros;
    n /= length;
    if (n * centre > 0)
        n = -n;
    return n;
}

AffineMap affineOf(const TooN::SIM3<double>& similarity)
{
    AffineMap map;
    map.translation = similarity * TooN::makeVector(0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i) {
        TooN::Vector<3, double> axis = TooN::Zeros;
        axis[i] = 1.0;
        map.linear.T()[i] = similarity * axis - map.translation;
    }
    return map;
}

} // namespace

ExportFrame exportFrameFromKeyFrame(const KeyFrameRecord& record)
{
    ExportFrame frame;
    frame.pose = record.pose;
    frame.depth = record.depth;
    frame.color = record.color;
    frame.highResColorJpeg = record.highResColorJpeg;
    const double sx = record.imageSize[0] > 0 ? double(record.depth.size().x) / record.imageSize[0] : 1.0;
    const double sy = record.imageSize[1] > 0 ? double(record.depth.size().y) / record.imageSize[1] : 1.0;
    // Pixel centres: (c + 0.5) * s - 0.5 keeps the optical axis where it was.
    frame.intrinsics = {float(record.intrinsics[0] * sx), float(record.intrinsics[1] * sy),
                        float((record.intrinsics[2] + 0.5) * sx - 0.5), float((record.intrinsics[3] + 0.5) * sy - 0.5)};
    return frame;
}

namespace {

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
    return (x + 1 < w && jumps(d, row[x + 1], inverseJump)) || (x > 0 && jumps(d, row[x - 1], inverseJump)) ||
           (y + 1 < h && jumps(d, row[x + depth.stride()], inverseJump)) ||
           (y > 0 && jumps(d, row[x - depth.stride()], inverseJump));
}

} // namespace

bool isDepthEdge(const CVD::BasicImage<unsigned short>& depth, int x, int y)
{
    return depthEdgeAt(depth, x, y, inverseJumpFor(depth));
}

PointExtractor::PointExtractor(const PointExtractionSettings& settings) : settings_(settings)
{
    settings_.percentage = std::clamp(settings_.percentage, 0, 100);
    if (!(settings_.unitScale > 0))
        settings_.unitScale = 1.0;
}

bool PointExtractor::keepNext()
{
    // Bresenham-like: of every 100 valid pixels exactly `percentage` are kept,
    // spread evenly instead of clumped at the start.
    thinningAccumulator_ += settings_.percentage;
    if (thinningAccumulator_ >= 100) {
        thinningAccumulator_ -= 100;
        return true;
    }
    return false;
}

AffineMap PointExtractor::cameraToOutput(const ExportFrame& frame) const
{
    // camera -> scan -> output system, then into output units.
    const TooN::SIM3<double> output(settings_.outputTransform.get_rotation(), settings_.outputTransform.get_translation(), 1.0);
    AffineMap map = affineOf(output.inverse() * frame.pose.inverse());
    map.linear /= settings_.unitScale;
    map.translation /= settings_.unitScale;
    return map;
}

AffineMap PointExtractor::frameToOutput(const ExportFrame& frame) const
{
    // Frame space is camera space scaled by the inverse pose's scale and the
    // unit, so what is left is a rotation and a translation.
    AffineMap map = cameraToOutput(frame);
    map.linear *= settings_.unitScale * frame.pose.get_scale();
    return map;
}

template <typename Visit>
void PointExtractor::forEachKeptPixel(const ExportFrame& frame, Visit&& visit)
{
    const auto& depth = frame.depth;
    const int w = depth.size().x;
    const int h = depth.size().y;
    const bool hasColour = frame.color.size() == depth.size();
    const double inverseJump = inverseJumpFor(depth);
    const unsigned short maxDepth =
        settings_.maxDepthMm > 0 ? static_cast<unsigned short>(std::min(settings_.maxDepthMm, 65535.0f)) : 65535;
    for (int y = 0; y < h; ++y) {
        const unsigned short* row = &depth[CVD::ImageRef(0, y)];
        for (int x = 0; x < w; ++x) {
            const unsigned short d = row[x];
            if (d == 0 || d > maxDepth)
                continue;
            if (settings_.dropDepthEdges && depthEdgeAt(depth, x, y, inverseJump))
                continue;
            const CVD::Rgb<unsigned char> colour =
                hasColour ? frame.color[CVD::ImageRef(x, y)] : CVD::Rgb<unsigned char>(128, 128, 128);
            if (settings_.trimNoColorPoints && sameColour(colour, kExportKeyColour))
                continue;
            if (!keepNext())
                continue;
            visit(x, y, d, colour);
        }
    }
}

std::uint64_t PointExtractor::count(const ExportFrame& frame)
{
    std::uint64_t n = 0;
    forEachKeptPixel(frame, [&](int, int, unsigned short, const CVD::Rgb<unsigned char>&) { ++n; });
    return n;
}

void PointExtractor::extract(const ExportFrame& frame, PointSpace space, std::vector<ExportPoint>& out)
{
    const int w = frame.depth.size().x;
    AffineMap map;
    if (space == PointSpace::Output) {
        map = cameraToOutput(frame);
    } else {
        map.linear = TooN::Identity * (1.0 / (frame.pose.get_scale() * settings_.unitScale));
    }
    const double unitsPerMm = std::sqrt(map.linear.T()[0] * map.linear.T()[0]);
    const auto& k = frame.intrinsics;
    out.reserve(out.size() + std::size_t(w) * frame.depth.size().y);
    forEachKeptPixel(frame, [&](int x, int y, unsigned short d, const CVD::Rgb<unsigned char>& colour) {
        const TooN::Vector<3, double> pc = cameraPoint(k, x, y, d);
        const TooN::Vector<3, double> p = map.linear * pc + map.translation;
        ExportPoint point;
        point.x = p[0];
        point.y = p[1];
        point.z = p[2];
        point.r = colour.red;
        point.g = colour.green;
        point.b = colour.blue;
        point.footprint = float(d / k[0] * unitsPerMm);
        point.pixel = y * w + x;
        if (settings_.withNormals) {
            TooN::Vector<3, double> n = map.linear * pixelNormal(frame, x, y);
            const double length = std::sqrt(n * n);
            if (length > 0)
                n /= length;
            point.nx = float(n[0]);
            point.ny = float(n[1]);
            point.nz = float(n[2]);
        }
        out.push_back(point);
    });
}

std::uint64_t countExportPoints(const std::vector<ExportFrame>& frames, const PointExtractionSettings& settings)
{
    PointExtractionSettings counting = settings;
    counting.withNormals = false;
    PointExtractor extractor(counting);
    std::uint64_t count = 0;
    for (const ExportFrame& frame : frames)
        count += extractor.count(frame);
    return count;
}
