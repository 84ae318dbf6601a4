/*
 * Brings a raw depth frame into the colour camera's view as 16-bit depth, or just converts and
 * resizes it when no projection is needed. registerDepthFrame drives the work: it picks the plain
 * or the registered route, derives an octave, converts and reduces the pixels, applies the depth
 * correction, then projects and fills holes. The cameras and ray maps for the projection come from
 * a CameraParametersManager, which the processor keeps between frames and rebuilds when its key no
 * longer matches. Motion compensation reads device rotations from the IMU history under its lock
 * and multiplies them into the depth-to-colour rotation before projecting.
 */
#include "capture/DepthToColourRegistration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "capture/FrameRecords.h"
#include "capture/PostGrabProcessor.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "drivers/ImuHistory.h"
#include "drivers/RawDriverFrame.h"
#include "imaging/DepthResizing.h"
#include "imaging/HalfSampling.h"
#include "imaging/ImageReductions.h"
#include "imaging/ManagedImage.h"
#include "imaging/Resampling.h"
#include "imaging/kernels/DepthConversion.h"
#include "sensors/CameraDistortionModel.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraGeometry.h"
#include "sensors/IntrinsicsFitting.h"
#include "sensors/SensorUID.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/DepthBorderMasking.h"
#include "sensors/calibration/processing/DepthCorrectionOnFrame.h"

