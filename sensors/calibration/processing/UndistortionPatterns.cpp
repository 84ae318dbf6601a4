/*
 * Turns recorded calibration frames, each showing a plane, into a distance-sorted set of relative
 * depth-error maps. The main routine copies the participating records, applies the camera
 * corrections to each copy, measures depth against the plane at half camera size, then fills
 * holes, smooths and reduces the map to 1/16. Sorting, the closing sentinel and the optional shift
 * estimate follow in that order, because shifts are taken between neighbours in the sorted list.
 * Frame correction can also be used on its own; it changes the record it is given, while the
 * pattern computation changes only the work images of the caller's records.
 */
#include "sensors/calibration/processing/UndistortionPatterns.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>

#include "core/InternalError.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "core/Tlog.h"
#include "imaging/BoxFilter.h"
#include "imaging/HalfSampling.h"
#include "imaging/PlaneFitting.h"
#include "imaging/geometry/UnprojectionMaps.h"
#include "imaging/pyramids/UnprojectionPyramid.h"
#include "imaging/kernels/DepthNormals.h"
#include "imaging/kernels/LocalDepthPlanes.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/calibration/CalibrationAssembly.h"
#include "sensors/calibration/DepthCorrection2020.h"
#include "sensors/calibration/processing/CalibrationImageOps.h"
#include "sensors/calibration/processing/HoleFillingPyramid.h"
#include "sensors/calibration/processing/ShiftEstimation.h"

namespace {

using Vec2f = TooN::Vector<2, float>;
using Vec3f = TooN::Vector<3, float>;

// Marks a pixel without a qualifying measurement. The error map, its pyramid, the hole filling and
// the all-invalid test must agree on this value. Real errors stay far below it: the largest
// possible is about 35.5 million.
constexpr int kInvalidError = INT_MAX;
// Planes are carried through the correction at 1/32 of the camera size, so a 640 x 480 camera
// gives at most 20 x 15 points to fit.
constexpr int kTransferLevel = 5;
constexpr int kPatternLevel = 4;
constexpr int kSmoothingLevel = 2; // max(1, pattern level - 2)
// Error maps are integers in thousandths of a depth unit, so the fraction of a unit survives until
// the maps become double.
constexpr double kErrorScale = 1000.0;
constexpr double kHighFrequencyLimit = 3000.0;
constexpr int kMaxExtraSmoothing = 5;
constexpr double kSentinelFactor = 2.5;
constexpr int kShiftIterations = 15;
constexpr double kShiftDamping = 1.005;
// At this size a pattern is 8 x 4 pixels and the level used for normals is 32 x 16.
const CVD::ImageRef kMinCameraSize(128, 64);

// The camera's unprojection map at a level: the helper's cached map when it
// keeps one, else made for the purpose. Returned as an image of its own.
CVD::Image<Vec2f> unprojectionAt(const BasicCameraHelper& helper, int level)
{
    // Null data in the result means the helper keeps its own map for this level, which is then
    // read instead.
    const CVD::ManagedImage<Vec2f> made =
        makeUnprojectionMap(static_cast<unsigned char>(level), helper, &ThreadSafeBufferAllocator::instance());
    const CVD::SubImage<Vec2f>& source =
        made.data() != nullptr ? static_cast<const CVD::SubImage<Vec2f>&>(made) : helper.unprojectionMap(level);
    // The source may be a view of the local image above, which is gone after the return, so the
    // pixels are copied out.
    CVD::Image<Vec2f> copy(source.size());
    // Copied row by row, since the rows of a sub-image need not follow each other in memory.
    for (int y = 0; y < source.size().y; ++y)
        std::copy_n(&source[CVD::ImageRef(0, y)], source.size().x, &copy[CVD::ImageRef(0, y)]);
    return copy;
}

template <typename T>
CVD::Image<T> deepCopy(const CVD::Image<T>& image)
{
    // The result has pixels of its own, so later in-place changes to it cannot reach the caller's
    // image. An empty image gives an empty copy.
    CVD::Image<T> copy(image.size());
    if (image.size().x > 0 && image.size().y > 0)
        std::copy_n(image.data(), static_cast<std::size_t>(image.size().x) * image.size().y, copy.data());
    return copy;
}

CVD::Image<unsigned char> allValid(CVD::ImageRef size) { return CVD::Image<unsigned char>(size, 255); }

DepthCorrectionSteps allSteps() { return DepthCorrectionSteps{}; }

// Corrects a depth image in place: input and output are the same pixels. The ray map is looked up
// at the pyramid level matching the image and must have exactly its size, otherwise an internal
// error is raised. An empty image gives false, so records without depth pass through.
bool correctDepthImage(const DepthCorrectionParams& params, CVD::Image<unsigned short>& depth,
                       const BasicCameraHelper& camera, DepthUndistortionData* patterns, BufferAllocator* allocator)
{
    if (depth.size().x <= 0 || depth.size().y <= 0)
        return false;
    const int level = pyramidLevelForSize(camera.camera->size, depth.size());
    const CVD::Image<Vec2f> map = unprojectionAt(camera, level);
    if (map.size() != depth.size())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Recorded depth image is not a level of its camera", __LINE__,
                                       std::to_string(depth.size().x) + " x " + std::to_string(depth.size().y));
    CVD::SubImage<unsigned short> output = depth;
    return params.applyDepthCorrection2020Float(depth, map, allSteps(), patterns, allocator, output, 1, nullptr);
}

} // namespace

