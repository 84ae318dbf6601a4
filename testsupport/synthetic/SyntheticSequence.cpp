/*
 * Renders synthetic RGB-D sequences with ground truth and IMU samples and writes them to a folder.
 * The renderer checks its options first, then builds the scene, the camera path, both cameras and
 * a table of pixel rays for each; rendering only reads these, so frames can be made in any order.
 * A frame number becomes a time, the path turns the time into a pose, rays are cast from it into
 * the scene, and noise is applied last. The sequence description takes its poses from the same
 * path, so images and ground truth agree.
 */
#include "testsupport/synthetic/SyntheticSequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include "sensors/LinearCamera.h"
#include "testsupport/synthetic/SyntheticAprilTags.h"
#include "sensors/TarnCamera.h"
#include "testsupport/synthetic/NormalSampler.h"

namespace synthetic {
namespace {

// Frame numbers then end at 99999, which fits the six digits frameName pads to.
constexpr int kMaxFrames = 100000;
constexpr int kMaxImageSide = 8192;

void validateStream(const char* name, const playback::StreamGeometry& stream)
{
    const CameraIntrinsics& k = stream.intrinsics;
    if (stream.size.x <= 0 || stream.size.y <= 0 || stream.size.x > kMaxImageSide || stream.size.y > kMaxImageSide)
        throw std::invalid_argument(std::string(name) + " image size out of range");
    for (int i = 0; i < CameraIntrinsics::kCount; ++i)
        if (!std::isfinite(k[i]))
            throw std::invalid_argument(std::string(name) + " intrinsics must be finite");
    if (!(k.fx > 0.0f) || !(k.fy > 0.0f))
        throw std::invalid_argument(std::string(name) + " focal lengths must be positive");
    if (k.p1 != 0.0f || k.p2 != 0.0f)
        throw std::invalid_argument(std::string(name) + " tangential distortion is not supported");
}

// Range checks are written as negated conditions so that NaN, for which > and <= are both false,
// is refused as well. Options tied to one scene are refused with any other instead of being
// ignored.
void validate(const SyntheticSequenceOptions& options)
{
    if (options.frames < 1 || options.frames > kMaxFrames)
        throw std::invalid_argument("frame count must lie in 1.." + std::to_string(kMaxFrames));
    if (!(options.frameRate > 0.0) || !std::isfinite(options.frameRate))
        throw std::invalid_argument("frame rate must be positive");
    if (!(options.speed > 0.0) || !(options.speed <= 100.0))
        throw std::invalid_argument("speed factor must lie in (0, 100]");
    if (!(options.imuRate > 0.0) || !std::isfinite(options.imuRate))
        throw std::invalid_argument("IMU rate must be positive");
    if (!(options.depthUnitsPerMetre > 0.0) || !std::isfinite(options.depthUnitsPerMetre))
        throw std::invalid_argument("depth units per metre must be positive");
    if (options.colourSamplesPerAxis < 1 || options.colourSamplesPerAxis > 16)
        throw std::invalid_argument("colour samples per axis must lie in 1..16");
    if (options.aprilTags && options.scene != SceneKind::Studio)
        throw std::invalid_argument("AprilTags are printed in the studio only");
    if (options.scaleBarTags && options.scene != SceneKind::Studio)
        throw std::invalid_argument("scale-bar tags are printed in the studio only");
    if (options.tablePit && options.scene != SceneKind::TableTop)
        throw std::invalid_argument("the pit is cut into the table-top scene's table only");
    if (options.corridorView != CorridorView::Ahead && options.scene != SceneKind::Corridor)
        throw std::invalid_argument("the view that holds both walls is the corridor's only");
    if (!(options.wallStripePeriod >= 0.0) || !std::isfinite(options.wallStripePeriod))
        throw std::invalid_argument("the wall stripes' period must be 0 or more metres");
    if (options.scaleBarTags && options.aprilTags)
        throw std::invalid_argument("scale-bar tags and AprilTag targets share a spot");
    validateStream("colour", options.colour);
    validateStream("depth", options.depth);
}

// Any nonzero radial coefficient selects the radial model. Neither camera receives the tangential
// coefficients, which loses nothing because validateStream has refused nonzero ones.
std::unique_ptr<BasicCamera> makeCamera(const playback::StreamGeometry& stream)
{
    const CameraIntrinsics& k = stream.intrinsics;
    if (k.k1 == 0.0f && k.k2 == 0.0f && k.k3 == 0.0f)
        return std::make_unique<LinearCamera>(stream.size, std::vector<float>{k.fx, k.fy, k.cx, k.cy});
    return std::make_unique<TarnCamera>(std::vector<float>{k.fx, k.fy, k.cx, k.cy, k.k1, k.k2, k.k3}, stream.size,
                                        1000, 0.0f);
}

std::string frameName(const char* folder, int frame)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s/%06d.png", folder, frame);
    return buffer;
}

} // namespace