namespace {

using cameraDrivers::CalibrationParameters;
using Matrix3 = TooN::Matrix<3, 3, double>;

// Two numberings meet here: the first constant selects intrinsics through getComponentIntrinsics,
// the other two index the calibration's transforms. The value 1 therefore means depth in one and
// the IMU in the other, so the constants cannot be swapped.
constexpr int kDepthComponent = 1;
constexpr int kDepthTransformIndex = 5;
constexpr int kImuTransformIndex = 1;

CameraIntrinsics intrinsicsOf(const CalibrationParameters& c)
{
    return CameraIntrinsics(c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.k3, c.p1, c.p2);
}

CVD::ImageRef sizeOf(const CalibrationParameters& c)
{
    return CVD::ImageRef(c.width, c.height);
}

bool atLeastTenPixels(const CalibrationParameters& c)
{
    return c.width >= 10 && c.height >= 10;
}

// Compares floats exactly, with no tolerance, so the smallest change in calibration makes the
// cached set-up stale. The rotation is not compared; the ray maps depend on intrinsics and size
// alone.
bool sameCamera(const CalibrationParameters& a, const CalibrationParameters& b)
{
    return a.fx == b.fx && a.fy == b.fy && a.cx == b.cx && a.cy == b.cy && a.k1 == b.k1 && a.k2 == b.k2 &&
           a.k3 == b.k3 && a.p1 == b.p1 && a.p2 == b.p2 && a.width == b.width && a.height == b.height;
}

// The rays are made from the distorted model, so raw depth pixels can be projected without
// undistorting the image first.
void buildRays(const CalibrationParameters& camera, CVD::Image<RayMapPixel>& rays)
{
    const CameraIntrinsics intrinsics = intrinsicsOf(camera);
    const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(intrinsics);
    rays.resize(sizeOf(camera));
    buildRayMap(intrinsics, sizeOf(camera), *model, rays);
}

// The camera halved (n > 0) or doubled (n < 0) |n| times.
CalibrationParameters reducedByOctaves(CalibrationParameters c, int n)
{
    for (int i = 0; i < n; ++i) {
        // Integer division drops an odd last column or row, as the image halving does, so the
        // camera keeps the size of the reduced image. A later doubling does not bring that pixel
        // back.
        c.width /= 2;
        c.height /= 2;
        c.fx *= 0.5f;
        c.fy *= 0.5f;
        // Pixel centres lie at whole coordinates, so the image edge is at -0.5 and the centre must
        // be shifted by half a pixel around the scaling. For width 640, cx 319.5 becomes 320 * 0.5
        // - 0.5 = 159.5, the middle of 320 pixels; plain halving would give 159.75.
        c.cx = float((double(c.cx) + 0.5) * 0.5 - 0.5);
        c.cy = float((double(c.cy) + 0.5) * 0.5 - 0.5);
    }
    for (int i = 0; i < -n; ++i) {
        c.width *= 2;
        c.height *= 2;
        c.fx *= 2.0f;
        c.fy *= 2.0f;
        c.cx = float((double(c.cx) + 0.5) * 2.0 - 0.5);
        c.cy = float((double(c.cy) + 0.5) * 2.0 - 0.5);
    }
    return c;
}

Matrix3 toMatrix(const std::array<double, 9>& m)
{
    Matrix3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out(r, c) = m[std::size_t(r * 3 + c)];
    return out;
}

Aff3<double> transformBetween(const HVCalibration& calibration, int from, int to)
{
    RigidTransform rigid;
    HVCalibration::relativeTransform(calibration.transforms, from, to, rigid);
    return Aff3<double>::fromRigidTransform(rigid);
}

// The newest sample time of a locked history; false when it is empty.
bool newestSampleTime(const sensors::ImuHistory& history, std::int64_t& newest)
{
    // The caller must already hold the history's lock, because the sample list is read here
    // directly.
    if (history.samples().empty())
        return false;
    newest = history.samples().back().timestampUs;
    return true;
}

// Holds a history's lock for one scope, also when an exception leaves it.
class HistoryLock {
public:
    explicit HistoryLock(sensors::ImuHistory& history)
        : history_(history)
    {
        history_.lock();
    }
    ~HistoryLock() { history_.unlock(); }
    HistoryLock(const HistoryLock&) = delete;
    HistoryLock& operator=(const HistoryLock&) = delete;

private:
    sensors::ImuHistory& history_;
};

// Copies row by row because the two strides may differ. The extent comes from `to`, so `from` must
// be at least as wide and as high.
void copyRows(const CVD::SubImage<unsigned short>& from, CVD::SubImage<unsigned short>& to)
{
    for (int y = 0; y < to.size().y; ++y)
        std::memcpy(to.data() + std::ptrdiff_t(y) * to.stride(), from.data() + std::ptrdiff_t(y) * from.stride(),
                    std::size_t(to.size().x) * sizeof(unsigned short));
}

// Octave for frames that are not projected, from the widths alone. The integer quotient is at
// least 1, so the logarithm is defined: 1280 to 640 gives 1, 320 to 1280 gives -2, and 1000 to 640
// gives 0, leaving the rest to the later resize.
int plainPathOctave(int depthWidth, int outputWidth)
{
    if (depthWidth <= 0 || outputWidth <= 0)
        return 0;
    if (depthWidth >= outputWidth)
        return CVD::floorLog2(depthWidth / outputWidth);
    return -CVD::floorLog2(outputWidth / depthWidth);
}

// The raw depth converted (and halved when `half`) into `converted`.
void convertRawDepth(const cameraDrivers::RawDriverFrame& raw, bool half, double scale,
                     CVD::Image<unsigned short>& converted, unsigned char parts, ThreadPool* pool)
{
    const CVD::ImageRef size = raw.depthSize;
    const CVD::ImageRef target = half ? CVD::ImageRef(int(size.x * 0.5), int(size.y * 0.5)) : size;
    converted.resize(target);
    // The image views take a mutable pointer, hence the cast on the const frame.
    void* bytes = const_cast<std::uint8_t*>(raw.depthData.data());
    // Selects the pixel type in which the raw bytes are read. Formats 2 and 3 are both read as
    // int; 0 and 1 reach the default as 16-bit values.
    switch (raw.depthFormat) {
    case 4:
        CVD::convertDepthImage(CVD::BasicImage<float>(static_cast<float*>(bytes), size), converted, half, float(scale),
                               parts, pool);
        break;
    case 5:
        CVD::convertDepthImage(CVD::BasicImage<double>(static_cast<double*>(bytes), size), converted, half, scale,
                               parts, pool);
        break;
    case 2:
    case 3:
        CVD::convertDepthImage(CVD::BasicImage<int>(static_cast<int*>(bytes), size), converted, half, scale, parts,
                               pool);
        break;
    default:
        CVD::convertDepthImage(CVD::BasicImage<unsigned short>(static_cast<unsigned short*>(bytes), size), converted,
                               half, scale, parts, pool);
        break;
    }
}

// `source` reduced by n octaves (n < 0: enlarged) into `out`.
void reduceByOctaves(const CVD::SubImage<unsigned short>& source, int n, CVD::Image<unsigned short>& out,
                     BufferAllocator* allocator, unsigned char parts, ThreadPool* pool)
{
    if (n == 0) {
        out.resize(source.size());
        copyRows(source, out);
        return;
    }
    if (n < 0) {
        // A negative n becomes a positive shift: n = -2 turns 320 x 240 into 1280 x 960.
        out.resize(CVD::ImageRef(source.size().x << -n, source.size().y << -n));
        CVD::upsampleNearest(source, out);
        return;
    }
    // The first halving creates the counts that later halvings take as weights, so depth and
    // counts must advance together. With n = 2 a 640 wide image passes through 320 here and 160 in
    // the loop; `size` ends as the last level's size, which `out` then takes.
    CVD::ImageRef size(source.size().x >> 1, source.size().y >> 1);
    CVD::ManagedImage<unsigned short> depth(size, allocator);
    CVD::ManagedImage<unsigned int> counts(size, allocator);
    CVD::halfSampleDepthCounted(source, 0, depth, counts, CVD::ImageRef(0, 0), parts, pool);
    for (int level = 1; level < n; ++level) {
        size = CVD::ImageRef(size.x >> 1, size.y >> 1);
        CVD::ManagedImage<unsigned short> nextDepth(size, allocator);
        CVD::ManagedImage<unsigned int> nextCounts(size, allocator);
        CVD::halfSampleDepthWeighted(depth, counts, 0, nextDepth, nextCounts, CVD::ImageRef(0, 0), parts, pool);
        depth = nextDepth;
        counts = nextCounts;
    }
    out.resize(size);
    copyRows(depth, out);
}

// The device's turn between the depth and the colour exposure, in the depth
// camera; identity when the history cannot answer both times (an orientation
// left at identity would make the product an absolute orientation).
Matrix3 colorMotionCompensation(const cameraDrivers::RawDriverFrame& raw, const HVCalibration& calibration,
                                sensors::ImuHistory* history, int stream, bool rollingShutterCorrected,
                                std::int64_t targetTimestamp)
{
    const Matrix3 identity = TooN::Identity;
    if (history == nullptr)
        return identity;
    // Rotation from the IMU to the depth camera; it carries the gyro's rotations into depth camera
    // axes in the product at the end.
    const Matrix3 Q = transformBetween(calibration, kImuTransformIndex, kDepthTransformIndex).rotation;
    std::int64_t lead = 0;
    if (stream == 2) {
        // The reported exposure is used strictly between 400 and 10000000, otherwise 20000 stands
        // in. The upper bound also makes the narrowing to int lossless.
        const std::int64_t reported = raw.colorMetadata.actualExposure;
        const int exposure = reported > 400 && reported < 10000000 ? int(reported) : 20000;
        int sensorLead = 0;
        if (colorExposureLead(calibration.sensorUid, exposure, sensorLead))
            lead = sensorLead;
        if (!rollingShutterCorrected)
            lead += 2500;
    }
    // Held until the function returns, so the newest time and both rotations come from the same
    // state of the history.
    HistoryLock lock(*history);
    std::int64_t newest = 0;
    if (!newestSampleTime(*history, newest))
        return identity;
    std::int64_t tc = targetTimestamp - lead - 30000;
    std::int64_t td = raw.depthTimeUs - 30000;
    // When the later time lies past the newest sample, both move back by the same amount, because
    // the result depends on the interval between them. With tc 1050000, td 1040000 and newest
    // 1045000 they become 1045000 and 1035000, still 10000 apart.
    const std::int64_t later = std::max(tc, td);
    if (later > newest) {
        tc -= later - newest;
        td -= later - newest;
    }
    Matrix3 Rc = identity;
    Matrix3 Rd = identity;
    if (!rotationAtTime(*history, tc, Rc) || !rotationAtTime(*history, td, Rd))
        return identity;
    // Read from the right: depth camera to IMU, the orientation at the depth time, back through
    // the orientation at the colour time, then to the depth camera again. Equal orientations
    // cancel to identity.
    return Q * Rc.T() * Rd * Q.T();
}

} // namespace

