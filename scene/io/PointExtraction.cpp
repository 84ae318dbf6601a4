/*
 * Turns the depth pixels of key frames into coloured, optionally normal-carrying points, and
 * predicts how many points each frame gives. A key frame becomes an ExportFrame with intrinsics
 * scaled to its depth image; a PointExtractor then filters its pixels, thins the survivors and
 * maps them to output or frame space. The thinning counter is the one piece of state carried from
 * pixel to pixel and frame to frame, so frames must be counted and extracted in the same order to
 * agree. Filtering keeps no such state, which lets the counting run on several threads before a
 * serial thinning step.
 */
#include "scene/io/PointExtraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/kernels/DepthNormals.h"
#include "scene/KeyFrameRecord.h"
#include "scene/io/ExportFrameSource.h"
#include "scene/io/PointExtractionLoops.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"

namespace {

using Ray = TooN::Vector<2, float>;

// The unprojection map of a frame: its own rays, or those of its pinhole
// intrinsics.
CVD::Image<Ray> raysOf(const ExportFrame& frame)
{
    const CVD::ImageRef size = frame.depth.size();
    // An empty or wrongly sized ray image fails this test and falls through to the pinhole model.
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
    // Images this small keep zero normals, which extract() passes on unchanged.
    if (size.x < 3 || size.y < 3)
        return normals;
    const CVD::Image<Ray> rays = raysOf(frame);
    PerThreadStackBufferAllocator allocator;
    // The factor shrinks as the image widens: 0.02 at 320 pixels, 0.01 at 640.
    CVD::smoothDepthMasked(frame.depth, rays, 0.02f * 320.0f / size.x, 10, 300, 1, &allocator, normals, false);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            normals[CVD::ImageRef(x, y)] *= -1.0f;
    return normals;
}

// Reads the map off its effect on four points. The image of the origin is the translation; the
// image of each unit axis minus that translation is a column of the linear part, which T()[i]
// addresses. With scale 2 and translation (1, 0, 0), the x axis lands on (3, 0, 0), so column 0 is
// (2, 0, 0).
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
    // The negated comparisons also turn away NaN focal lengths, which a test for <= 0 would let
    // through.
    if (distortionKind(intrinsics) == 0 || cameraSize.x <= 0 || cameraSize.y <= 0 || depthSize.x <= 0 ||
        depthSize.y <= 0 || !(k[0] > 0) || !(k[1] > 0))
        return {};
    // The model is built at the camera's image size, while the loop below passes depth-image
    // pixels together with the depth size.
    const std::unique_ptr<BasicCamera> camera = createCameraModel(intrinsics, cameraSize, false);
    CVD::Image<Ray> rays(depthSize);
    for (int y = 0; y < depthSize.y; ++y)
        for (int x = 0; x < depthSize.x; ++x)
            rays[CVD::ImageRef(x, y)] =
                camera->unprojectForSizeAccurate(TooN::makeVector(float(x), float(y)), depthSize);
    return rays;
}

} // namespace

CVD::Image<Ray> ExportRayCache::raysFor(const KeyFrameRecord& record)
{
    // One entry is held, so two cameras taking turns rebuild it at each change. An empty result is
    // cached like any other.
    if (!known_ || record.intrinsics != intrinsics_ || record.imageSize != cameraSize_ ||
        record.depth.size() != depthSize_) {
        // Computed before the key fields are touched: if this throws, the old key still matches
        // the old rays.
        rays_ = distortedRays(record, record.depth.size());
        intrinsics_ = record.intrinsics;
        cameraSize_ = record.imageSize;
        depthSize_ = record.depth.size();
        known_ = true;
    }
    return rays_;
}

// Without a cache the rays are worked out afresh on each call. The frame's maxDepthMm stays 0, so
// a sensor range applies only if the caller sets it.
ExportFrame exportFrameFromKeyFrame(const KeyFrameRecord& record, ExportRayCache* rays)
{
    ExportFrame frame;
    frame.pose = record.pose;
    frame.depth = record.depth;
    frame.color = record.color;
    frame.highResColorJpeg = record.highResColorJpeg;
    // A 1920 pixel wide camera image with a 960 pixel wide depth gives sx = 0.5, and cx = 959.5
    // becomes 960 * 0.5 - 0.5 = 479.5. An unknown camera size leaves the intrinsics unscaled.
    const double sx = record.imageSize[0] > 0 ? double(record.depth.size().x) / record.imageSize[0] : 1.0;
    const double sy = record.imageSize[1] > 0 ? double(record.depth.size().y) / record.imageSize[1] : 1.0;
    // Pixel centres: (c + 0.5) * s - 0.5 keeps the optical axis where it was.
    frame.intrinsics = {float(record.intrinsics[0] * sx), float(record.intrinsics[1] * sy),
                        float((record.intrinsics[2] + 0.5) * sx - 0.5), float((record.intrinsics[3] + 0.5) * sy - 0.5)};
    frame.rays = rays ? rays->raysFor(record) : distortedRays(record, record.depth.size());
    return frame;
}

// Works out the threshold on each call, where the extraction loop does so once per frame. A pixel
// without depth beside one of 25 mm or more also tests true; the loop discards such pixels before
// asking. The coordinates must lie inside the image.
bool isDepthEdge(const CVD::BasicImage<unsigned short>& depth, int x, int y)
{
    return exportdetail::depthEdgeAt(depth, x, y, exportdetail::inverseJumpFor(depth));
}

