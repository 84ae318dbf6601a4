#include "scene/io/PointExtraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/kernels/DepthNormals.h"
#include "scene/KeyFrameRecord.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"

namespace {

// Thresholds of the export's depth-discontinuity test (millimetres).
constexpr int kMinJumpMm = 25;
constexpr int kMaxJumpMm = 90;

using Ray = TooN::Vector<2, float>;

bool sameColour(const CVD::Rgb<unsigned char>& a, const CVD::Rgb<unsigned char>& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The unprojection map of a frame: its own rays, or those of its pinhole
// intrinsics.
CVD::Image<Ray> raysOf(const ExportFrame& frame)
{
    const CVD::ImageRef size = frame.depth.size();
    if (frame.rays.size() == size)
        return frame.rays;
    CVD::Image<Ray> rays(size);
    const auto& k = frame.intrinsics;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            rays[CVD::ImageRef(x, y)] = TooN::makeVector(float((x - k[2]) / k[0]), float((y - k[3]) / k[1]));
    return rays;
}

// Surface normals of the frame's depth by the export's smoothing kernel, in
// camera axes, turned to face the camera (the kernel's face away from it).
CVD::Image<TooN::Vector<3, float>> exportNormals(const ExportFrame& frame)
{
    const CVD::ImageRef size = frame.depth.size();
    CVD::Image<TooN::Vector<3, float>> normals(size, TooN::makeVector(0.0f, 0.0f, 0.0f));
    if (size.x < 3 || size.y < 3)
        return normals;
    const CVD::Image<Ray> rays = raysOf(frame);
    PerThreadStackBufferAllocator allocator;
    CVD::smoothDepthMasked(frame.depth, rays, 0.02f * 320.0f / size.x, 10, 300, 1, &allocator, normals, false);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            normals[CVD::ImageRef(x, y)] *= -1.0f;
    return normals;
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

// Per-pixel rays of a distorting camera at the depth image's size; empty for
// a distortion-free or unknown camera (the pinhole intrinsics then serve).
CVD::Image<Ray> distortedRays(const KeyFrameRecord& record, CVD::ImageRef depthSize)
{
    const auto& k = record.intrinsics;
    const CameraIntrinsics intrinsics(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8]);
    const CVD::ImageRef cameraSize(record.imageSize[0], record.imageSize[1]);
    if (distortionKind(intrinsics) == 0 || cameraSize.x <= 0 || cameraSize.y <= 0 || depthSize.x <= 0 ||
        depthSize.y <= 0 || !(k[0] > 0) || !(k[1] > 0))
        return {};
    const std::unique_ptr<BasicCamera> camera = createCameraModel(intrinsics, cameraSize, false);
    CVD::Image<Ray> rays(depthSize);
    for (int y = 0; y < depthSize.y; ++y)
        for (int x = 0; x < depthSize.x; ++x)
            rays[CVD::ImageRef(x, y)] =
                camera->unprojectForSizeAccurate(TooN::makeVector(float(x), float(y)), depthSize);
    return rays;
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
    frame.rays = distortedRays(record, record.depth.size());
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

namespace {

// How many depth pixels share one colour pixel along each axis (1 or 2 for
// key frames); 0 when the colour image does not cover the depth evenly.
int colourStep(const ExportFrame& frame)
{
    const CVD::ImageRef d = frame.depth.size();
    const CVD::ImageRef c = frame.color.size();
    if (c.x <= 0 || c.y <= 0 || d.x % c.x != 0 || d.y % c.y != 0 || d.x / c.x != d.y / c.y)
        return 0;
    return d.x / c.x;
}

} // namespace

template <typename Visit>
void PointExtractor::forEachKeptPixel(const ExportFrame& frame, Visit&& visit)
{
    const auto& depth = frame.depth;
    const int w = depth.size().x;
    const int h = depth.size().y;
    const int step = colourStep(frame);
    CVD::Image<CVD::Rgb<unsigned char>> colours = frame.color;
    if (step > 0 && settings_.keyColourSnapRadius > 0) {
        colours = CVD::Image<CVD::Rgb<unsigned char>>(frame.color.size());
        for (int y = 0; y < colours.size().y; ++y)
            std::copy_n(&frame.color[CVD::ImageRef(0, y)], colours.size().x, &colours[CVD::ImageRef(0, y)]);
        CVD::snapNearColour(colours, CVD::kNoColourKey, settings_.keyColourSnapRadius, 1, nullptr);
    }
    const double inverseJump = inverseJumpFor(depth);
    float limit = settings_.maxDepthMm;
    if (frame.maxDepthMm > 0 && (limit <= 0 || frame.maxDepthMm < limit))
        limit = frame.maxDepthMm;
    const unsigned short maxDepth = limit > 0 ? static_cast<unsigned short>(std::min(limit, 65535.0f)) : 65535;
    const CVD::Rgb<unsigned char> grey(128, 128, 128);
    for (int y = 0; y < h; ++y) {
        const unsigned short* row = &depth[CVD::ImageRef(0, y)];
        const CVD::Rgb<unsigned char>* colourRow = step > 0 ? &colours[CVD::ImageRef(0, y / step)] : nullptr;
        for (int x = 0; x < w; ++x) {
            const unsigned short d = row[x];
            if (d == 0 || d > maxDepth)
                continue;
            if (settings_.dropDepthEdges && depthEdgeAt(depth, x, y, inverseJump))
                continue;
            const CVD::Rgb<unsigned char> colour = colourRow ? colourRow[x / step] : grey;
            if (settings_.trimNoColorPoints && sameColour(colour, CVD::kNoColourKey))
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
    const bool ownRays = frame.rays.size() == frame.depth.size();
    CVD::Image<TooN::Vector<3, float>> normals;
    if (settings_.withNormals)
        normals = exportNormals(frame);
    out.reserve(out.size() + std::size_t(w) * frame.depth.size().y);
    forEachKeptPixel(frame, [&](int x, int y, unsigned short d, const CVD::Rgb<unsigned char>& colour) {
        double u, v;
        if (ownRays) {
            const Ray& ray = frame.rays[CVD::ImageRef(x, y)];
            u = ray[0];
            v = ray[1];
        } else {
            u = (x - k[2]) / k[0];
            v = (y - k[3]) / k[1];
        }
        const TooN::Vector<3, double> pc = TooN::makeVector(u * d, v * d, double(d));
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
            const TooN::Vector<3, float>& cameraNormal = normals[CVD::ImageRef(x, y)];
            TooN::Vector<3, double> n = map.linear * TooN::makeVector(double(cameraNormal[0]), double(cameraNormal[1]),
                                                                      double(cameraNormal[2]));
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