void transferPlaneThroughCorrection(const BasicCameraHelper& previous, const BasicCameraHelper& corrected,
                                    DepthUndistortionData* patterns, const DepthCorrectionParams& params,
                                    const DepthCorrectionSteps& steps, BufferAllocator* allocator,
                                    CalibrationInputRecord::Plane& plane)
{
    const CVD::Image<Vec2f> before = unprojectionAt(previous, kTransferLevel);
    CVD::Image<unsigned short> rendered(before.size(), 0);
    for (int y = 0; y < before.size().y; ++y) {
        for (int x = 0; x < before.size().x; ++x) {
            // With the plane written n . p = d and a pixel's point p = z * (rx, ry, 1), the depth
            // is z = d / (n . (rx, ry, 1)). For normal (0.6, 0, 0.8), distance 800 and ray (0.5,
            // 0) this is 800 / 1.1 = 727.3, stored as 727.
            const Vec2f& ray = before[CVD::ImageRef(x, y)];
            const float depth =
                plane.distance / (plane.normal[0] * ray[0] + plane.normal[1] * ray[1] + plane.normal[2]);
            // Rejects rays parallel to the plane (infinite), planes behind the camera (negative)
            // and depths too large for the 16-bit image. Such pixels stay 0, which means no depth.
            if (depth >= 1.0f && depth <= 30000.0f)
                rendered[CVD::ImageRef(x, y)] = static_cast<unsigned short>(depth + 0.5f);
        }
    }
    // Starts at zero: if the correction writes nothing, no points are collected below and the
    // plane is kept.
    CVD::Image<unsigned short> correctedDepth(rendered.size(), 0);
    CVD::SubImage<unsigned short> output = correctedDepth;
    params.applyDepthCorrection2020Float(rendered, before, steps, patterns, allocator, output, 1, nullptr);

    // The corrected depth is unprojected with the corrected camera's rays, pixel for pixel, so
    // both the depth change and the camera change reach the new plane.
    const CVD::Image<Vec2f> after = unprojectionAt(corrected, kTransferLevel);
    std::vector<Vec3f> points;
    // Bounded by the smaller of the two sizes, so neither image is read outside its area if the
    // cameras differ in size.
    for (int y = 0; y < std::min(after.size().y, correctedDepth.size().y); ++y) {
        for (int x = 0; x < std::min(after.size().x, correctedDepth.size().x); ++x) {
            const float v = correctedDepth[CVD::ImageRef(x, y)];
            if (v == 0.0f)
                continue;
            const Vec2f& ray = after[CVD::ImageRef(x, y)];
            points.push_back(TooN::makeVector(v * ray[0], v * ray[1], v));
        }
    }
    // A least-squares plane needs three points that are not on one line.
    if (points.size() < 3 || (points.size() == 3 && arePointsCollinear(points))) {
        Tlog::line() << "Calibration plane kept: no corrected depth to fit it to" << std::endl;
        return;
    }
    const PlaneEquation fitted = fitPlaneLeastSquares(points);
    // The fit writes n . p + d = 0; the record keeps n . p = d.
    std::array<float, 3> normal = {fitted.normal[0], fitted.normal[1], fitted.normal[2]};
    // For the plane z = 1000 the fit gives normal (0, 0, 1) and d = -1000, so the record's
    // distance becomes 1000.
    float distance = -fitted.d;
    const float agreement =
        normal[0] * plane.normal[0] + normal[1] * plane.normal[1] + normal[2] * plane.normal[2];
    // A fit can return either of two opposite normals for the same plane. Normal and distance are
    // negated together: (0, 0, -1) with -1000 becomes (0, 0, 1) with 1000. Negating just one would
    // describe a different plane.
    if (agreement < 0.0f) {
        for (float& n : normal)
            n = -n;
        distance = -distance;
    }
    plane.normal = normal;
    plane.distance = distance;
}