// Takes no lock itself; both callers here hold a HistoryLock around it. A return of 0 from the
// history means success, and `out` is written only after that.
bool rotationAtTime(sensors::ImuHistory& history, std::int64_t time, Matrix3& out)
{
    sensors::ImuInterpolationCache cache;
    std::array<double, 9> rotation{};
    if (history.rotationAt(time, cache, rotation) != 0)
        return false;
    out = toMatrix(rotation);
    return true;
}

std::int64_t streamTimestamp(const FrameMetadata& metadata, int streamType)
{
    switch (streamType) {
    case 2:
        return metadata.colorTimestamp;
    case 3:
        return metadata.secondVisibleTimestamp;
    case 4:
    case 5:
        return metadata.infraredTimestamp;
    default:
        GS_RAISE_INTERNAL_ERROR_DETAIL("No timestamp for this stream type", depth_registration_lines::kStreamTimestamp,
                                       std::to_string(streamType));
    }
}

CalibrationParameters distortionFreeFit(const CalibrationParameters& camera, bool targetCamera)
{
    const CameraIntrinsics intrinsics = intrinsicsOf(camera);
    // Without distortion the camera is returned unchanged, so no refit can disturb its intrinsics.
    if (distortionKind(intrinsics) == 0)
        return camera;
    TooN::Vector<4, float> fitted;
    if (targetCamera) {
        const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(intrinsics);
        undistortedIntrinsicsWithModel(intrinsics, sizeOf(camera), *model, fitted);
    } else {
        undistortedIntrinsics(intrinsics, sizeOf(camera), fitted);
    }
    // Starting from a copy keeps the size and the remaining fields; the fit replaces the focal
    // lengths and centre, and the distortion is cleared to match.
    CalibrationParameters out = camera;
    out.fx = fitted[0];
    out.fy = fitted[1];
    out.cx = fitted[2];
    out.cy = fitted[3];
    out.k1 = out.k2 = out.k3 = out.p1 = out.p2 = 0.0f;
    return out;
}

