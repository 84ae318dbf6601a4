#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>
#include <TooN/sim3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "drivers/playback/SequenceFormatError.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/io/PngFormat.h"
#include "sensors/CameraIntrinsics.h"

// An RGB-D sequence stored as a folder in the TUM layout:
//   rgb.txt, depth.txt   "timestamp relative/name.png" per frame
//   groundtruth.txt      "timestamp tx ty tz qx qy qz qw", camera to world, metres
//   accel.txt, gyro.txt  "timestamp x y z", camera frame, m/s^2 (with gravity) and rad/s
//   intrinsics.txt       per stream its size and the nine intrinsics, the depth
//                        units per metre, the frame rate and where the colour
//                        camera sits relative to the depth camera
// Colour frames are 8-bit RGB PNGs, depth frames 16-bit grey PNGs holding z
// in depth units (0 = no measurement). Lines starting with '#' are comments.
// Only the index files are read up front; frames load on demand.

namespace playback {

// The index files' names inside a sequence folder.
inline constexpr const char* kColourIndexFile = "rgb.txt";
inline constexpr const char* kDepthIndexFile = "depth.txt";
inline constexpr const char* kGroundTruthFile = "groundtruth.txt";
inline constexpr const char* kAccelFile = "accel.txt";
inline constexpr const char* kGyroFile = "gyro.txt";
inline constexpr const char* kIntrinsicsFile = "intrinsics.txt";

// Limits on what the reader accepts.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxLineBytes = 4096;
// Colour and depth frames further apart than this are not paired.
inline constexpr double kMaxPairingGapSeconds = 0.020;
// The largest stream images: 16384 on a side and 32 Mi pixels (8K video fits).
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 25;
// How far a stored quaternion's length may stray from 1.
inline constexpr double kQuaternionNormTolerance = 0.01;

struct StreamGeometry {
    CVD::ImageRef size;
    CameraIntrinsics intrinsics;
};

// The stream's camera on images of half its size, pixel centres kept (the
// distortion acts on normalised coordinates and stays).
StreamGeometry halfSizeGeometry(const StreamGeometry& stream);

struct FrameEntry {
    double timestamp = 0.0;
    // Relative to the folder, with '/' separators.
    std::string name;
    // Line of the index file that names the frame, for error reports.
    std::size_t indexLine = 0;
};

struct PoseSample {
    double timestamp = 0.0;
    TooN::SE3<double> cameraToWorld; // metres
};

struct ImuSample {
    double timestamp = 0.0;
    TooN::Vector<3, double> value = TooN::Zeros;
};

// One colour frame and the depth frame nearest to it in time.
struct FramePair {
    std::size_t colourIndex = 0;
    std::size_t depthIndex = 0;
};

// The camera pose as the engine keeps it: camera to world, translation in
// millimetres, scale 1.
TooN::SIM3<double> toMillimetreSim3(const TooN::SE3<double>& cameraToWorldMetres);

class RgbdSequenceFolder {
public:
    std::filesystem::path folder;
    StreamGeometry colour;
    StreamGeometry depth;
    double depthUnitsPerMetre = 1000.0;
    double frameRate = 30.0;
    // Maps points of the depth camera's frame into the colour camera's frame.
    TooN::SE3<double> depthToColour;

    std::vector<FrameEntry> colourFrames;
    std::vector<FrameEntry> depthFrames;
    std::vector<PoseSample> groundTruth;
    std::vector<ImuSample> accel;
    std::vector<ImuSample> gyro;

    // Colour frames with a depth frame within kMaxPairingGapSeconds, in
    // colour order; each is paired with the nearest depth frame.
    std::vector<FramePair> pairs() const;

    // Load one frame, checking its name against the folder, its PNG layout and
    // its size; refusals are SequenceFormatErrors naming the image file.
    CVD::Image<CVD::Rgb<unsigned char>> loadColour(std::size_t index) const;
    CVD::Image<unsigned short> loadDepth(std::size_t index) const;

    // The ground-truth sample at exactly this timestamp (within 1 microsecond).
    std::optional<TooN::SE3<double>> poseAt(double timestamp) const;
};

// Reads the index files of a folder. Text files over kMaxTextFileBytes, lines
// over kMaxLineBytes, names leaving the folder, timestamps that are not finite
// or do not increase, quaternions that are not finite or near unit length and
// non-positive focal lengths or depth scale throw SequenceFormatError naming
// the file and line. Missing groundtruth, accel and gyro files give empty lists.
RgbdSequenceFolder readRgbdSequence(const std::filesystem::path& folder);

// Produces the images of frame i of a stream for the writer.
using ColourFrameSource = std::function<CVD::Image<CVD::Rgb<unsigned char>>(std::size_t)>;
using DepthFrameSource = std::function<CVD::Image<unsigned short>(std::size_t)>;

struct SequenceWriteOptions {
    // Frames are encoded by this many threads at once; the sources are then
    // called concurrently and must be safe to call so.
    int threads = 1;
    // Called after each frame file is written, with the count so far and the total.
    std::function<void(std::size_t, std::size_t)> progress;
    // How the frames' PNGs are compressed; they read back to the same pixels
    // either way.
    CVD::PngCompression compression = CVD::PngCompression::Fast;
};

// Writes `sequence`'s index files into `folder` (created if needed) and each
// frame the sources produce under the entry's name. The written folder reads
// back with readRgbdSequence to the same contents. What the reader would
// refuse (unsafe names, timestamps that do not increase, non-positive focal
// lengths or scales) throws std::invalid_argument before anything is written;
// images of another size than their stream's and failed writes throw
// std::runtime_error.
void writeRgbdSequence(const std::filesystem::path& folder, const RgbdSequenceFolder& sequence,
                       const ColourFrameSource& colourSource, const DepthFrameSource& depthSource,
                       const SequenceWriteOptions& options = {});

} // namespace playback