bool refitRecordPlane(CalibrationInputRecord& record, int slot, BufferAllocator* allocator)
{
    const CVD::ImageRef size = record.depthImage.size();
    const int level = pyramidLevelForSize(record.camera->camera->size, size);
    const CVD::Image<Vec2f> map = unprojectionAt(*record.camera, level);
    // The record's grey image serves as the mask when there is one; without it every pixel takes
    // part.
    const CVD::Image<unsigned char> mask = record.greyImage.size().x > 0 ? record.greyImage : allValid(size);
    CalibrationInputRecord::Plane& target = record.planes[static_cast<std::size_t>(slot)];
    // The slot's present plane is handed in as the initial value. Here d is the record's distance
    // in both directions, without the sign change that the least-squares fit needs.
    PlaneEquation plane;
    plane.normal = TooN::makeVector(target.normal[0], target.normal[1], target.normal[2]);
    plane.d = target.distance;
    float inlierFraction = 0.0f;
    const bool found = CVD::estimateLocalDepthPlanes(record.depthImage, map, mask, 0.1f, CVD::ImageRef(0, 0), -1,
                                                     0.003f, 0.1f, 2.0f, 2, 2, allocator, plane, nullptr,
                                                     &inlierFraction, nullptr, nullptr, nullptr, true);
    // On failure the slot keeps the plane it had, which in a frame correction is the one just
    // transferred.
    if (found) {
        target.normal = {plane.normal[0], plane.normal[1], plane.normal[2]};
        target.distance = plane.d;
    }
    return found;
}

void correctRecordedFrame(CalibrationInputRecord& record, const DepthCorrectionParams& params,
                          DepthUndistortionData* patterns, CameraHelperCache* cameras)
{
    if (!record.camera)
        return;
    PerThreadStackBufferAllocator allocator;
    // Holds on to the old helper, because the record's camera may be replaced below while the
    // planes must still be rendered through the camera they were measured with.
    const std::shared_ptr<BasicCameraHelper> previous = record.camera;
    bool replaced = false;
    // Exact comparison is intended: with factors of exactly 1 and shifts of exactly 0 the record
    // keeps its camera.
    if (params.focalLengthFactors != std::array<double, 2>{1.0, 1.0} ||
        params.ocShift != std::array<double, 2>{0.0, 0.0}) {
        const CVD::ImageRef size = previous->camera->size;
        // Focal lengths are scaled, while the principal point moves by a fraction of the image
        // size. With fx 500 and factor 1.02 the new fx is 510; with width 640 and shift 0.01, cx
        // moves by 6.4 pixels.
        CameraIntrinsics intrinsics = previous->camera->levelIntrinsics[0];
        intrinsics.fx = static_cast<float>(intrinsics.fx * params.focalLengthFactors[0]);
        intrinsics.fy = static_cast<float>(intrinsics.fy * params.focalLengthFactors[1]);
        intrinsics.cx = static_cast<float>(intrinsics.cx + size.x * params.ocShift[0]);
        intrinsics.cy = static_cast<float>(intrinsics.cy + size.y * params.ocShift[1]);
        if (!isPlausibleCamera(intrinsics, size))
            GS_RAISE_INTERNAL_ERROR("Corrected calibration input camera is implausible", __LINE__);
        // A cached helper is preferred, so records with equal intrinsics can share one. Without a
        // cache, or without a match, a new helper is made.
        std::shared_ptr<BasicCameraHelper> helper = cameras != nullptr ? cameras->findHelper(intrinsics) : nullptr;
        record.camera = helper ? helper : createCameraWithHelper(intrinsics, size, false);
        replaced = true;
    }

    // Must follow the camera replacement, since the correction uses the rays of the record's
    // current camera. Only the main depth image counts as applied; the results for the posed
    // images are not looked at.
    const bool applied = correctDepthImage(params, record.depthImage, *record.camera, patterns, &allocator);
    for (CalibrationInputRecord::PosedDepthImage& posed : record.posedImages)
        correctDepthImage(params, posed.image, *record.camera, patterns, &allocator);

    // With neither the camera nor the depth changed, the planes still hold.
    if (!applied && !replaced)
        return;
    for (int slot = 0; slot < 3; ++slot) {
        CalibrationInputRecord::Plane& plane = record.planes[static_cast<std::size_t>(slot)];
        // A distance of 0 marks an unused plane slot.
        if (plane.distance == 0.0f)
            continue;
        // The order matters: the transfer gives a plane that fits the corrected geometry, and the
        // refit starts from it. If the refit fails, the transferred plane remains.
        transferPlaneThroughCorrection(*previous, *record.camera, patterns, params, allSteps(), &allocator, plane);
        refitRecordPlane(record, slot, &allocator);
    }
}