PointExtractor::PointExtractor(const PointExtractionSettings& settings) : settings_(settings)
{
    settings_.percentage = std::clamp(settings_.percentage, 0, 100);
    // Also catches NaN. The scale is a divisor later on, so zero must not get through.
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
    // Both stored transforms run the other way (scan to camera, output to scan), hence the two
    // inverses.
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
    // With pose scale 2 and 1000 mm per unit the linear part carries a factor 1/2000, which this
    // multiplication by 2000 cancels.
    map.linear *= settings_.unitScale * frame.pose.get_scale();
    return map;
}

AffineMap PointExtractor::pointMap(const ExportFrame& frame, PointSpace space) const
{
    if (space == PointSpace::Output)
        return cameraToOutput(frame);
    AffineMap map;
    // The same scale as in cameraToOutput but without rotation or translation, so applying
    // frameToOutput to these points gives the Output ones.
    map.linear = TooN::Identity * (1.0 / (frame.pose.get_scale() * settings_.unitScale));
    return map;
}

std::uint64_t PointExtractor::candidates(const ExportFrame& frame) const
{
    std::uint64_t n = 0;
    forEachCandidate(frame, [&](int, int, unsigned short, const CVD::Rgb<unsigned char>&) { ++n; });
    return n;
}

std::uint64_t PointExtractor::keepOf(std::uint64_t candidates)
{
    // The closed form of keepNext() run `candidates` times.
    const std::uint64_t total = std::uint64_t(thinningAccumulator_) + candidates * std::uint64_t(settings_.percentage);
    thinningAccumulator_ = int(total % 100);
    return total / 100;
}

std::uint64_t PointExtractor::count(const ExportFrame& frame)
{
    return keepOf(candidates(frame));
}

void PointExtractor::extract(const ExportFrame& frame, PointSpace space, std::vector<ExportPoint>& out)
{
    const int w = frame.depth.size().x;
    const AffineMap map = pointMap(frame, space);
    // The linear part is a rotation times one uniform scale, so the length of any column is that
    // scale.
    const double unitsPerMm = std::sqrt(map.linear.T()[0] * map.linear.T()[0]);
    const float fx = frame.intrinsics[0];
    CVD::Image<TooN::Vector<3, float>> normals;
    if (settings_.withNormals)
        normals = exportNormals(frame);
    // Room for the case that no pixel is dropped; the size only grows by the points kept.
    out.reserve(out.size() + std::size_t(w) * frame.depth.size().y);
    forEachPoint(frame, space,
                 [&](const double (&p)[3], const CVD::Rgb<unsigned char>& colour, int x, int y, unsigned short d) {
                     ExportPoint point;
                     point.x = p[0];
                     point.y = p[1];
                     point.z = p[2];
                     point.r = colour.red;
                     point.g = colour.green;
                     point.b = colour.blue;
                     // At 2000 mm depth with fx = 500 a pixel spans 4 mm, which is 0.004 when a
                     // unit is a metre.
                     point.footprint = float(d / fx * unitsPerMm);
                     point.pixel = y * w + x;
                     if (settings_.withNormals) {
                         const TooN::Vector<3, float>& c = normals[CVD::ImageRef(x, y)];
                         // A direction takes no translation. The linear part still holds the
                         // scale, so the result is normalised again; a zero normal stays zero
                         // instead of becoming NaN.
                         TooN::Vector<3, double> n =
                             map.linear * TooN::makeVector(double(c[0]), double(c[1]), double(c[2]));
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

std::vector<std::uint64_t> countExportPointsPerFrame(const ExportFrameSource& frames,
                                                     const PointExtractionSettings& settings)
{
    PointExtractionSettings counting = settings;
    // Normals have no say in which pixels are kept, so the count does without them.
    counting.withNormals = false;
    PointExtractor extractor(counting);
    std::vector<std::uint64_t> counts(frames.size(), 0);
    if (frames.holdsFrames()) {
        // The filters are per pixel and stateless: held frames are counted on
        // a few threads at once.
        const std::size_t workers =
            std::min<std::size_t>(frames.size(), std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4));
        // Worker `first` takes every workers-th frame: of 10 frames and 4 workers, worker 1 takes
        // 1, 5 and 9. No two workers write the same slot of counts, so no lock is needed.
        const auto countEvery = [&](std::size_t first) {
            ExportFrame unused;
            for (std::size_t i = first; i < frames.size(); i += workers)
                counts[i] = extractor.candidates(frames.frame(i, unused));
        };
        // Declared after everything the tasks refer to. Should the caller's own share throw, the
        // futures' destructors wait for the tasks before those locals go.
        std::vector<std::future<void>> running;
        for (std::size_t worker = 1; worker < workers; ++worker)
            running.push_back(std::async(std::launch::async, countEvery, worker));
        if (workers > 0)
            countEvery(0);
        // get() also rethrows what a worker threw.
        for (auto& task : running)
            task.get();
    } else {
        ExportFrame scratch;
        for (std::size_t i = 0; i < frames.size(); ++i)
            counts[i] = extractor.candidates(frames.frame(i, scratch));
    }
    // The thinning runs over the counts in frame order.
    for (std::uint64_t& count : counts)
        count = extractor.keepOf(count);
    return counts;
}

std::vector<std::uint64_t> countExportPointsPerFrame(const std::vector<ExportFrame>& frames,
                                                     const PointExtractionSettings& settings)
{
    return countExportPointsPerFrame(ExportFrameList(frames), settings);
}

std::uint64_t countExportPoints(const std::vector<ExportFrame>& frames, const PointExtractionSettings& settings)
{
    std::uint64_t total = 0;
    for (std::uint64_t count : countExportPointsPerFrame(frames, settings))
        total += count;
    return total;
}