// Ray directions (x, y, 1) in the camera frame, one per pixel centre, and
// for each square block of pixels a cone in the camera frame that holds its
// rays: the renderers look for the solids a block's rays may meet once per
// block and frame instead of once per ray.
struct SyntheticRenderer::RayTable {
    // Block side in pixels; blocks at the right and lower edges are cut to the image. An 848 x 480
    // image splits into 53 x 30 = 1590 blocks.
    static constexpr int kBlockSide = 16;

    struct Block {
        int u0, v0, u1, v1; // pixels u0 <= u < u1, v0 <= v < v1
        TooN::Vector<3, double> axis;
        double halfAngle;
    };

    CVD::ImageRef size;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<Block> blocks;

    RayTable(const BasicCamera& camera, CVD::ImageRef imageSize) : size(imageSize)
    {
        const std::size_t count = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
        x.resize(count);
        y.resize(count);
        std::size_t i = 0;
        for (int v = 0; v < size.y; ++v)
            for (int u = 0; u < size.x; ++u, ++i) {
                const auto p = camera.unprojectAccurate(
                    TooN::makeVector(static_cast<float>(u), static_cast<float>(v)));
                x[i] = p[0];
                y[i] = p[1];
            }
        // The rays must all be in place before this loop, because coneOf reads them back.
        for (int v0 = 0; v0 < size.y; v0 += kBlockSide)
            for (int u0 = 0; u0 < size.x; u0 += kBlockSide)
                blocks.push_back(coneOf(u0, v0, std::min(u0 + kBlockSide, size.x), std::min(v0 + kBlockSide, size.y)));
    }

    // rotation * ray(u, v), summed as TooN sums a row times a vector (from
    // 0.0, so that signed zeros come out alike). Written out, the compiler
    // forms the first two rows together and stores them as one pair, which
    // castRay then reads back without a stall.
    TooN::Vector<3, double> rotatedRay(const TooN::Matrix<3, 3, double>& rotation, int u, int v) const
    {
        const std::size_t i = index(u, v);
        const double rx = x[i];
        const double ry = y[i];
        return TooN::makeVector(((0.0 + rotation(0, 0) * rx) + rotation(0, 1) * ry) + rotation(0, 2) * 1.0,
                                ((0.0 + rotation(1, 0) * rx) + rotation(1, 1) * ry) + rotation(1, 2) * 1.0,
                                ((0.0 + rotation(2, 0) * rx) + rotation(2, 1) * ry) + rotation(2, 2) * 1.0);
    }

    TooN::Vector<3, double> ray(int u, int v) const
    {
        const std::size_t i = index(u, v);
        return TooN::makeVector(x[i], y[i], 1.0);
    }

    // Row by row from the top, the order in which the constructor fills x and y.
    std::size_t index(int u, int v) const
    {
        return static_cast<std::size_t>(v) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(u);
    }

private:
    // Axis through the mean of the block's unit rays; the half angle is
    // the widest angle of a ray of the block from it.
    Block coneOf(int u0, int v0, int u1, int v1) const
    {
        // Unit rays give each pixel the same weight; raw rays would pull the axis towards the
        // longer ones. Every ray has z = 1, so the sum cannot be zero and can be normalised.
        TooN::Vector<3, double> sum = TooN::Zeros;
        for (int v = v0; v < v1; ++v)
            for (int u = u0; u < u1; ++u)
                sum += TooN::unit(ray(u, v));
        const TooN::Vector<3, double> axis = TooN::unit(sum);
        double halfAngle = 0.0;
        for (int v = v0; v < v1; ++v)
            for (int u = u0; u < u1; ++u) {
                const TooN::Vector<3, double> r = ray(u, v);
                // atan2 of the cross and dot products gives the angle without r having unit
                // length, and stays accurate for the small angles inside a block, where an arc
                // cosine near 1 loses digits.
                halfAngle = std::max(halfAngle, std::atan2(TooN::norm(r ^ axis), r * axis));
            }
        return {u0, v0, u1, v1, axis, halfAngle};
    }
};