PatternMargins patternMargins(double disparity, bool verticalBaseline)
{
    // A disparity of 2.3 gives a high margin of 3, and -2.3 a low margin of 3. A whole number gets
    // one pixel more than its size, so 2.0 also gives 3, and 0 gives no margin.
    const int low = disparity < 0 ? static_cast<int>(1.0 - disparity) : 0;
    const int high = disparity > 0 ? static_cast<int>(disparity + 1.0) : 0;
    return verticalBaseline ? PatternMargins{0, 0, low, high} : PatternMargins{low, high, 0, 0};
}

namespace {

using Margins = PatternMargins;

// Returns a view into the map, not a copy, so the map must outlive it. A 40-pixel-wide map with a
// right margin of 3 gives 37 columns; margins wider than the map give an empty view, which the
// caller has to check for.
CVD::SubImage<double> withoutMargins(CVD::Image<double>& map, const Margins& m)
{
    const CVD::ImageRef size(std::max(0, map.size().x - m.left - m.right),
                             std::max(0, map.size().y - m.top - m.bottom));
    return map.sub_image(CVD::ImageRef(m.left, m.top), size);
}

std::string sizeText(CVD::ImageRef size)
{
    return "[" + std::to_string(size.x) + " " + std::to_string(size.y) + "]";
}

// Shift of pattern `next` against pattern `current`, both without margins.
TooN::Vector<2, double> estimateShift(const CVD::SubImage<double>& a, const CVD::SubImage<double>& b)
{
    // The gradient is taken once from the unmoved pattern and then resampled with the same shift
    // as the pattern, instead of being derived anew in each iteration.
    CVD::Image<calibration_ops::Gradient> gradientB(b.size());
    calibration_ops::centralDifferenceGradient(b, gradientB);
    CVD::Image<double> moved(a.size(), 0.0);
    CVD::Image<calibration_ops::Gradient> movedGradient(a.size(), TooN::makeVector(0.0, 0.0));
    CVD::Image<unsigned char> mask(a.size());
    TooN::Vector<2, double> shift = TooN::makeVector(0.0, 0.0);
    // Carried from one iteration to the next: each step measures its residual with the offset
    // found by the step before.
    double offset = 0.0;
    for (int iteration = 0; iteration < kShiftIterations; ++iteration) {
        // Pixels sampled outside the pattern keep the value of an earlier iteration, so it is the
        // fresh mask that keeps them out of the step.
        std::fill_n(mask.data(), static_cast<std::size_t>(a.size().x) * a.size().y, 0);
        const float sx = static_cast<float>(shift[0]), sy = static_cast<float>(shift[1]);
        calibration_ops::resampleShiftedWithMask(b, sx, sy, moved, mask);
        calibration_ops::resampleShiftedWithMask(gradientB, sx, sy, movedGradient, mask);
        double dx = 0, dy = 0, meanSquare = 0;
        // When no step can be computed, the shift reached so far is returned; for a pattern
        // without any gradient that is zero. There is no convergence test, so otherwise all
        // iterations run.
        if (!calibration_ops::shiftGaussNewtonStep(a, moved, mask, movedGradient, kShiftDamping, offset, dx, dy,
                                                   meanSquare))
            break;
        shift[0] -= dx;
        shift[1] -= dy;
    }
    return shift;
}

// Gives each pattern its shift against the next one in the list, so the list must already be
// sorted and closed by its sentinel. The sentinel is all zero and has no gradient, so the pattern
// before it gets shift 0, and the sentinel itself is never assigned one.
void estimatePatternShifts(DepthUndistortionData& data)
{
    const double focalBaseline = data.baseline * data.focalLength;
    for (std::size_t i = 0; i + 1 < data.patterns.size(); ++i) {
        DepthUndistortionData::Pattern& current = data.patterns[i];
        DepthUndistortionData::Pattern& next = data.patterns[i + 1];
        if (current.relativeError.size() != next.relativeError.size())
            GS_RAISE_INTERNAL_ERROR_DETAIL("Undistortion patterns of unequal size", __LINE__,
                                           sizeText(current.relativeError.size()) + " vs " +
                                               sizeText(next.relativeError.size()));
        const CVD::ImageRef size = current.relativeError.size();
        // Disparity times distance, in pattern pixels. With baseline times focal length 43500,
        // camera width 640 and pattern width 40, k is 2718.75: a disparity of 2.72 at distance
        // 1000 and 1.36 at 2000, hence margins of 3 and 2 pixels.
        const double k = static_cast<double>(size.x) / data.calibrationWidth * focalBaseline;
        const double e = k / current.distance, eNext = k / next.distance;
        const Margins m = patternMargins(e, data.verticalBaseline), mNext = patternMargins(eNext, data.verticalBaseline);
        const CVD::SubImage<double> a = withoutMargins(current.relativeError, m);
        const CVD::SubImage<double> b = withoutMargins(next.relativeError, mNext);
        TooN::Vector<2, double> shift = TooN::makeVector(0.0, 0.0);
        // If the margins use up either pattern, there is nothing to align and the shift stays
        // zero.
        if (a.size().x > 0 && a.size().y > 0 && b.size().x > 0 && b.size().y > 0)
            shift = estimateShift(a, b);
        current.shift = {static_cast<float>(shift[0]), static_cast<float>(shift[1])};
        Tlog::line() << "Pattern Shift: " << sizeText(size) << " " << e << " " << current.shift[0] << " "
                     << current.shift[1] << " " << " / " << m.left << " " << m.right << " " << m.top << " "
                     << m.bottom << " " << " / " << mNext.left << " " << mNext.right << " " << mNext.top << " "
                     << mNext.bottom << " " << std::endl;
    }
}

// The reference camera of a run: the corrected camera of the first participating record that has
// one, with its full size. The error maps of all records are measured on its grid.
struct CalibrationCamera {
    std::shared_ptr<BasicCameraHelper> helper;
    CVD::ImageRef size;
};

// The record's depth-error map at level 1 (1000 x plane depth minus measured
// depth, the invalid value where the measurement does not qualify).
void measureErrorMap(CalibrationInputRecord& copy, const CalibrationCamera& camera, const DepthUndistortionData& data,
                     BufferAllocator* allocator)
{
    CVD::Image<unsigned short>& depth = copy.depthImage;
    const CVD::ImageRef size = depth.size();
    CalibrationInputRecord::Plane& plane = copy.planes[0];
    // Depth of the plane on the optical axis, where the ray is (0, 0).
    const float u = plane.distance / plane.normal[2];

    // The band the projector's shadow can reach holds no usable depth.
    const int side = data.verticalBaseline ? size.y : size.x;
    // A fixed 1.7 percent of the side plus the disparity at the plane, in pixels of the recording.
    // For a 640-wide recording of a 640-wide camera, baseline times focal length 43500 and u =
    // 1000, that is 10.88 + 43.5, cut to 54.
    const int band = static_cast<int>(0.017 * side + std::fabs(data.baseline * data.focalLength *
                                                               (static_cast<double>(size.x) / camera.size.x) / u));
    const int sides = data.verticalBaseline ? (data.baseline < 0 ? 8 : 4) : (data.baseline < 0 ? 2 : 1);
    CVD::SubImage<unsigned short> depthView = depth;
    // Written into the record copy's own depth, before the plane refinement and the averaging
    // below, so that the band takes no part in either.
    calibration_ops::fillImageBorder(depthView, 0, band, sides);

    // Levels 1 and 2 of the camera are measured: the recording must reach level 1.
    const int level = pyramidLevelForSize(camera.size, size);
    if (level > 1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Recorded depth image smaller than half its calibration camera", __LINE__,
                                       sizeText(size));
    const CVD::Image<Vec2f> map = unprojectionAt(*camera.helper, level);
    {
        // The tolerances of the refinement grow with the distance: 6 and 160 for a plane at 2000.
        // The constants replace them for a distance of 0, where they would vanish.
        const float d = plane.distance;
        PlaneEquation refined;
        refined.normal = TooN::makeVector(plane.normal[0], plane.normal[1], plane.normal[2]);
        refined.d = d;
        float inlierFraction = 0.0f;
        const bool found = CVD::estimateLocalDepthPlanes(
            depth, map, allValid(size), 0.1f, CVD::ImageRef(size.x / 2, size.y / 2), 0,
            d == 0.0f ? 1.0f : 0.003f * d, d == 0.0f ? 40.0f : 0.08f * d, 2.0f, 2, 4, allocator, refined, nullptr,
            &inlierFraction, nullptr, nullptr, nullptr, false);
        // Only the copy's plane is refined; without a result the transferred or recorded plane is
        // used as it is.
        if (found) {
            plane.normal = {refined.normal[0], refined.normal[1], refined.normal[2]};
            plane.distance = refined.d;
        }
    }

    // Depth at levels 1 and 2 of the calibration camera.
    CVD::Image<unsigned short> levels[3];
    // A recording at level 0 is halved twice, one at level 1 just once; in that case entry 0 stays
    // empty and is not read.
    levels[level] = depth;
    for (int l = level + 1; l <= kSmoothingLevel; ++l) {
        const CVD::ImageRef above = levels[l - 1].size();
        levels[l] = CVD::Image<unsigned short>(CVD::ImageRef(above.x / 2, above.y / 2), 0);
        // Each halving starts with weight 1 for every pixel, and the resulting weights are dropped
        // rather than passed on to the next level.
        CVD::Image<unsigned int> ones(above, 1u), weights(levels[l].size(), 0u);
        CVD::SubImage<unsigned short> destination = levels[l];
        CVD::SubImage<unsigned int> destinationWeights = weights;
        CVD::halfSampleDepthWeighted(levels[l - 1], ones, 0, destination, destinationWeights, CVD::ImageRef(0, 0), 1,
                                     nullptr);
    }
    // The rays of levels 1 and 2 as successive means of the recording's own
    // level, the grid the depth levels above were averaged on.
    SimpleImagePyramid<Vec2f> rays;
    buildUnprojectionPyramid(map, level, rays);
    const CVD::SubImage<Vec2f>& map1 = rays.getImageAtLevel(1);
    const CVD::SubImage<Vec2f>& map2 = rays.getImageAtLevel(2);
    const CVD::ImageRef size1(camera.size.x >> 1, camera.size.y >> 1), size2(camera.size.x >> 2, camera.size.y >> 2);
    // Depth, rays and normals are indexed below with the same pixel position, so they must all
    // have the sizes derived from the calibration camera.
    if (levels[1].size() != size1 || levels[2].size() != size2 || map1.size() != size1 || map2.size() != size2)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Recorded depth image does not match its calibration camera", __LINE__,
                                       sizeText(size));

