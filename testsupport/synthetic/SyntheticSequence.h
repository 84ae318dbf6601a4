#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "sensors/BasicCamera.h"
#include "testsupport/synthetic/DepthNoiseModel.h"
#include "testsupport/synthetic/SyntheticCameraPath.h"
#include "testsupport/synthetic/SyntheticScene.h"

namespace synthetic {

enum class NoiseLevel { None, Realistic };

// "none" or "realistic"; nullopt for anything else.
std::optional<NoiseLevel> noiseLevelFromName(const std::string& name);

struct SyntheticSequenceOptions {
    SceneKind scene = SceneKind::Room;
    int frames = 60;
    double frameRate = 30.0;
    // Runs the camera path this much faster (see SyntheticCameraPath); the
    // studio's sweep period stays frames / frameRate in path time.
    double speed = 1.0;
    std::uint64_t seed = 1;
    NoiseLevel noise = NoiseLevel::None;
    // Each stream's size and intrinsics. Radial coefficients select the
    // radial camera model; tangential ones are refused.
    playback::StreamGeometry colour{CVD::ImageRef(640, 480), CameraIntrinsics(525.0f, 525.0f, 319.5f, 239.5f)};
    playback::StreamGeometry depth{CVD::ImageRef(640, 480), CameraIntrinsics(525.0f, 525.0f, 319.5f, 239.5f)};
    // Depth camera frame to colour camera frame; identity puts both at one spot.
    TooN::SE3<double> depthToColour;
    double depthUnitsPerMetre = 1000.0;
    double imuRate = 240.0;
    // 0: as many as the machine has cores.
    int threads = 0;
    // Colour rays per pixel along each axis. 1 casts one ray through the
    // pixel centre (textures alias as the camera moves); n > 1 averages an
    // n x n grid over the pixel's area, so a texture moves smoothly with the
    // camera, as in a real lens-and-sensor image.
    int colourSamplesPerAxis = 1;
    // Prints the studio's AprilTags (studioAprilTags) into the colour
    // images; generateSyntheticSequence then also writes their centres to
    // "apriltag-targets.txt" in the folder. Studio only.
    bool aprilTags = false;
    // Prints two scale bars' end tags (studioScaleBarTags) instead. Studio
    // only, not with aprilTags (they share a spot).
    bool scaleBarTags = false;
    // Cuts a pit into the table (tableTopPit). Table top only.
    bool tablePit = false;
    // How the camera looks along the corridor (the pan of the view that
    // holds both walls takes the sequence's length). Corridor only.
    CorridorView corridorView = CorridorView::Ahead;
    // Paints the enclosing walls with vertical stripes this many metres
    // apart (SyntheticScene::stripeWalls); 0 keeps their texture.
    double wallStripePeriod = 0.0;
    std::function<void(std::size_t done, std::size_t total)> progress;
};

// The sizes of the playback camera's default streams: 1280 x 720 colour and
// 848 x 480 depth, the colour camera 15 mm beside the depth camera.
SyntheticSequenceOptions playbackCameraDefaults();

// Renders frames of a scene seen along a camera path with the stream
// geometry of the options. Rendering is const and may run on many threads.
class SyntheticRenderer {
public:
    explicit SyntheticRenderer(const SyntheticSequenceOptions& options);
    ~SyntheticRenderer();

    const SyntheticScene& scene() const { return scene_; }
    const SyntheticCameraPath& path() const { return path_; }
    const BasicCamera& depthCamera() const { return *depthCamera_; }
    const BasicCamera& colourCamera() const { return *colourCamera_; }

    double frameTime(int frame) const { return frame / options_.frameRate; }
    DepthRender renderDepth(const TooN::SE3<double>& depthCameraToWorld) const;
    CVD::Image<CVD::Rgb<unsigned char>> renderColour(const TooN::SE3<double>& colourCameraToWorld) const;

    // A frame as stored: noise applied as the options ask.
    CVD::Image<unsigned short> depthFrame(int frame) const;
    CVD::Image<CVD::Rgb<unsigned char>> colourFrame(int frame) const;

private:
    void renderColourOverArea(const TooN::Matrix<3, 3, double>& rotation, const TooN::Vector<3, double>& origin, int n,
                              CVD::Image<CVD::Rgb<unsigned char>>& image) const;
    struct RayTable;

    SyntheticSequenceOptions options_;
    SyntheticScene scene_;
    SyntheticCameraPath path_;
    std::unique_ptr<BasicCamera> depthCamera_;
    std::unique_ptr<BasicCamera> colourCamera_;
    std::unique_ptr<RayTable> depthRays_;
    std::unique_ptr<RayTable> colourRays_;
    DepthNoiseModel depthNoise_;
    ColourNoiseModel colourNoise_;
};

// The index, poses and IMU samples the options describe (no images).
playback::RgbdSequenceFolder describeSyntheticSequence(const SyntheticSequenceOptions& options,
                                                       const SyntheticCameraPath& path);

// How test sequences store their frames: every build makes them afresh and
// every scan of them decodes them, so the quickest encoding of the same
// pixels to write and to read. Their noise leaves little for deflate: stored
// frames take about twice the space, not more.
inline constexpr CVD::PngCompression kTestSequenceCompression = CVD::PngCompression::Stored;

// Writes the sequence into `folder` in the layout readRgbdSequence reads.
// Equal options give byte-identical folders. Invalid options throw
// std::invalid_argument.
void generateSyntheticSequence(const std::filesystem::path& folder, const SyntheticSequenceOptions& options);

} // namespace synthetic