int registrationOctaveOffset(const CalibrationParameters& target, const CalibrationParameters& depth, int outputWidth)
{
    if (!atLeastTenPixels(target) || !atLeastTenPixels(depth)) {
        Tlog::line() << "registrationOctaveOffset: cameras below 10 x 10 pixels" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Registration camera smaller than 10 x 10 pixels",
                                depth_registration_lines::kOctaveCameraTooSmall);
    }
    const CalibrationParameters tw = distortionFreeFit(target.scaledToWidth(outputWidth), true);
    const CalibrationParameters d = distortionFreeFit(depth, false);
    // The depth width at which both focal lengths agree, counted in blocks of 16 pixels. With a
    // target fx of 600 at the output width, a depth fx of 1200 and depth width 1280, the ratio is
    // 40, matched is 640 and the octave is log2(1280 / 640) = 1.
    const float ratio = tw.fx / d.fx * float(d.width) * 0.0625f;
    const int matched = 16 * int(double(ratio) + 0.5);
    // A ratio below 0.5 rounds to zero blocks; returning here avoids dividing by zero in the
    // logarithm.
    if (matched <= 0)
        return 0;
    // The cast truncates towards zero, so small differences in either direction leave the depth at
    // its size: 640 against 1024 gives -0.68 and thus 0, while 640 against 1600 gives -1.32 and
    // thus -1.
    return int(std::log2(float(depth.width) / float(matched)));
}