    CVD::Image<Vec3f> normals2(size2, TooN::makeVector(0.0f, 0.0f, 0.0f));
    CVD::SubImage<Vec3f> normalsView = normals2;
    // Normals come from the quarter-size depth and are then resampled to half size. The third
    // argument follows the image width: 0.04 at 320 columns, 0.08 at 160.
    CVD::smoothDepthMasked(levels[2], map2, 320.0f / size2.x * 0.04f, 10, 300, 2, allocator, normalsView, false);
    CVD::Image<Vec3f> normals1(size1);
    CVD::SubImage<Vec3f> normals1View = normals1;
    calibration_ops::resamplePointImage(normals2, normals1View, true, nullptr);

    const double nx = plane.normal[0], ny = plane.normal[1], nz = plane.normal[2], d = plane.distance;
    // Every pixel starts invalid and is overwritten only if it qualifies. The error is positive
    // where the sensor measures too near: plane depth 1000 and measured 990 give 10000.
    copy.workImage = CVD::Image<int>(size1, kInvalidError);
    for (int y = 0; y < size1.y; ++y) {
        for (int x = 0; x < size1.x; ++x) {
            const CVD::ImageRef p(x, y);
            const Vec2f& ray = map1[p];
            const double planeDepth = d / (nx * ray[0] + ny * ray[1] + nz);
            const double measured = levels[1][p];
            const Vec3f& n = normals1[p];
            const double lengthSquared = n * n;
            const double agreement = n[0] * nx + n[1] * ny + n[2] * nz;
            // A pixel without a normal fails the length test. The agreement is squared, so
            // opposite normals pass too; for unit normals 0.89 allows about 19 degrees. The last
            // test limits the difference of inverse depths, so the band widens with distance: 962
            // to 1041 at plane depth 1000, but 1852 to 2173 at 2000.
            if (planeDepth >= 1.0 && planeDepth <= 30000.0 && measured > 10.0 && lengthSquared > 0.5 &&
                std::fabs(n[2]) > 0.0001 && agreement * agreement >= 0.89 &&
                std::fabs(1000.0 / planeDepth - 1000.0 / measured) <= 0.04)
                copy.workImage[p] = static_cast<int>(std::round(kErrorScale * (planeDepth - measured)));
        }
    }
}