std::optional<NoiseLevel> noiseLevelFromName(const std::string& name)
{
    if (name == "none")
        return NoiseLevel::None;
    if (name == "realistic")
        return NoiseLevel::Realistic;
    return std::nullopt;
}

SyntheticSequenceOptions playbackCameraDefaults()
{
    SyntheticSequenceOptions options;
    // Principal points are (size - 1) / 2, the image middle when pixel centres sit at integers:
    // (1280 - 1) / 2 = 639.5.
    options.colour = {CVD::ImageRef(1280, 720), CameraIntrinsics(910.0f, 910.0f, 639.5f, 359.5f)};
    options.depth = {CVD::ImageRef(848, 480), CameraIntrinsics(425.0f, 425.0f, 423.5f, 239.5f)};
    // Seen from the depth camera, the colour camera sits 15 mm to the right,
    // so depth-frame points appear 15 mm further left in the colour frame.
    options.depthToColour = TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(-0.015, 0.0, 0.0));
    return options;
}

// The comma expression runs validate before any member is built, since options_ is declared first;
// the divisions by frameRate for path_ rely on that. Members are built in declaration order: path_
// needs scene_, and each ray table needs its camera. With the default 60 frames at 30 per second
// the path gets 59/30 s, the time of the last frame, and 60/30 = 2 s, the full length.
SyntheticRenderer::SyntheticRenderer(const SyntheticSequenceOptions& options)
    : options_((validate(options), options)), scene_(options.scene),
      path_(scene_, options.seed, (options.frames - 1) / options.frameRate, options.frames / options.frameRate,
            options.speed, options.corridorView),
      depthCamera_(makeCamera(options.depth)), colourCamera_(makeCamera(options.colour)),
      depthRays_(std::make_unique<RayTable>(*depthCamera_, options.depth.size)),
      colourRays_(std::make_unique<RayTable>(*colourCamera_, options.colour.size))
{
    if (options.aprilTags)
        scene_.printTags(studioAprilTags());
    if (options.scaleBarTags)
        scene_.printTags(studioScaleBarTags());
    if (options.tablePit)
        scene_.cutRecess(tableTopPit());
    if (options.wallStripePeriod > 0.0)
        scene_.stripeWalls(options.wallStripePeriod);
    // Otherwise the noise models stay default-constructed; the frame methods apply them either
    // way.
    if (options.noise == NoiseLevel::Realistic) {
        depthNoise_ = DepthNoiseModel::realistic();
        colourNoise_ = ColourNoiseModel::realistic();
    }
}

// Defined here because destroying the unique_ptr members needs RayTable complete, and the header
// only declares it.
SyntheticRenderer::~SyntheticRenderer() = default;

