#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "imaging/ColourConversions.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

struct KeyFrameRecord;

// One key frame as the point exports see it: its pose, the intrinsics of its
// depth image, the depth (millimetres, 0 = no depth) and the colour at the
// depth's resolution or an integer fraction of it (a key frame keeps its
// colour at half the size of its full-resolution depth).
class ExportFrameSource;

struct ExportFrame {
    TooN::SIM3<double> pose;            // scan to camera
    std::array<float, 4> intrinsics{};  // fx, fy, cx, cy of the depth image
    // Per depth pixel the normalised image-plane coordinates (u, v) of its
    // viewing ray, lens distortion undone; empty: the pinhole intrinsics.
    CVD::Image<TooN::Vector<2, float>> rays;
    CVD::Image<unsigned short> depth;
    CVD::Image<CVD::Rgb<unsigned char>> color;  // empty: grey points
    float maxDepthMm = 0.0f;  // the sensor's preferred range; 0: no limit
    std::vector<std::uint8_t> highResColorJpeg;  // for the sensor-frame export
};

// The frame's pose, intrinsics and images; the intrinsics are scaled from the
// camera's image size to the depth image's size, and a camera with lens
// distortion gets its per-pixel rays.
// The rays of the last camera asked for, kept for the next key frame: the key
// frames of a scan share one or two cameras, and working out every pixel's
// ray through a lens model costs more than extracting its point.
class ExportRayCache {
public:
    // The rays for this camera and depth size, made when they differ from
    // the last ones asked for; empty for a distortion-free camera.
    CVD::Image<TooN::Vector<2, float>> raysFor(const KeyFrameRecord& record);

private:
    std::array<float, 9> intrinsics_{};
    std::array<std::int32_t, 2> cameraSize_{};
    CVD::ImageRef depthSize_;
    bool known_ = false;
    CVD::Image<TooN::Vector<2, float>> rays_;
};

ExportFrame exportFrameFromKeyFrame(const KeyFrameRecord& record, ExportRayCache* rays = nullptr);

struct PointExtractionSettings {
    TooN::SE3<double> outputTransform;  // the output system's pose in scan coordinates
    double unitScale = 1.0;             // millimetres per output unit
    int percentage = 100;               // share of the valid pixels kept, evenly spread
    bool trimNoColorPoints = false;     // drop pixels of the key colour
    float maxDepthMm = 0.0f;            // 0: no limit
    bool dropDepthEdges = true;
    bool withNormals = false;
    // Colours within this normalised RGB distance of the key colour become
    // the key colour (the E57 export's snapping); 0: none.
    float keyColourSnapRadius = 0.0f;
};

struct ExportPoint {
    double x = 0, y = 0, z = 0;
    std::uint8_t r = 0, g = 0, b = 0;
    float nx = 0, ny = 0, nz = 0;
    float footprint = 0;  // the pixel's size at its depth, in output units
    std::int32_t pixel = 0;  // index into the frame's depth image
};

// Where extracted points are expressed.
enum class PointSpace {
    Output,  // the output coordinate system, in output units
    Frame,   // the frame's camera axes, scan scale, in output units
};

// A rigid map with uniform scale folded in: y = A x + b.
struct AffineMap {
    TooN::Matrix<3, 3, double> linear = TooN::Identity;
    TooN::Vector<3, double> translation = TooN::Zeros;
};

// Turns depth pixels into points. The thinning counter runs over all frames
// of one pass, so a counting pass and the writing pass that follows must use
// two extractors made from the same settings.
class PointExtractor {
public:
    explicit PointExtractor(const PointExtractionSettings& settings);

    // Appends the kept points of the frame to `out`.
    void extract(const ExportFrame& frame, PointSpace space, std::vector<ExportPoint>& out);

    // The number of points extract() would append (and advances the thinning
    // the same way).
    std::uint64_t count(const ExportFrame& frame);

    // The pixels of the frame that pass every filter but the thinning. Keeps
    // no state, so frames may be counted on several threads at once; keepOf
    // then advances the thinning over them as count() would.
    std::uint64_t candidates(const ExportFrame& frame) const;
    std::uint64_t keepOf(std::uint64_t candidates);

    // Calls onPoint(const double (&point)[3], colour, x, y, depth) for every
    // kept pixel, in row order, the point in `space` (PointExtractionLoops.h).
    // (Not named "emit": Qt's headers define that as nothing, and the calls
    // would vanish in any unit that includes them first.)
    template <typename OnPoint>
    void forEachPoint(const ExportFrame& frame, PointSpace space, OnPoint&& onPoint);

    // Maps frame-space points into the output system (rotation and
    // translation only; the translation is in output units).
    AffineMap frameToOutput(const ExportFrame& frame) const;

    const PointExtractionSettings& settings() const { return settings_; }

private:
    bool keepNext();
    // Calls visit(x, y, depth, colour) for every pixel that passes the
    // filters before the thinning, and after it.
    template <typename Visit>
    void forEachCandidate(const ExportFrame& frame, Visit&& visit) const;
    template <typename Visit>
    void forEachKeptPixel(const ExportFrame& frame, Visit&& visit);
    AffineMap cameraToOutput(const ExportFrame& frame) const;
    // Camera millimetres to `space`.
    AffineMap pointMap(const ExportFrame& frame, PointSpace space) const;

    PointExtractionSettings settings_;
    int thinningAccumulator_ = 0;
};

// The number of points each frame gives with these settings, in one pass
// (frames a source makes are made one at a time on the caller's thread).
std::vector<std::uint64_t> countExportPointsPerFrame(const ExportFrameSource& frames,
                                                     const PointExtractionSettings& settings);
std::vector<std::uint64_t> countExportPointsPerFrame(const std::vector<ExportFrame>& frames,
                                                     const PointExtractionSettings& settings);
// The number of points the frames give with these settings.
std::uint64_t countExportPoints(const std::vector<ExportFrame>& frames, const PointExtractionSettings& settings);

// True when a pixel's depth differs from a valid 4-neighbour by a
// discontinuity (always from maxJump mm, never below minJump mm, in between
// when the inverse depths differ by more than the image-size threshold).
bool isDepthEdge(const CVD::BasicImage<unsigned short>& depth, int x, int y);