// The smoothed error map of one record reduced to pattern resolution.
CVD::Image<double> patternFromErrorMap(const CVD::Image<int>& errorMap, BufferAllocator* allocator)
{
    SimpleImagePyramid<int> errorPyramid;
    calibration_ops::buildIntPyramidWeighted(errorMap, 1, kInvalidError, errorPyramid);
    CVD::Image<int> filled;
    {
        const CVD::SubImage<int>& coarse = errorPyramid.getImageAtLevel(kSmoothingLevel);
        CVD::Image<int> level2(coarse.size());
        for (int y = 0; y < coarse.size().y; ++y)
            std::copy_n(&coarse[CVD::ImageRef(0, y)], coarse.size().x, &level2[CVD::ImageRef(0, y)]);
        calibration_ops::fillHolesFromPyramid(level2, kInvalidError, filled, true);
    }
    CVD::Image<double> f(filled.size());
    calibration_ops::convertIntToDouble(filled, f);

    // An odd width of about a fifteenth of the shorter side, at least 3: a 160 x 120 map gives 2 *
    // 4 + 1 = 9.
    const int window =
        std::max(3, 2 * static_cast<int>(std::min(f.size().x, f.size().y) / 30.0 + 0.5) + 1);
    double rms = calibration_ops::highFrequencyRms(f, window, 3, allocator);
    Tlog::line() << "HF (" << sizeText(f.size()) << ", " << window << "): " << rms << std::endl;
    // Smoothing repeats only while the map is too rough, and the roughness is measured again after
    // each pass. After the last allowed pass the map is used however rough it still is.
    for (int pass = 0; pass < kMaxExtraSmoothing && rms > kHighFrequencyLimit; ++pass) {
        // The filter takes its width as 8 bits. Without the cap a width of 257, from a shorter
        // side of 3825, would wrap to 1.
        CVD::boxFilter<double>(f, static_cast<std::uint8_t>(std::min(window, 255)), true, true, nullptr);
        rms = calibration_ops::highFrequencyRms(f, window, 3, allocator);
        Tlog::line() << "  --> " << rms << std::endl;
    }
    SimpleImagePyramid<double> pyramid;
    // The map enters at level 2, so the pattern level is two halvings further: 160 x 120 becomes
    // 40 x 30 for a 640 x 480 camera.
    calibration_ops::buildDoublePyramid(f, kSmoothingLevel, pyramid);
    const CVD::SubImage<double>& g = pyramid.getImageAtLevel(kPatternLevel);
    CVD::Image<double> pattern(g.size());
    for (int y = 0; y < g.size().y; ++y)
        std::copy_n(&g[CVD::ImageRef(0, y)], g.size().x, &pattern[CVD::ImageRef(0, y)]);
    return pattern;
}

} // namespace