// Pixels whose ray hits nothing keep depth 0 and incidence 0.
DepthRender SyntheticRenderer::renderDepth(const TooN::SE3<double>& cameraToWorld) const
{
    const RayTable& rays = *depthRays_;
    DepthRender render;
    render.size = rays.size;
    render.z.assign(rays.x.size(), 0.0f);
    render.incidence.assign(rays.x.size(), 0.0f);
    const TooN::Matrix<3, 3, double>& rotation = cameraToWorld.get_rotation().get_matrix();
    const TooN::Vector<3, double> origin = cameraToWorld.get_translation();
    for (const RayTable::Block& block : rays.blocks) {
        // A rotation leaves angles unchanged, so only the axis has to be turned into the world;
        // the half angle carries over.
        const auto solids = scene_.solidsNearCone(origin, rotation * block.axis, block.halfAngle);
        for (int v = block.v0; v < block.v1; ++v)
            for (int u = block.u0; u < block.u1; ++u) {
                // With the camera-frame ray scaled to z = 1, the distance along it is z.
                const TooN::Vector<3, double> direction = rays.rotatedRay(rotation, u, v);
                const auto hit = scene_.castRay(origin, direction, solids);
                if (!hit)
                    continue;
                const std::size_t i = rays.index(u, v);
                render.z[i] = static_cast<float>(hit->distance);
                // Cosine of the angle between ray and surface normal, for a unit normal: 1 face
                // on, 0.5 at 60 degrees. The division is needed because direction is longer than 1
                // away from the optical axis, and abs makes the side the normal points to
                // irrelevant.
                render.incidence[i] = static_cast<float>(std::abs(hit->normal * direction) / TooN::norm(direction));
            }
    }
    return render;
}

CVD::Image<CVD::Rgb<unsigned char>> SyntheticRenderer::renderColour(const TooN::SE3<double>& cameraToWorld) const
{
    const RayTable& rays = *colourRays_;
    CVD::Image<CVD::Rgb<unsigned char>> image(rays.size, CVD::Rgb<unsigned char>(0, 0, 0));
    const TooN::Matrix<3, 3, double>& rotation = cameraToWorld.get_rotation().get_matrix();
    const TooN::Vector<3, double> origin = cameraToWorld.get_translation();
    const int n = options_.colourSamplesPerAxis;
    if (n > 1) {
        renderColourOverArea(rotation, origin, n, image);
        return image;
    }
    for (const RayTable::Block& block : rays.blocks) {
        const auto solids = scene_.solidsNearCone(origin, rotation * block.axis, block.halfAngle);
        for (int v = block.v0; v < block.v1; ++v)
            for (int u = block.u0; u < block.u1; ++u) {
                const TooN::Vector<3, double> direction = rays.rotatedRay(rotation, u, v);
                if (const auto hit = scene_.castRay(origin, direction, solids))
                    image[CVD::ImageRef(u, v)] = scene_.shade(*hit);
            }
    }
    return image;
}

// Box filter over each pixel's square: n x n rays at the centres of equal
// sub-squares, averaged (a missed ray counts as black, like the one-ray path).
void SyntheticRenderer::renderColourOverArea(const TooN::Matrix<3, 3, double>& rotation,
                                             const TooN::Vector<3, double>& origin, int n,
                                             CVD::Image<CVD::Rgb<unsigned char>>& image) const
{
    const double inverseCount = 1.0 / (n * n);
    for (int v = 0; v < image.size().y; ++v)
        for (int u = 0; u < image.size().x; ++u) {
            double sum[3] = {0.0, 0.0, 0.0};
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Samples stay inside the pixel, which spans u - 0.5 to u + 0.5: n = 2 gives u
                    // - 0.25 and u + 0.25.
                    const auto p = colourCamera_->unprojectAccurate(
                        TooN::makeVector(static_cast<float>(u - 0.5 + (i + 0.5) / n),
                                         static_cast<float>(v - 0.5 + (j + 0.5) / n)));
                    const TooN::Vector<3, double> direction = rotation * TooN::makeVector<double>(p[0], p[1], 1.0);
                    // This searches the whole scene: the rays fall off the pixel centres, so at a
                    // block's rim they may leave the cone that was fitted to centre rays.
                    if (const auto hit = scene_.castRay(origin, direction)) {
                        const CVD::Rgb<unsigned char> c = scene_.shade(*hit);
                        sum[0] += c.red;
                        sum[1] += c.green;
                        sum[2] += c.blue;
                    }
                }
            // The divisor is n * n even when rays miss: with n = 2, two hits of red 200 and two
            // misses give 400 * 0.25 = 100. Rounding to nearest keeps a uniformly 255 pixel at
            // 255, where truncation could drop it to 254.
            const auto channel = [&](double s) { return static_cast<unsigned char>(std::lround(s * inverseCount)); };
            image[CVD::ImageRef(u, v)] = CVD::Rgb<unsigned char>(channel(sum[0]), channel(sum[1]), channel(sum[2]));
        }
}

