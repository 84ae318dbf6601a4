/*
 * Turns one raw RealSense frame into an output RGBD image with motion rotations, a colour
 * registration map, registered depth and processed colour. process() drives it all: it settles the
 * streams and whether the device's colour camera is calibrated, then fills the motion rotations,
 * obtains a colour map (static, rolling-shutter or plain scaling), registers and filters depth,
 * runs the colour steps and finally records if asked. The colour map and the size of the image its
 * coordinates address are members kept between frames, and they must be settled before they are
 * copied to the output and before the colour steps run. The previous timestamps are also kept,
 * since the motion rotations span two frames. Recording comes last because it reads the working
 * depth and the finished colour image.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "capture/ColorStreamPreparation.h"
#include "capture/DepthToColourRegistration.h"
#include "capture/PostGrabProcessor.h"
#include "capture/RollingShutter.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "drivers/FileRecorder.h"
#include "drivers/ImuHistory.h"
#include "drivers/RawDriverFrame.h"
#include "imaging/ManagedImage.h"
#include "imaging/geometry/DistortionMaps.h"
#include "sensors/CameraDistortionModel.h"
#include "sensors/IntrinsicsFitting.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

using cameraDrivers::CalibrationParameters;
using Matrix3 = TooN::Matrix<3, 3, double>;

// In microseconds, so 2 seconds. A longer gap between two frames gives identity motion; a gap of
// exactly 2000000 is still computed.
constexpr std::int64_t kLargestFrameGap = 2000000;

namespace lines {
// Fixed numbers handed to the error macro to tell the failures apart. They are constants rather
// than the compiler's line counter, so moving code does not change what is reported.
constexpr int kParams = 2291;
constexpr int kRefusedStreams = 2313;
constexpr int kOctaveCameraTooSmall = 1491;
constexpr int kRecordingWithCorrection = 2402;
constexpr int kRecordingWithoutDepth = 2411;
constexpr int kRecordingIntrinsics = 2429;
} // namespace lines

CameraIntrinsics intrinsicsOf(const CalibrationParameters& c)
{
    return CameraIntrinsics(c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.k3, c.p1, c.p2);
}

// The order matters: all three radial terms come before the tangential ones, unlike OpenCV's k1,
// k2, p1, p2, k3. computeDistortionMap receives the values by position.
TooN::Vector<9, float> nineValues(const CalibrationParameters& c)
{
    return TooN::makeVector(c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.k3, c.p1, c.p2);
}

void setIdentity(double (&m)[9])
{
    // In a row-major 3 x 3 matrix the diagonal sits at indices 0, 4 and 8, the multiples of 4.
    for (int i = 0; i < 9; ++i)
        m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

// Rows re-orthonormalised in order (Gram-Schmidt), written row-major.
void writeOrthonormalised(const Matrix3& m, double (&out)[9])
{
    TooN::Vector<3, double> rows[3] = {m[0], m[1], m[2]};
    // Row 0 keeps its direction and is only normalised; rows 1 and 2 absorb the correction. This
    // removes the rounding error gathered in the matrix products. The rows must be linearly
    // independent, because unit() divides by the length of what remains.
    rows[0] = TooN::unit(rows[0]);
    rows[1] = TooN::unit(rows[1] - (rows[1] * rows[0]) * rows[0]);
    rows[2] = TooN::unit(rows[2] - (rows[2] * rows[0]) * rows[0] - (rows[2] * rows[1]) * rows[1]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = rows[r][c];
}

// Only the rotation of the relative transform is kept; the translation plays no part in turning
// rays or changing the basis of a rotation.
Matrix3 rotationBetween(const HVCalibration& calibration, int from, int to)
{
    RigidTransform rigid;
    HVCalibration::relativeTransform(calibration.transforms, from, to, rigid);
    return Aff3<double>::fromRigidTransform(rigid).rotation;
}

// The relative rotation D2^T D1 of two look-ups; identity when either
// fails, since an orientation left at identity would turn the product into
// an absolute orientation.
Matrix3 relativeRotation(sensors::ImuHistory& history, std::int64_t earlier, std::int64_t later)
{
    Matrix3 first = TooN::Identity;
    Matrix3 second = TooN::Identity;
    // Called with the history already locked by computeMotionRotations. The second look-up is
    // skipped when the first one fails.
    if (!rotationAtTime(history, earlier, first) || !rotationAtTime(history, later, second))
        return TooN::Identity;
    return second.T() * first;
}

// A camera reduced by whole octaves (negative: enlarged).
CalibrationParameters octaved(CalibrationParameters b, int octave)
{
    // Sizes are divided as integers and so truncate, while the focal lengths and centre use the
    // exact factor. The distortion terms stay as they are because they act on normalised
    // coordinates, which do not depend on resolution.
    double s = 1.0;
    if (octave > 0) {
        const int f = 1 << octave;
        b.width /= f;
        b.height /= f;
        s = 1.0 / f;
    } else if (octave < 0) {
        const int f = 1 << -octave;
        b.width *= f;
        b.height *= f;
        s = f;
    }
    b.fx = float(b.fx * s);
    b.fy = float(b.fy * s);
    // Pixel centres lie at whole coordinates, so the image edge is at -0.5 and the centre must be
    // shifted by half a pixel before and after scaling. For one octave, cx 959.5 becomes 960 * 0.5
    // - 0.5 = 479.5; scaling it directly would give 479.75.
    b.cx = float((b.cx + 0.5) * s - 0.5);
    b.cy = float((b.cy + 0.5) * s - 0.5);
    return b;
}

// Rays of every pixel of `size` for a camera given at that size.
void raysAt(const CalibrationParameters& camera, CVD::ImageRef size, CVD::Image<TooN::Vector<2, float>>& rays)
{
    // The camera is not rescaled here. Callers bring it to the width of `size` first, otherwise
    // the rays would belong to another resolution.
    const CameraIntrinsics intrinsics = intrinsicsOf(camera);
    const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(intrinsics);
    rays.resize(size);
    intrinsics.fillUndistortedMap(size, *model, rays);
}

// Records the working depth from before projection, not the output's registered depth, together
// with the finished output colour. Throws an internal error when depth correction is active, when
// the frame has no depth, or when either set of intrinsics is unavailable.
void recordRealsenseFrame(const cameraDrivers::RawDriverFrame& raw, const cameraDrivers::RGBDImage& output,
                          const HVCalibration& calibration, int stream, const CVD::Image<unsigned short>& work,
                          bool haveDepth, cameraDrivers::FileRecorder& recorder)
{
    if (calibration.hasDepthCorrection())
        GS_RAISE_INTERNAL_ERROR("Raw frames are recorded only without depth correction",
                                lines::kRecordingWithCorrection);
    // The streams are replaced on a copy, leaving the caller's raw frame with its own streams.
    cameraDrivers::RawDriverFrame frame = raw;
    frame.reset();
    if (!haveDepth)
        GS_RAISE_INTERNAL_ERROR("Raw recording of a frame without depth", lines::kRecordingWithoutDepth);
    frame.setDepthStream(work.data(), work.size(), 1, nullptr, 0.001);
    frame.setColorStream(output.mColor.data(), output.mColor.size(), 0, stream, nullptr);
    CalibrationParameters colour;
    CalibrationParameters depth;
    if (!calibration.getComponentIntrinsics(HVCalibration::componentIndexForStream(stream), colour, false) ||
        !calibration.getComponentIntrinsics(1, depth, false))
        GS_RAISE_INTERNAL_ERROR("Raw recording without colour or infrared intrinsics", lines::kRecordingIntrinsics);
    // The intrinsics are scaled to the widths of the images actually recorded, which can differ
    // from the calibrated sizes.
    colour = colour.scaledToWidth(output.mColor.size().x);
    depth = depth.scaledToWidth(work.size().x);
    recorder.recordDirect(frame, colour, depth, nullptr, 0);
}

} // namespace

int octaveBetween(const CalibrationParameters& a, const CalibrationParameters& b)
{
    if (a.width < 10 || a.height < 10 || b.width < 10 || b.height < 10) {
        Tlog::line() << "octaveBetween: cameras below 10 x 10 pixels" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Colour camera smaller than 10 x 10 pixels", lines::kOctaveCameraTooSmall);
    }
    const float product = a.fx / b.fx * float(b.width) * 0.0625f;
    // Example: A has fx 300, B has fx 1800 and width 1920. The product is 300 / 1800 * 1920 / 16 =
    // 20, so w16 is 320 and log2(1920 / 320) = 2.58 gives 2 octaves.
    const int w16 = 16 * int(double(product) + 0.5);
    // Reached when B would be less than 8 pixels wide at A's focal length, which rounds to zero.
    // Returning here avoids dividing by that zero.
    if (w16 <= 0)
        return 0;
    // The cast truncates toward zero, so neither a reduction nor an enlargement is reported until
    // the ratio reaches a full factor of two: a ratio of 0.6 gives -0.74 and thus 0.
    return int(std::log2(float(b.width) / float(w16)));
}

void RealsensePostGrabProcessor::computeMotionRotations(std::int64_t depthTimestamp, std::int64_t colorTimestamp,
                                                        const HVCalibration& calibration, sensors::ImuHistory& history,
                                                        int colorStream, int depthOffset, int colorOffset,
                                                        cameraDrivers::RGBDImage& output)
{
    // The new timestamps are stored before the gap test can return, so the frame after a gap is
    // measured from this one. The members start at 0, so a first frame stamped later than 2
    // seconds takes the identity path.
    const std::int64_t previousDepth = mPreviousDepthTimestamp;
    const std::int64_t previousColor = mPreviousColorTimestamp;
    mPreviousDepthTimestamp = depthTimestamp;
    mPreviousColorTimestamp = colorTimestamp;
    // A gap in either stream resets both rotations.
    if (depthTimestamp - previousDepth > kLargestFrameGap || colorTimestamp - previousColor > kLargestFrameGap) {
        setIdentity(output.mDepthMotionRotation);
        setIdentity(output.mColorMotionRotation);
        return;
    }
    // Both timestamps of a stream get the same offset, which moves the interval along the gyro
    // history without changing its length.
    std::int64_t d2 = depthTimestamp + depthOffset;
    std::int64_t d1 = previousDepth + depthOffset;
    std::int64_t c2 = colorTimestamp + colorOffset;
    std::int64_t c1 = previousColor + colorOffset;
    Matrix3 Md = TooN::Identity;
    Matrix3 Mc = TooN::Identity;
    history.lock();
    // The lock is released by hand, so the catch block must unlock before passing the exception
    // on; otherwise the history would stay locked for its other users.
    try {
        if (!history.samples().empty()) {
            const std::int64_t newest = history.samples().back().timestampUs;
            // 64-bit shifts: a frame far from the history must not wrap.
            if (d2 > newest) {
                // The whole interval slides back so that it ends at the newest sample and keeps
                // its length. With newest 1000000, d2 1010000 and d1 977000, d1 becomes 967000 and
                // d2 1000000, still 33000 apart. d1 must be moved first, because its shift is
                // computed from the old d2.
                d1 -= d2 - newest;
                d2 = newest;
            }
            if (c2 > newest) {
                c1 -= c2 - newest;
                c2 = newest;
            }
            Md = relativeRotation(history, d1, d2);
            Mc = relativeRotation(history, c1, c2);
        }
    } catch (...) {
        history.unlock();
        throw;
    }
    history.unlock();
    const Matrix3 A1 = rotationBetween(calibration, 1, 5);
    const Matrix3 A2 = rotationBetween(calibration, 1, HVCalibration::transformIndexForStream(colorStream));
    // Multiplying by A on the left and its transpose on the right re-expresses the same turn in
    // the axes of the target camera: the angle stays, the axis changes. With an empty history Md
    // and Mc are identity and so are the results, up to rounding.
    writeOrthonormalised(A1 * Md * A1.T(), output.mDepthMotionRotation);
    writeOrthonormalised(A2 * Mc * A2.T(), output.mColorMotionRotation);
}

void RealsensePostGrabProcessor::buildStaticColorMap(const cameraDrivers::RawDriverFrame& raw,
                                                     const HVCalibration& calibration, CVD::ImageRef outputSize,
                                                     int colorStream, BufferAllocator*, ThreadPool* pool)
{
    // process() calls this only when the device's own intrinsics for the component are present
    // with a positive size, and only while mColorMap is empty.
    const CVD::ImageRef rawSize = raw.imageSize(colorStream);
    const int c = HVCalibration::componentIndexForStream(colorStream);
    CalibrationParameters a;
    CalibrationParameters b;
    calibration.getComponentIntrinsics(c, a, false);
    calibration.getComponentIntrinsics(c, b, true);
    // The calibrated camera is brought to the output width and the device's camera to the raw
    // image width, so the octave between them says how far the raw colour image should be halved
    // before it is sampled.
    const CalibrationParameters ownAtOutput = a.scaledToWidth(outputSize.x);
    b = b.scaledToWidth(rawSize.x);
    const int octave = octaveBetween(ownAtOutput, b);
    Tlog::line() << "Colour map: calibrated " << ownAtOutput.width << " x " << ownAtOutput.height << ", device "
                 << b.width << " x " << b.height << std::endl;
    Tlog::line() << "Octave: " << octave << std::endl;
    const CalibrationParameters reduced = octaved(b, octave);
    Tlog::line() << "Intr octaved: " << reduced.fx << " " << reduced.fy << " " << reduced.cx << " " << reduced.cy << " "
                 << reduced.k1 << " " << reduced.k2 << " " << reduced.k3 << " " << reduced.p1 << " " << reduced.p2
                 << " " << std::endl;
    if (!calibration.overrideCameraHelper(c))
        GS_RAISE_INTERNAL_ERROR("Colour map without the device's camera", rolling_shutter_lines::kNoOverrideHelper);
    if (!calibration.componentCameraHelper(c))
        GS_RAISE_INTERNAL_ERROR("Colour map without the calibrated camera", rolling_shutter_lines::kNoOwnHelper);
    // The radius limit comes from the reduced camera, the same one that projects the rays below,
    // so limit and projection agree.
    const float limit =
        float(maxUndistortedRadiusSquared(intrinsicsOf(reduced), CVD::ImageRef(reduced.width, reduced.height)));
    CVD::Image<TooN::Vector<2, float>> rays;
    // Each output pixel becomes a ray through the calibrated camera, and the reduced device model
    // then projects that ray to a position in the reduced colour image.
    raysAt(ownAtOutput, outputSize, rays);
    // Built aside and assigned once complete: a failed build leaves no map,
    // so the next frame tries again.
    CVD::Image<HVVector<2, float, float>> map(outputSize);
    const int parts = std::min(GSGlobals::instance().workerThreadCount(), 4);
    computeDistortionMap(rays, nineValues(reduced), limit, map, parts, pool);
    mColorMap = map;
    // The map's coordinates are positions in the reduced colour image, not the raw one, so its
    // size is stored along with the map and later passed to the output.
    mColorMapSourceSize[0] = reduced.width;
    mColorMapSourceSize[1] = reduced.height;
}

void RealsensePostGrabProcessor::buildRollingShutterColorMap(const cameraDrivers::RawDriverFrame& raw,
                                                             const HVCalibration& calibration,
                                                             sensors::ImuHistory* history, CVD::ImageRef outputSize,
                                                             int frameRate, int colorStream, BufferAllocator* allocator,
                                                             ThreadPool*)
{
    const int c = HVCalibration::componentIndexForStream(colorStream);
    const int x = HVCalibration::transformIndexForStream(colorStream);
    if (!calibration.overrideCameraHelper(c))
        GS_RAISE_INTERNAL_ERROR("Rolling-shutter map without the device's camera",
                                rolling_shutter_lines::kNoOverrideHelper);
    CalibrationParameters device;
    calibration.getComponentIntrinsics(c, device, true);
    const CVD::ImageRef deviceSize(device.width, device.height);
    // Map coordinates address the colour image at half the device resolution. For a 1920 x 1080
    // device the source is 960 x 540 and the coarse grid below is 240 x 135.
    const CVD::ImageRef sourceSize(deviceSize.x >> 1, deviceSize.y >> 1);

    // The coarse grid: one eighth of the device resolution.
    const CVD::ImageRef gridSize(deviceSize.x >> 3, deviceSize.y >> 3);
    CVD::Image<TooN::Vector<2, float>> gridRays;
    raysAt(device.scaledToWidth(gridSize.x), gridSize, gridRays);
    BufferAllocator* scratch = allocator != nullptr ? allocator : GSGlobals::instance().defaultBufferAllocator();
    // U holds the device's rays as they are and V the same rays after the rolling-shutter warp;
    // the difference between them is the correction.
    CVD::ManagedImage<RayMapPixel> U(gridSize, scratch);
    CVD::ManagedImage<RayMapPixel> V(gridSize, scratch);
    for (int i = 0; i < gridSize.y; ++i)
        for (int j = 0; j < gridSize.x; ++j) {
            const TooN::Vector<2, float>& r = gridRays[CVD::ImageRef(j, i)];
            U[CVD::ImageRef(j, i)] = RayMapPixel{{r[0], r[1]}};
        }

    const Matrix3 T = rotationBetween(calibration, 1, x);
    const std::int64_t ts = streamTimestamp(FrameMetadata::fromRawFrame(raw), colorStream);
    const RollingShutterTiming timing =
        rollingShutterTiming(calibration.sensorUid, colorStream, raw.colorMetadata.actualExposure, frameRate);
    std::int64_t mid = 0;
    const int status = warpRaysForRollingShutter(U, history, T, ts, timing, V, mid);
    if (status != 0) {
        // Within 100 ms of the history the frame is only early; beyond that
        // the user is told the correction is off.
        if ((status > 0 || status < -100000) && mMessageCallback)
            mMessageCallback(NoRsCorrectionActive, nullptr);
        // With V equal to U no ray is displaced, so the frame still gets a map, just without the
        // correction.
        for (int i = 0; i < gridSize.y; ++i)
            for (int j = 0; j < gridSize.x; ++j)
                V[CVD::ImageRef(j, i)] = U[CVD::ImageRef(j, i)];
    }

    CalibrationParameters own;
    calibration.getComponentIntrinsics(c, own, false);
    // The uncorrected map is costly but does not depend on the gyro, so it is kept while the
    // output and source sizes stay the same. An empty base map also fails the size test and is
    // built here.
    if (mRollingShutterBaseMap.size() != outputSize || mColorMapSourceSize[0] != sourceSize.x ||
        mColorMapSourceSize[1] != sourceSize.y) {
        if (!calibration.componentCameraHelper(c))
            GS_RAISE_INTERNAL_ERROR("Rolling-shutter map without the calibrated camera",
                                    rolling_shutter_lines::kNoOwnHelper);
        CVD::Image<TooN::Vector<2, float>> rays;
        raysAt(own.scaledToWidth(outputSize.x), outputSize, rays);
        // The device model is scaled to the source size so that the base map and
        // mColorMapSourceSize describe the same image.
        const CalibrationParameters k = device.scaledToWidth(sourceSize.x);
        const float limit = float(maxUndistortedRadiusSquared(intrinsicsOf(k), sourceSize));
        CVD::Image<RayMapPixel> base(outputSize);
        computeDistortionMap(rays, nineValues(k), limit, base, 1, nullptr);
        mRollingShutterBaseMap = base;
    }
    mColorMapSourceSize[0] = sourceSize.x;
    mColorMapSourceSize[1] = sourceSize.y;

    const CalibrationParameters p = own.scaledToWidth(outputSize.x >> 2);
    // The splat below receives only focal lengths and centre, so any real distortion in the
    // calibrated model would be silently ignored. Sums of magnitudes up to 1e-5 count as none; a
    // k1 of 0.01 raises the error.
    if (std::fabs(p.p1) + std::fabs(p.p2) > 1e-5f || std::fabs(p.k1) + std::fabs(p.k2) + std::fabs(p.k3) > 1e-5f) {
        Tlog::line() << "Rolling-shutter correction needs a distortion-free calibrated colour model" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Calibrated colour model has distortion", rolling_shutter_lines::kDistortedColourModel);
    }
    // The correction is gathered on cells of 4 x 4 output pixels, which is why the pinhole camera
    // above is scaled to a quarter of the output width.
    const CVD::ImageRef cells(outputSize.x >> 2, outputSize.y >> 2);
    CVD::ManagedImage<float> weights(cells, scratch);
    CVD::ManagedImage<RayMapPixel> displacement(cells, scratch);
    if (mColorMap.size() != outputSize)
        mColorMap.resize(outputSize);
    const float pinhole[4] = {p.fx, p.fy, p.cx, p.cy};
    splatRayCorrection(V, U, mRollingShutterBaseMap, pinhole, 2, displacement, weights, mColorMap);
}

void RealsensePostGrabProcessor::buildScalingMap(CVD::ImageRef outputSize, CVD::ImageRef colourSize)
{
    // Both sizes must match, since the same output size with another raw colour size needs other
    // factors.
    if (mScalingMap.size() == outputSize && mScalingMapSource == colourSize)
        return;
    CVD::Image<HVVector<2, float, float>> map(outputSize);
    const float sx = float(colourSize.x) / float(outputSize.x);
    const float sy = float(colourSize.y) / float(outputSize.y);
    for (int y = 0; y < outputSize.y; ++y)
        for (int x = 0; x < outputSize.x; ++x) {
            HVVector<2, float, float>& at = map[CVD::ImageRef(x, y)];
            // Maps pixel centre to pixel centre. With 1920 raw columns onto 320 the factor is 6:
            // column 0 lands at 0.5 * 6 - 0.5 = 2.5, the middle of raw columns 0 to 5, and column
            // 319 at 1916.5.
            at[0] = (float(x) + 0.5f) * sx - 0.5f;
            at[1] = (float(y) + 0.5f) * sy - 0.5f;
        }
    mScalingMap = map;
    mScalingMapSource = colourSize;
}

void RealsensePostGrabProcessor::copyRegistrationMap(const CVD::Image<HVVector<2, float, float>>& map,
                                                     cameraDrivers::RGBDImage& output)
{
    cameraDrivers::resizeThreadSafeImage(output.mRegistrationMap, map.size());
    // Copied row by row because the two images may have different strides; only the visible width
    // is taken, not the padding.
    for (int y = 0; y < map.size().y; ++y)
        std::copy_n(map.data() + std::ptrdiff_t(y) * map.stride(), map.size().x,
                    output.mRegistrationMap.data() + std::ptrdiff_t(y) * output.mRegistrationMap.stride());
}

void RealsensePostGrabProcessor::process(cameraDrivers::RawDriverFrame& raw, cameraDrivers::RGBDImage& output,
                                         HVCalibration& calibration, BufferAllocator* allocator,
                                         sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder,
                                         ThreadPool* pool)
{
    // The cast also yields null when no parameters were ever set, so that case ends in the same
    // error as parameters of another sensor family.
    const auto* params = dynamic_cast<const cameraDrivers::RealsenseParams*>(mParams.get());
    if (params == nullptr) {
        Tlog::line() << "RealsensePostGrabProcessor::process: parameters are not RealSense parameters" << std::endl;
        GS_RAISE_INTERNAL_ERROR("RealSense post-grab processing needs RealSense parameters", lines::kParams);
    }
    BufferAllocator* scratch = allocator != nullptr ? allocator : GSGlobals::instance().defaultBufferAllocator();
    const TrackedStreams streams(raw, *params, lines::kRefusedStreams);
    const int s = streams.tracking;
    const int s2 = streams.second;
    const bool haveDepth = streams.depth;
    const bool colourWanted = streams.colourWanted;
    const bool secondWanted = streams.secondWanted;
    // Stays false when colour is not wanted, when the stream has no valid component, or when the
    // device's intrinsics are missing or sized zero. This flag picks between the calibrated maps
    // and plain scaling below.
    bool calibrated = false;
    if (colourWanted) {
        const int c = HVCalibration::componentIndexForStream(s);
        if (c >= 0 && c < HVCalibration::kComponents) {
            const CalibrationComponent& o = calibration.overrideComponents[std::size_t(c)];
            calibrated = !o.intrinsics.empty() && o.width > 0 && o.height > 0;
        }
    }
    const CVD::ImageRef outputSize = targetSizeFromCalibration(calibration, s);

    if (mMessageCallback &&
        ((haveDepth && raw.depthTimeDomain != 0) || (streams.present[2] && raw.colorTimeDomain != 0)))
        mMessageCallback(CamHasNoHardwareTimestamps, nullptr);

    const FrameMetadata rawMetadata = FrameMetadata::fromRawFrame(raw);
    const std::int64_t ts = streamTimestamp(rawMetadata, s);

    bool historyHasSamples = false;
    if (imuHistory != nullptr) {
        // The lock covers only this check and is released before computeMotionRotations, which
        // takes it itself. The samples may change in between, so that method tests for an empty
        // history again.
        imuHistory->lock();
        historyHasSamples = !imuHistory->samples().empty();
        imuHistory->unlock();
    }
    if (historyHasSamples) {
        computeMotionRotations(raw.depthTimeUs, ts, calibration, *imuHistory, s, -25000, s == 2 ? -35000 : -25000,
                               output);
    } else {
        // This path leaves the previous timestamps alone, so once samples arrive the first
        // interval reaches back to the last frame that went through computeMotionRotations.
        setIdentity(output.mDepthMotionRotation);
        setIdentity(output.mColorMotionRotation);
    }

    // Emptiness of the map is what triggers the build. The uncalibrated branch below empties it,
    // so a later calibrated frame builds a new one.
    if (calibrated && !params->streams.correctColorRollingShutter && mColorMap.size().x <= 0)
        buildStaticColorMap(raw, calibration, outputSize, s, scratch, pool);

    output.prepareOutputImages(outputSize, colourWanted, haveDepth, secondWanted);
    // Depth registration is skipped for such a frame, so the depth has to be cleared here.
    if (!haveDepth)
        output.clearDepth();
    output.mMetadata = rawMetadata;

    // Runs on each calibrated frame with correction enabled, and must come before mColorMap is
    // copied into the output below.
    if (calibrated && params->streams.correctColorRollingShutter)
        buildRollingShutterColorMap(raw, calibration, imuHistory, outputSize, params->frameRate, s, scratch, pool);

    if (!calibrated) {
        mColorMap = CVD::Image<HVVector<2, float, float>>();
        mRollingShutterBaseMap = CVD::Image<HVVector<2, float, float>>();
        mColorMapSourceSize[0] = mColorMapSourceSize[1] = 0;
        // The colour image is the device's own, only resized to the output:
        // its registration is that scaling, which the high-resolution path
        // (tag detection, photos) needs to carry the full-size colour image
        // into the depth geometry.
        const CVD::ImageRef rawColour = colourWanted ? raw.imageSize(s) : CVD::ImageRef(0, 0);
        if (rawColour.x > 0 && rawColour.y > 0) {
            buildScalingMap(outputSize, rawColour);
            copyRegistrationMap(mScalingMap, output);
            output.mMapSourceSize[0] = rawColour.x;
            output.mMapSourceSize[1] = rawColour.y;
        } else {
            cameraDrivers::resizeThreadSafeImage(output.mRegistrationMap, CVD::ImageRef(0, 0));
            output.mMapSourceSize[0] = output.mMapSourceSize[1] = 0;
        }
    } else {
        if (mColorMap.size().x > 0 && mColorMap.size().y > 0)
            copyRegistrationMap(mColorMap, output);
        output.mMapSourceSize[0] = mColorMapSourceSize[0];
        output.mMapSourceSize[1] = mColorMapSourceSize[1];
    }

    CVD::Image<unsigned short>& work = mWorkDepth;
    // The working depth lands in a member image, so its storage is reused by the next frame, and
    // the recorder reads it at the end.
    if (haveDepth)
        registerDepthFrame(raw, calibration, imuHistory, outputSize, *params, params->registrationMode == 1,
                           !params->registrationFlag, ts, scratch, output, work, pool);

    const int parts = std::min(GSGlobals::instance().workerThreadCount(), 4);
    // The filter changes the registered output depth only, so a recorded frame keeps the
    // unfiltered working depth.
    if (haveDepth && params->streams.filterDepth)
        removeSparseDepthForSensor(output.mDepth, mDepthFilterPyramids, scratch, parts, pool);

    ColorStreamStep step;
    step.primaryStream = s;
    step.secondaryStream = s2;
    step.raw = &raw;
    step.output = &output;
    step.useColorMap = calibrated;
    step.processor = this;
    step.allocator = scratch;
    step.pool = pool;
    step.equalizeGrey = params->irTrackingEnhance;
    if (colourWanted)
        processRealsenseColorStream(step, false);
    if (secondWanted)
        processRealsenseColorStream(step, true);

    // The depth timestamp tested here was set with the output's metadata earlier in this call.
    if (recorder != nullptr && recorder->shouldRecord(output.mMetadata.depthTimestamp))
        recordRealsenseFrame(raw, output, calibration, s, work, haveDepth, recorder[0]);
}