void computeUndistortionPatterns(DepthUndistortionData& data, std::vector<CalibrationInputRecord>& records,
                                 const DepthCorrectionParams& params)
{
    // The result is reset first, so with no records the caller gets an empty set and not the
    // previous one.
    data = DepthUndistortionData{};
    if (records.empty())
        return;
    PerThreadStackBufferAllocator allocator;

    // Only the two camera corrections are taken over, and no patterns are passed along with them,
    // so earlier undistortion patterns do not enter the errors measured here.
    DepthCorrectionParams neutral;
    neutral.focalLengthFactors = params.focalLengthFactors;
    neutral.ocShift = params.ocShift;

    CameraHelperCache runCameras;
    std::vector<CalibrationInputRecord> copies;
    copies.reserve(10);
    int sensorUid = 0;
    CalibrationCamera camera;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CalibrationInputRecord& record = records[i];
        if (record.kind != 0 || !record.secondFlag)
            continue;
        if (copies.empty())
            sensorUid = record.sensorUid;
        CalibrationInputRecord copy = record;
        // Correction and border filling write into the depth images, so the copy needs its own
        // pixels to leave the caller's recordings unchanged.
        copy.depthImage = deepCopy(record.depthImage);
        for (CalibrationInputRecord::PosedDepthImage& posed : copy.posedImages)
            posed.image = deepCopy(posed.image);
        // Links the copy to its place in the caller's list, since skipped records make the two
        // lists differ. The write-back at the end depends on it.
        copy.sourceIndex = static_cast<std::int64_t>(i);
        correctRecordedFrame(copy, neutral, nullptr, &runCameras);
        // Read after the correction, so that the reference camera has the corrected intrinsics.
        if (!camera.helper && copy.camera)
            camera = {copy.camera, copy.camera->camera->size};
        copies.push_back(std::move(copy));
    }
    if (!camera.helper)
        GS_RAISE_INTERNAL_ERROR("No calibration input record with a camera takes part", __LINE__);

    // Patterns are 1/16 of the camera and the normals need 3 x 3 pixels at 1/4.
    if (camera.size.x < kMinCameraSize.x || camera.size.y < kMinCameraSize.y)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Calibration input camera too small for patterns", __LINE__,
                                       sizeText(camera.size));
    const std::unique_ptr<SensorProperties> sensor = createSensorProperties(sensorUid);
    if (!sensor)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Unknown sensor of the calibration input", __LINE__, std::to_string(sensorUid));
    data.baseline = sensor->baselineMm();
    data.focalLength = camera.helper->camera->levelIntrinsics[0].fx;
    data.verticalBaseline = sensor->isBaselineVertical();
    data.calibrationWidth = camera.size.x;
    data.calibrationHeight = camera.size.y;

    for (CalibrationInputRecord& copy : copies) {
        if (copy.depthImage.size().x <= 0)
            continue; // nothing measured
        // Taken before the error measurement, which may refine the copy's plane, so order and
        // scale of the pattern follow the unrefined plane.
        const float distance = copy.planes[0].distance / copy.planes[0].normal[2];
        // Distances order the patterns and size the shadow band: a plane
        // that gives none is unusable input.
        if (!std::isfinite(distance) || !(distance >= 1.0f && distance <= 30000.0f))
            GS_RAISE_INTERNAL_ERROR_DETAIL("Calibration input plane gives no usable distance", __LINE__,
                                           std::to_string(distance));
        measureErrorMap(copy, camera, data, &allocator);
        // Checked only after the measurement: an unusable record gives no pattern, but its
        // half-size error map still goes back to the caller.
        if (copy.usable == 0)
            continue;
        const int* errors = copy.workImage.data();
        const std::size_t errorCount = static_cast<std::size_t>(copy.workImage.size().x) * copy.workImage.size().y;
        if (std::all_of(errors, errors + errorCount, [](int e) { return e == kInvalidError; })) {
            // Nothing to fill the map from: the pattern would be the invalid
            // value itself.
            Tlog::line().markError() << "Calibration input record " << copy.sourceIndex
                                     << ": no depth measured against its plane, no pattern" << std::endl;
            continue;
        }
        CVD::Image<double> g = patternFromErrorMap(copy.workImage, &allocator);
        // From here on the work image holds the reduced map that the pattern is made from, in
        // place of the half-size error map.
        copy.workImage = CVD::Image<int>(g.size());
        DepthUndistortionData::Pattern pattern;
        pattern.relativeError = CVD::Image<double>(g.size());
        // Undoes the integer scale and divides by the distance: an entry of 10000 at distance 1000
        // becomes 0.01, an error of one percent.
        const double scale = 1.0 / (kErrorScale * distance);
        for (int y = 0; y < g.size().y; ++y) {
            for (int x = 0; x < g.size().x; ++x) {
                const CVD::ImageRef p(x, y);
                // Clamped first, because converting a double outside the int range is undefined.
                copy.workImage[p] = static_cast<int>(std::clamp(g[p], double(INT_MIN), double(INT_MAX)));
                pattern.relativeError[p] = g[p] * scale;
            }
        }
        pattern.distance = distance;
        pattern.sourceIndex = copy.sourceIndex;
        data.patterns.push_back(pattern);
    }

    // Stable, so patterns at equal distances keep the order of their records.
    std::stable_sort(data.patterns.begin(), data.patterns.end(),
                     [](const auto& a, const auto& b) { return a.distance < b.distance; });
    if (!data.patterns.empty()) {
        const DepthUndistortionData::Pattern& last = data.patterns.back();
        DepthUndistortionData::Pattern sentinel;
        // Has the size of the last pattern, because the shift estimate refuses neighbours of
        // unequal size. With the farthest pattern at 3000 the sentinel stands at 7500.
        sentinel.relativeError = CVD::Image<double>(last.relativeError.size(), 0.0);
        sentinel.distance = kSentinelFactor * last.distance;
        sentinel.sourceIndex = last.sourceIndex;
        // The reference to the last pattern may dangle after this call, as the vector can
        // reallocate, so the sentinel is completed before it.
        data.patterns.push_back(sentinel);
        if (sensor->requiresMatchingCalibrationSizes())
            estimatePatternShifts(data);
    }

    // Writes maps back only to records that took part and have one; the work images of the others
    // are left alone.
    for (const CalibrationInputRecord& copy : copies)
        if (copy.workImage.size().x > 0)
            records[static_cast<std::size_t>(copy.sourceIndex)].workImage = deepCopy(copy.workImage);
}