CVD::Image<unsigned short> SyntheticRenderer::depthFrame(int frame) const
{
    const DepthRender render = renderDepth(path_.cameraToWorld(frameTime(frame)));
    // The seed is mixed from the sequence seed, the frame number and a constant, 1 for depth and 2
    // for colour, so a frame's noise does not depend on which frames were rendered before it. This
    // call is also where metres become 16-bit depth units, so it is needed without noise too.
    return depthNoise_.apply(render, options_.depthUnitsPerMetre,
                             mixSeed(options_.seed, static_cast<std::uint64_t>(frame), 1));
}

CVD::Image<CVD::Rgb<unsigned char>> SyntheticRenderer::colourFrame(int frame) const
{
    // The path gives the depth camera's pose, so a colour-frame point goes back into the depth
    // frame first and from there to the world. With the playback defaults the colour camera's
    // centre lands at x = +0.015 m in the depth frame.
    const TooN::SE3<double> colourToWorld = path_.cameraToWorld(frameTime(frame)) * options_.depthToColour.inverse();
    CVD::Image<CVD::Rgb<unsigned char>> image = renderColour(colourToWorld);
    colourNoise_.apply(image, mixSeed(options_.seed, static_cast<std::uint64_t>(frame), 2));
    return image;
}

// Times are frame / frameRate, as in SyntheticRenderer::frameTime, so each listed pose is the one
// its depth image is rendered from. The options are not checked here; a zero rate would spoil the
// divisions, so callers must pass valid ones.
playback::RgbdSequenceFolder describeSyntheticSequence(const SyntheticSequenceOptions& options,
                                                       const SyntheticCameraPath& path)
{
    playback::RgbdSequenceFolder sequence;
    sequence.colour = options.colour;
    sequence.depth = options.depth;
    sequence.depthUnitsPerMetre = options.depthUnitsPerMetre;
    sequence.frameRate = options.frameRate;
    sequence.depthToColour = options.depthToColour;
    for (int frame = 0; frame < options.frames; ++frame) {
        const double t = frame / options.frameRate;
        sequence.colourFrames.push_back({t, frameName("rgb", frame), 0});
        sequence.depthFrames.push_back({t, frameName("depth", frame), 0});
        sequence.groundTruth.push_back({t, path.cameraToWorld(t)});
    }
    // IMU samples cover the frames' time span, from the first frame on.
    const double end = (options.frames - 1) / options.frameRate;
    // Each time is computed from k, so rounding does not add up, and the 1e-12 keeps a last sample
    // that falls on the end but rounds just past it. The defaults, 60 frames at 30 and IMU samples
    // at 240 per second, end at 59/30 s = 472/240 s, so k runs from 0 to 472 and gives 473
    // samples.
    for (long k = 0; k / options.imuRate <= end + 1e-12; ++k) {
        const double t = static_cast<double>(k) / options.imuRate;
        sequence.accel.push_back({t, path.specificForce(t)});
        sequence.gyro.push_back({t, path.angularVelocity(t)});
    }
    return sequence;
}

void generateSyntheticSequence(const std::filesystem::path& folder, const SyntheticSequenceOptions& options)
{
    // Building the renderer first makes invalid options throw before anything is written. The
    // callbacks below hold a reference to it, so it must live until the write returns.
    const SyntheticRenderer renderer(options);
    const playback::RgbdSequenceFolder sequence = describeSyntheticSequence(options, renderer.path());
    playback::SequenceWriteOptions writeOptions;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    writeOptions.threads =
        options.threads > 0 ? options.threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    writeOptions.progress = options.progress;
    writeOptions.compression = kTestSequenceCompression;
    playback::writeRgbdSequence(
        folder, sequence, [&](std::size_t i) { return renderer.colourFrame(static_cast<int>(i)); },
        [&](std::size_t i) { return renderer.depthFrame(static_cast<int>(i)); }, writeOptions);
    if (options.aprilTags)
        writePrintedTagTargets(folder / "apriltag-targets.txt", renderer.scene().printedTags());
}

} // namespace synthetic