// The depth camera passed in must already be reduced by the octave, since mDepthRays takes its
// size and has to fit the reduced image. mKey and mOctave are not set here; registerDepthFrame
// fills them before it caches the object.
CameraParametersManager::CameraParametersManager(const CalibrationParameters& target,
                                                 const CalibrationParameters& depth, bool scaleByHeight, int size,
                                                 bool buildMatchedRayMap, bool buildDepthRayMap)
    : mTarget(target)
    , mDepthCamera(depth)
    , mScaleByHeight(scaleByHeight)
{
    if (!atLeastTenPixels(mTarget) || !atLeastTenPixels(mDepthCamera)) {
        Tlog::line() << "CameraParametersManager: cameras below 10 x 10 pixels" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Registration camera smaller than 10 x 10 pixels",
                                depth_registration_lines::kCameraTooSmall);
    }
    mTargetAtOutput = scaleByHeight ? mTarget.scaledToHeight(size) : mTarget.scaledToWidth(size);
    const CalibrationParameters c = distortionFreeFit(mTargetAtOutput, true);
    const CalibrationParameters b = distortionFreeFit(mDepthCamera, false);

    const float aspect = float(mDepthCamera.width) / float(mDepthCamera.height);
    auto near = [aspect](double value) { return std::fabs(double(aspect) - value) < 1e-4; };
    // The block width keeps the scaled height whole: 12 x 8 at 3:2, where 16 would give a
    // fraction, and 16 x 12 at 4:3 or 16 x 9 at 16:9.
    const int g = near(1.5) && !near(1.0) && !near(4.0 / 3.0) && !near(16.0 / 9.0) && !near(1.6) ? 12 : 16;
    // The next multiple of g strictly above the raw width.
    const int matched = g * int(double(b.width) * double(c.fx / b.fx) / double(g) + 1.0);
    mUndistortedMatched = b.scaledToWidth(matched);
    // Scaled from the camera with its distortion, unlike the line above, because the matched rays
    // must describe the real, distorted depth image.
    mMatchedDepthCamera = mDepthCamera.scaledToWidth(matched);

    if (buildDepthRayMap)
        buildRays(mDepthCamera, mDepthRays);
    if (scaleByHeight) {
        // Negating both focal lengths flips the rays in x and y. These rays exist only in a set-up
        // scaled by height; registerDepthFrame scales by width and leaves them empty.
        CalibrationParameters mirrored = mDepthCamera;
        mirrored.fx = -mirrored.fx;
        mirrored.fy = -mirrored.fy;
        buildRays(mirrored, mMirroredDepthRays);
    }
    if (buildMatchedRayMap)
        buildRays(mMatchedDepthCamera, mMatchedRays);
}

bool CameraParametersManager::madeFor(const Key& key) const
{
    return sameCamera(mKey.target, key.target) && sameCamera(mKey.depth, key.depth) &&
           mKey.outputWidth == key.outputWidth && mKey.rawDepthSize == key.rawDepthSize;
}

bool registerScannedDepthToTarget(const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<RayMapPixel>& rays,
                                  CVD::SubImage<unsigned short>& out, const CalibrationParameters& camera,
                                  const Aff3<double>& transform, const Aff3<double>& imuToDepth,
                                  std::int64_t depthTimestamp, float leadFactor, int scanDuration,
                                  BufferAllocator* allocator, sensors::ImuHistory* imuHistory, unsigned char parts,
                                  ThreadPool* pool)
{
    if (imuHistory == nullptr) {
        Tlog::line() << "registerScannedDepthToTarget: no IMU history" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Scanned depth registration without an IMU history",
                                depth_registration_lines::kNoImuHistory);
    }
    // The rotations are gathered in an inner scope so that the history is unlocked again before
    // the long projection starts.
    std::vector<TooN::Matrix<3, 4, float>> columns;
    {
        HistoryLock lock(*imuHistory);
        std::int64_t newest = 0;
        if (!newestSampleTime(*imuHistory, newest))
            return false;
        const int W = depth.size().x;
        // Leaves before the division by W below.
        if (W <= 0)
            return false;
        const double step = double(scanDuration) / double(W);
        // `a` is the time of the earliest column, `e` of the latest, `m` of the middle one. For
        // 640 columns and a duration of 29000 the step is 45.3125, so e is a + 28955 and m is a +
        // 14500. With a lead factor of 1.5, a lies 43500 before the depth timestamp.
        std::int64_t a = depthTimestamp - std::int64_t(float(scanDuration) * leadFactor);
        std::int64_t e = std::int64_t(double(a) + double(scanDuration) - step + 0.5);
        std::int64_t m = a + std::int64_t(double(W / 2) * step);
        if (e + 10 > newest) {
            // A 64-bit shift: a frame far beyond the history must not wrap.
            const std::int64_t shift = e + 10 - newest;
            a -= shift;
            e -= shift;
            m -= shift;
        }
        Matrix3 mid = TooN::Identity;
        Matrix3 probe = TooN::Identity;
        // The end times are probed before the loop to give up early on a scan the history cannot
        // cover; just the middle rotation is kept.
        if (!rotationAtTime(*imuHistory, m, mid) || !rotationAtTime(*imuHistory, a, probe) ||
            !rotationAtTime(*imuHistory, e, probe))
            return false;
        const Matrix3& Q = imuToDepth.rotation;
        // The factors shared by all columns, computed once. Multiplied by Rn and Q.T() they give
        // the plain transform rotation when Rn equals the middle rotation, so the middle of the
        // scan stays put and the sides turn around it.
        const Matrix3 lead = transform.rotation * Q * mid.T();
        columns.reserve(std::size_t(W));
        // Runs from the latest time to the earliest, so entry 0 of `columns` holds n = W - 1.
        // Reversing the loop would reverse the assumed scan direction.
        for (int n = W - 1; n >= 0; --n) {
            Matrix3 Rn = TooN::Identity;
            // Giving up halfway is harmless to the caller's fallback: the rotations gathered so
            // far are local and `out` has not been written.
            if (!rotationAtTime(*imuHistory, a + std::int64_t(double(n) * step + 0.5), Rn))
                return false;
            const Matrix3 rotation = lead * Rn * Q.T();
            TooN::Matrix<3, 4, float> column;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    column(r, c) = float(rotation(r, c));
                // The translation is the same for every column; the scan compensation covers
                // rotation alone.
                column(r, 3) = float(transform.translation[r]);
            }
            columns.push_back(column);
        }
    }
    CVD::registerDepthToTargetPerColumn(depth, rays, columns, out, camera, allocator, nullptr, parts, pool);
    return true;
}

// Works through the member buffers mConvertedDepth and mReducedDepth and the cached mRegistration,
// so calls on one processor must not overlap. The octave must be settled before conversion,
// because conversion may already perform the first halving.
void RegisteringPostGrabProcessor::registerDepthFrame(
    const cameraDrivers::RawDriverFrame& raw, HVCalibration& calibration, sensors::ImuHistory* imuHistory,
    CVD::ImageRef outputSize, const cameraDrivers::CameraDriverParamsBase& params, bool forceRegistration,
    bool applyDepthScale, std::int64_t targetTimestamp, BufferAllocator* allocator, cameraDrivers::RGBDImage& rgbd,
    CVD::Image<unsigned short>& work, ThreadPool* pool)
{
    BufferAllocator* scratch = allocator != nullptr ? allocator : GSGlobals::instance().defaultBufferAllocator();
    const auto parts = static_cast<unsigned char>(std::min(GSGlobals::instance().workerThreadCount(), 4));
    const cameraDrivers::StreamSelection& streams = params.streams;
    const int s = streams.trackingColorStream;
    const int component = HVCalibration::componentIndexForStream(s);
    const int transformIndex = HVCalibration::transformIndexForStream(s);
    const CVD::ImageRef targetStreamSize = raw.imageSize(s);
    const CVD::ImageRef rawDepthSize = raw.depthSize;

    // The raw bytes are device input: their count must match size and format
    // before anything reads them.
    const int depthBytes = cameraDrivers::depthFormatBytesPerPixel(raw.depthFormat);
    checkRawStream("depth", rawDepthSize, raw.depthData.size(), depthBytes);

    CalibrationParameters T;
    CalibrationParameters D;
    T.rotation = D.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const bool haveTarget = calibration.getComponentIntrinsics(component, T, false);
    const bool haveDepth = calibration.getComponentIntrinsics(kDepthComponent, D, true);

    double u = 1.0;
    bool rescale = false;
    if (applyDepthScale) {
        // Factor from raw units to millimetres: a depthScale of 0.001 gives 1 and needs no
        // rescaling, 0.0001 gives 0.1.
        u = 1000.0 * raw.depthScale;
        rescale = std::fabs(u - 1.0) > 1e-6;
    }
    Aff3<double> X = transformBetween(calibration, kDepthTransformIndex, transformIndex);

    // The areas are multiplied in 64 bits so that large sizes cannot overflow int. Failing any of
    // these tests sends the frame down the plain route instead of raising an error.
    const bool valid = haveTarget && haveDepth && T.isValid() && D.isValid() &&
                       std::int64_t(targetStreamSize.x) * targetStreamSize.y > 0 &&
                       std::int64_t(rawDepthSize.x) * rawDepthSize.y > 0;
    // Compensation changes the rotation from frame to frame, so it rules out the shortcut for
    // coinciding cameras.
    const bool compensating = streams.compensateColorMotion || streams.compensateDepthScan;
    bool registered = false;
    bool plain = !valid;
    if (valid && !forceRegistration && !compensating && T.scaledToWidth(D.width).intrinsicsMatch(D) &&
        isIdentityPose(X))
        plain = true;

    int octave = 0;
    if (!plain) {
        // The calibration may be stored for another resolution than the stream delivers. Scaling
        // comes before the key is formed, so a changed stream size also renews the set-up.
        if (T.width != targetStreamSize.x || T.height != targetStreamSize.y)
            T = T.scaledToWidth(targetStreamSize.x);
        if (D.width != rawDepthSize.x || D.height != rawDepthSize.y)
            D = D.scaledToWidth(rawDepthSize.x);
        const bool same = T.intrinsicsMatch(D);
        const CameraParametersManager::Key key{T, D, outputSize.x, rawDepthSize};
        if (!mRegistration || !mRegistration->madeFor(key)) {
            // Built aside and kept only once complete: a failure leaves the
            // cache empty, so the next frame tries again.
            mRegistration.reset();
            const int n = registrationOctaveOffset(T, D, outputSize.x);
            // Both ray maps are requested because the choice between the reduced and the matched
            // size is made later, per frame.
            auto setUp =
                std::make_shared<CameraParametersManager>(T, reducedByOctaves(D, n), false, outputSize.x, true, true);
            setUp->mKey = key;
            setUp->mOctave = n;
            mRegistration = std::move(setUp);
        }
        octave = mRegistration->mOctave;
        // A set-up can exist and still not be projected through: matching cameras with an identity
        // pose take just its octave.
        registered = !(same && isIdentityPose(X) && !compensating);
    } else {
        octave = plainPathOctave(rawDepthSize.x, outputSize.x);
    }
    mRegistrationOctave = octave;
    rgbd.mMetadata.mDepthRegistered = registered;

    // Numeric formats and scales to 16-bit millimetres, halving on the way
    // when the octave asks for it.
    int n = octave;
    CVD::SubImage<unsigned short> source;
    // A 16-bit image without rescaling or halving is read in place. Otherwise the conversion does
    // the first halving itself and n drops by one: octave 2 is halved once here and once in
    // reduceByOctaves.
    if (raw.depthFormat > 1 || rescale || n > 0) {
        convertRawDepth(raw, n > 0, u, mConvertedDepth, parts, pool);
        if (n > 0)
            --n;
        source = mConvertedDepth;
    } else {
        source = CVD::BasicImage<unsigned short>(reinterpret_cast<unsigned short*>(
                                                     const_cast<std::uint8_t*>(raw.depthData.data())),
                                                 rawDepthSize);
    }

    CVD::Image<unsigned short>& reduced = mReducedDepth;
    reduceByOctaves(source, n, reduced, scratch, parts, pool);

    const CVD::Image<RayMapPixel>* rays = nullptr;
    if (registered) {
        const CVD::ImageRef matched(mRegistration->mMatchedDepthCamera.width,
                                    mRegistration->mMatchedDepthCamera.height);
        const double pixels = double(reduced.size().x) * double(reduced.size().y);
        // Shrinks to the matched size only when the reduced image has over 1.8 times its pixels.
        // 640 x 480 against 464 x 348 is 307200 against a limit of about 290650 and is resized;
        // against 656 x 492 it is copied. `rays` must follow the same choice, as the projection
        // pairs pixels with rays.
        if (pixels > 1.8 * double(matched.x) * double(matched.y)) {
            work.resize(matched);
            CVD::resizeDepthTolerant(reduced, work, 0.05f, parts, pool);
            rays = &mRegistration->mMatchedRays;
        } else {
            work.resize(reduced.size());
            copyRows(reduced, work);
            rays = &mRegistration->mDepthRays;
        }
        if (work.size() != rays->size())
            GS_RAISE_INTERNAL_ERROR("Working depth is not of its ray map's size",
                                    depth_registration_lines::kWorkNotOfRayMapSize);
    } else if (reduced.size().x == outputSize.x) {
        work.resize(reduced.size());
        copyRows(reduced, work);
    } else {
        work.resize(outputSize);
        CVD::resizeDepthTolerant(reduced, work, 0.05f, parts, pool);
    }

    // Runs in place while the pixels still lie in the depth camera's grid; after the projection
    // they would belong to the colour camera.
    if (calibration.hasDepthCorrection() && !calibration.depthCorrectionSwitch) {
        applyDepthCorrectionToFrame(calibration, work, work, false, parts, pool);
        maskDepthImageBorders(calibration, work);
    }

    if (!registered) {
        // The branch above compared widths only, so the height may still differ from the output;
        // nearest resizing settles that.
        if (work.size() == rgbd.mDepth.size())
            copyRows(work, rgbd.mDepth);
        else
            CVD::resizeDepthNearest(work, rgbd.mDepth, 0, parts, pool);
        return;
    }

    Aff3<double> A = X;
    // Multiplied on the right, so the turn acts in depth camera axes before the calibrated
    // rotation. The translation stays as calibrated.
    if (streams.compensateColorMotion && (s == 2 || s == 3))
        A.rotation = A.rotation * colorMotionCompensation(raw, calibration, imuHistory, s,
                                                          streams.correctColorRollingShutter, targetTimestamp);

    CVD::ManagedImage<unsigned short> projected(outputSize, scratch);
    // Cleared once for both attempts: a scan registration that returns false has not touched the
    // image, so the rigid projection below starts from zeros too.
    projected.zero();
    bool done = false;
    if (streams.compensateDepthScan) {
        const Aff3<double> imuToDepth = transformBetween(calibration, kImuTransformIndex, kDepthTransformIndex);
        done = registerScannedDepthToTarget(work, *rays, projected, mRegistration->mTargetAtOutput, A, imuToDepth,
                                            raw.depthTimeUs, 1.5f, 29000, scratch, imuHistory, parts, pool);
        if (!done)
            Tlog::line() << "Depth scan not covered by the IMU history: registered without scan compensation"
                         << std::endl;
    }
    // A scan the history cannot cover is projected rigidly rather than
    // shipped as a frame without depth.
    if (!done)
        CVD::registerDepthToTarget(work, *rays, projected, mRegistration->mTargetAtOutput, A, scratch, nullptr, false,
                                   parts, pool);
    // Copies mDepth's full extent, so outputSize must cover it. Filling then reads `projected` and
    // writes mDepth, keeping the unfilled projection apart from the result.
    copyRows(projected, rgbd.mDepth);
    CVD::fillRegistrationHoles(projected, rgbd.mDepth, 2, 100, 0, parts, pool);
}
