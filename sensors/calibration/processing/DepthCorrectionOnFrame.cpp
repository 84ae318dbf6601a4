/*
 * Corrects a depth frame by turning a correction value per pixel into a new depth, along one of
 * two routes. applyDepthCorrectionToFrame picks the route: the 2020 one needs a camera kept in the
 * calibration and an unprojection map, while the old-style one blends one to three float maps by
 * depth. On the old-style route each correctWith... function either cuts its images and hands
 * itself to runInStripes, or checks the images and runs correctPixels directly. The calibration is
 * the shared state: its entries are checked, sorted and given working maps before a map is read,
 * and the borders are masked last.
 */
#include "sensors/calibration/processing/DepthCorrectionOnFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ParallelFrame.h"
#include "imaging/geometry/UnprojectionMaps.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/calibration/DepthCorrection2020.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/DepthBorderMasking.h"

namespace {

using DepthView = TarnDepthCorrection::DepthView;
using MapView = TarnDepthCorrection::MapView;

// The largest unsigned short, which a float holds exactly, so a value clamped to it still fits the
// output pixel.
constexpr float kMaxDepth = 65535.0f;

// The ramp that fades the correction in below the nearest reference depth Kn:
// 0 at and below lo = max(0, min(Kn - 30, k Kn)), 1 at and beyond Kn.
struct Ramp {
    float start = 0.0f;
    float slope = 0.0f;

    // A nearest depth of 1000 with k = 0.7 gives min(970, 700) = 700 and a slope of 1/300, so
    // depth 850 gets the factor 0.5. A nearest depth of 50 gives min(20, 35) = 20, where the fixed
    // 30 decides, and one of 20 would start at -10 and is held at 0. A positive nearest depth lies
    // above the start, which keeps the divisor below positive.
    Ramp(float nearest, float k)
    {
        start = std::max(0.0f, std::min(nearest - 30.0f, k * nearest));
        // The cap at 1 takes effect only when nearest and start are less than 1 apart, as with a
        // nearest depth of 0.5 and a start of 0.
        slope = std::min(std::max(1.0f / (nearest - start), 0.0f), 1.0f);
    }
    float operator()(float depth) const { return std::min(std::max((depth - start) * slope, 0.0f), 1.0f); }
};

// Picks k for the ramp from the largest reference depth, although the ramp itself ends at the
// smallest. With a nearest depth of 1000 the ramp starts at 700 when the deepest map lies beyond
// 2400, and at 300 otherwise; exactly 2400 still gives 0.3.
float nearRampFactor(float deepest)
{
    return deepest > 2400.0f ? 0.7f : 0.3f;
}

// D B / (B - c D) rounded half up, kept inside 0 ... 65535.
inline unsigned short correctedDepth(float depth, float correction, float baseline)
{
    // Numerator and denominator are both negated, which leaves the quotient unchanged. D = 1000, c
    // = 0.001 and B = 50 give 50000 / 49 + 0.5 = 1020.9, stored as 1020. D = 0 gives 0.5 and so
    // stays 0, whatever finite correction the map holds.
    const float v = depth * (-baseline) / (correction * depth - baseline) + 0.5f;
    // Negative, NaN and infinite results (c D = B) are no depth.
    if (!(v > 0.0f) || v == std::numeric_limits<float>::infinity())
        return 0;
    // The clamp comes before the cast because converting a float outside the range of unsigned
    // short is undefined.
    return static_cast<unsigned short>(std::min(v, kMaxDepth));
}

// Applies `correctionAt(D, x, y)` to every pixel, reading each input pixel
// before writing the output pixel at the same place.
template <typename Correction>
void correctPixels(const DepthView& input, DepthView& output, float baseline, Correction correctionAt)
{
    // Rows are reached through each image's own stride, so input and output may have different row
    // padding. Since a pixel depends only on the input at its own place and on the maps,
    // correcting an image onto itself works.
    for (int y = 0; y < input.size().y; ++y) {
        const unsigned short* in = input.data() + static_cast<std::ptrdiff_t>(y) * input.stride();
        unsigned short* out = output.data() + static_cast<std::ptrdiff_t>(y) * output.stride();
        for (int x = 0; x < input.size().x; ++x) {
            const float depth = in[x];
            out[x] = correctedDepth(depth, correctionAt(depth, x, y), baseline);
        }
    }
}

// The stride counts floats, not bytes; the row offset is widened before the multiplication so that
// it is not computed in int.
inline float at(const MapView& map, int x, int y)
{
    return map.data()[static_cast<std::ptrdiff_t>(y) * map.stride() + x];
}

// Guards the direct, unstriped run and throws before correctPixels writes anything. The maps are
// compared with the input by size and with one another by buffer address, each pair once.
void checkSerialImages(std::initializer_list<const MapView*> maps, const DepthView& input, const DepthView& output)
{
    if (input.size() != output.size())
        GS_RAISE_INTERNAL_ERROR("Depth correction input and output differ in size", __LINE__);
    for (const MapView* map : maps)
        if (map->size() != input.size())
            GS_RAISE_INTERNAL_ERROR("Depth correction map does not have the depth image's size", __LINE__);
    for (auto a = maps.begin(); a != maps.end(); ++a)
        for (auto b = a + 1; b != maps.end(); ++b)
            if ((*a)->data() == (*b)->data())
                GS_RAISE_INTERNAL_ERROR("Depth correction maps share one buffer", __LINE__);
}

// Compares sizes only, on the whole images before they are cut; the buffer comparison belongs to
// checkSerialImages.
void checkStripedImages(std::initializer_list<const MapView*> maps, const DepthView& input, const DepthView& output)
{
    if (input.size() != output.size())
        GS_RAISE_INTERNAL_ERROR("Depth correction input and output differ in size", __LINE__);
    for (const MapView* map : maps)
        if (map->size() != input.size())
            GS_RAISE_INTERNAL_ERROR("Depth correction map does not have the depth image's size", __LINE__);
}

void copyDepth(const DepthView& input, DepthView& output)
{
    // An image copied onto itself needs no work, and std::copy_n must not be given a destination
    // that starts inside its source range.
    if (input.data() == output.data() && input.stride() == output.stride())
        return;
    for (int y = 0; y < input.size().y; ++y)
        std::copy_n(input.data() + static_cast<std::ptrdiff_t>(y) * input.stride(), input.size().x,
                    output.data() + static_cast<std::ptrdiff_t>(y) * output.stride());
}

// Refuses entries no correction can use; the checks precede any change.
void checkEntries(const std::vector<OldStyleDepthCorrection>& entries)
{
    // The negated comparisons also refuse NaN, which would have no place in the sort order. Every
    // entry is checked, including those beyond the three that are used.
    for (const OldStyleDepthCorrection& e : entries)
        if (!(e.referenceDepth > 0.0f) || !(e.baseline > 0.0f))
            GS_RAISE_INTERNAL_ERROR("Old-style depth correction with a non-positive reference depth or baseline",
                                    __LINE__);
}

// Tells whether the deepest entry already comes first. Equal neighbours pass, and so does a list
// of one.
bool isNonIncreasing(const std::vector<OldStyleDepthCorrection>& entries)
{
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].referenceDepth > entries[i - 1].referenceDepth)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// The 2020 path's camera

std::shared_ptr<BasicCameraHelper> buildCorrectionCamera(const HVCalibration& calibration, bool stage,
                                                         CVD::ImageRef inputSize)
{
    // The component depends on the stage: 0 after post-grab processing, 1 for raw depth. A
    // component without a positive size or with fewer than four intrinsics yields no camera, and
    // the caller turns that null into an error.
    const CalibrationComponent& component = calibration.components[stage ? 0 : 1];
    if (component.intrinsics.size() < 4 || component.width <= 0 || component.height <= 0)
        return nullptr;
    CameraIntrinsics intrinsics;
    // Copies no more values than the component has and no more than CameraIntrinsics can take.
    for (std::size_t i = 0; i < std::min<std::size_t>(component.intrinsics.size(), CameraIntrinsics::kCount); ++i)
        intrinsics[static_cast<int>(i)] = component.intrinsics[i];
    // Only the widths set the scale, and it is applied to both axes. A component of 1280 x 960 and
    // an input 640 wide give 0.5 and a camera of 640 x 480, even if the input has another height;
    // the level check in applyCorrection2020 then has to catch the mismatch.
    const float scale = static_cast<float>(inputSize.x) / static_cast<float>(component.width);
    intrinsics.fx *= scale;
    intrinsics.fy *= scale;
    // Pixel centres lie at whole coordinates, so the image's edge is at -0.5 and the scaling has
    // to be done from there. With a scale of 0.5, a centre of 639.5 becomes 640 x 0.5 - 0.5 =
    // 319.5, again the middle of the row; plain scaling would give 319.75.
    intrinsics.cx = (intrinsics.cx + 0.5f) * scale - 0.5f;
    intrinsics.cy = (intrinsics.cy + 0.5f) * scale - 0.5f;
    const CVD::ImageRef size(inputSize.x, static_cast<int>(static_cast<float>(component.height) * scale + 0.5f));
    return createCameraWithHelper(intrinsics, size, true);
}

void applyCorrection2020(HVCalibration& calibration, const DepthView& input, DepthView& output, bool stage,
                         unsigned char stripes, ThreadPool* pool)
{
    // The camera is kept in the calibration and reused from frame to frame, so it is built here
    // only when there is none yet.
    if (!calibration.correctionCamera)
        calibration.correctionCamera = buildCorrectionCamera(calibration, stage, input.size());
    if (!calibration.correctionCamera)
        GS_RAISE_INTERNAL_ERROR("No camera for the 2020 depth correction", __LINE__);
    int difference = 0;
    int level = pyramidLevelForSize(calibration.correctionCamera->camera->size, input.size(), &difference);
    // The kept camera may have been built for another input size. It is rebuilt once for this one,
    // and if that does not match either, the frame fails before any output is written.
    if (difference != 0) {
        calibration.correctionCamera = buildCorrectionCamera(calibration, stage, input.size());
        if (!calibration.correctionCamera)
            GS_RAISE_INTERNAL_ERROR("No camera for the 2020 depth correction", __LINE__);
        level = pyramidLevelForSize(calibration.correctionCamera->camera->size, input.size(), &difference);
        if (difference != 0)
            GS_RAISE_INTERNAL_ERROR_DETAIL("No camera level has the depth image's size", __LINE__,
                                           std::to_string(input.size().x) + " x " + std::to_string(input.size().y));
    }
    const BasicCameraHelper& helper = *calibration.correctionCamera;
    BufferAllocator* allocator = GSGlobals::instance().defaultBufferAllocator();
    // The map is either made here or, when that returns an empty image, taken from the helper. The
    // made image is a named local because the view chosen below may refer to it until the
    // correction has finished.
    const CVD::ManagedImage<TooN::Vector<2, float>> made =
        makeUnprojectionMap(static_cast<unsigned char>(level), helper, allocator);
    const UnprojectionMapView& map =
        made.data() != nullptr ? static_cast<const UnprojectionMapView&>(made) : helper.unprojectionMap(level);
    applyDepthCorrection2020(calibration.depthCorrectionParams, input, map, DepthCorrectionSteps{},
                             &calibration.undistortion, allocator, output, stripes, pool);
}

} // namespace

void applyDepthCorrectionToFrame(HVCalibration& calibration, const CVD::SubImage<unsigned short>& input,
                                 CVD::SubImage<unsigned short>& output, bool stage, unsigned char stripes,
                                 ThreadPool* pool)
{
    if (input.size() != output.size())
        GS_RAISE_INTERNAL_ERROR("Depth correction input and output differ in size", __LINE__);
    // On the other stage the output is left exactly as it was: the input is not even copied into
    // it. The size check above applies on both stages.
    if (stage != calibration.depthCorrectionSwitch)
        return;
    if (!calibration.has2020DepthCorrection())
        return TarnDepthCorrection::applyDepthCorrection(calibration, input, output, stage, stripes, pool);
    applyCorrection2020(calibration, input, output, stage, stripes, pool);
}

void TarnDepthCorrection::applyDepthCorrection(HVCalibration& calibration, const DepthView& input, DepthView& output,
                                               bool stage, unsigned char stripes, ThreadPool* pool)
{
    if (input.size() != output.size())
        GS_RAISE_INTERNAL_ERROR("Depth correction input and output differ in size", __LINE__);
    // A reference into the calibration, so the sorting and the working maps prepared below are
    // seen through it.
    std::vector<OldStyleDepthCorrection>& entries = calibration.oldStyleCorrections;
    // The stage is read from the entry that is first as stored, before any sorting, and it decides
    // for the whole list.
    if (entries.empty() || entries.front().stage != stage) {
        copyDepth(input, output);
        maskDepthImageBorders(calibration, output);
        return;
    }
    checkEntries(entries);
    // Equal depths among unused entries keep their order, so the list is not
    // sorted again on every frame.
    if (!isNonIncreasing(entries))
        calibration.sortOldStyleDepthCorrections();
    // The list now runs from deepest to nearest, so taking the first three drops the nearest
    // entries. With depths 4000, 3000, 2000 and 1000 the map at 1000 is not used.
    const std::size_t used = std::min<std::size_t>(entries.size(), 3);
    // Two maps at one depth leave the interpolation weight undefined.
    for (std::size_t i = 1; i < used; ++i)
        if (entries[i].referenceDepth == entries[i - 1].referenceDepth)
            GS_RAISE_INTERNAL_ERROR("Old-style depth corrections share a reference depth", __LINE__);
    // Has to come before the switch, which reads workingMap, and after the sort, so that the
    // entries in use are already in front.
    calibration.prepareOldStyleMaps(input.size());

    const bool neon = GSGlobals::instance().mUseNeon;
    // The deepest entry's baseline serves all maps; those of the other entries are checked but not
    // used in the formula.
    const float baseline = entries[0].baseline;
    // The list is not empty here, so used is 1, 2 or 3 and the default case means three maps. The
    // NEON calls do not return, so with that switch on the frame fails before a pixel is written.
    switch (used) {
    case 1:
        if (neon)
            applyDepthCorrectionNEON();
        correctWithOneMap(entries[0].workingMap, entries[0].referenceDepth, baseline, input, output, stripes, pool);
        break;
    case 2:
        if (neon)
            applyDepthCorrection2NEON();
        // The functions take the nearer map first, while the list holds the deepest first, hence
        // the falling indices.
        correctWithTwoMaps(entries[1].workingMap, entries[0].workingMap, entries[1].referenceDepth,
                           entries[0].referenceDepth, baseline, input, output, stripes, pool);
        break;
    default:
        if (neon)
            applyDepthCorrection3NEON();
        correctWithThreeMaps(entries[2].workingMap, entries[1].workingMap, entries[0].workingMap,
                             entries[2].referenceDepth, entries[1].referenceDepth, entries[0].referenceDepth,
                             baseline, input, output, stripes, pool);
        break;
    }
    // Masking follows the correction because the correction writes every output pixel and would
    // fill the borders again.
    maskDepthImageBorders(calibration, output);
}

void TarnDepthCorrection::correctWithOneMap(const MapView& map0, float referenceDepth0, float baseline,
                                            const DepthView& input, DepthView& output, unsigned char stripes,
                                            ThreadPool* pool)
{
    using namespace CVD::frame;
    // The function passes itself on with cut images, the scalars unchanged and onePart in place of
    // the stripe count. The sizes are checked first, since the cuts have to match row for row.
    if (CVD::runsInParallel(stripes, pool)) {
        checkStripedImages({&map0}, input, output);
        return runInStripes(&correctWithOneMap, stripes, *pool, cut(map0), referenceDepth0, baseline, cut(input),
                            cut(output), onePart, pool);
    }
    checkSerialImages({&map0}, input, output);
    // With a single map the factor is fixed at 0.7. Beyond the reference depth the map applies in
    // full, however far away the pixel is.
    const Ramp ramp(referenceDepth0, 0.7f);
    correctPixels(input, output, baseline, [&](float d, int x, int y) { return ramp(d) * at(map0, x, y); });
}

void TarnDepthCorrection::correctWithTwoMaps(const MapView& map1, const MapView& map0, float referenceDepth1,
                                             float referenceDepth0, float baseline, const DepthView& input,
                                             DepthView& output, unsigned char stripes, ThreadPool* pool)
{
    using namespace CVD::frame;
    if (CVD::runsInParallel(stripes, pool)) {
        checkStripedImages({&map1, &map0}, input, output);
        return runInStripes(&correctWithTwoMaps, stripes, *pool, cut(map1), cut(map0), referenceDepth1,
                            referenceDepth0, baseline, cut(input), cut(output), onePart, pool);
    }
    checkSerialImages({&map1, &map0}, input, output);
    // With maps at 1000 and 3000 the ramp runs from 700 to 1000. Depth 850 gets half of map1,
    // depth 1500 has t = 0.25 and gets 0.75 map1 + 0.25 map0, and from 3000 on map0 applies alone.
    const Ramp ramp(referenceDepth1, nearRampFactor(referenceDepth0));
    // referenceDepth0 has to be the larger depth: equal depths would divide by zero and swapped
    // ones would turn the blend around.
    const float step = 1.0f / (referenceDepth0 - referenceDepth1);
    correctPixels(input, output, baseline, [&](float d, int x, int y) {
        const float t = std::min(std::max((d - referenceDepth1) * step, 0.0f), 1.0f);
        return ramp(d) * (1.0f - t) * at(map1, x, y) + t * at(map0, x, y);
    });
}

void TarnDepthCorrection::correctWithThreeMaps(const MapView& map2, const MapView& map1, const MapView& map0,
                                               float referenceDepth2, float referenceDepth1, float referenceDepth0,
                                               float baseline, const DepthView& input, DepthView& output,
                                               unsigned char stripes, ThreadPool* pool)
{
    using namespace CVD::frame;
    if (CVD::runsInParallel(stripes, pool)) {
        checkStripedImages({&map2, &map1, &map0}, input, output);
        return runInStripes(&correctWithThreeMaps, stripes, *pool, cut(map2), cut(map1), cut(map0), referenceDepth2,
                            referenceDepth1, referenceDepth0, baseline, cut(input), cut(output), onePart, pool);
    }
    checkSerialImages({&map2, &map1, &map0}, input, output);
    // With maps at 500, 1500 and 3000 the ramp starts at 350, so depth 425 gets half of map2.
    // Depth 1000 gets the mean of map2 and map1, and depth 2250 the mean of map1 and map0.
    const Ramp ramp(referenceDepth2, nearRampFactor(referenceDepth0));
    const float farStep = 1.0f / (referenceDepth0 - referenceDepth1);
    const float nearStep = 1.0f / (referenceDepth1 - referenceDepth2);
    correctPixels(input, output, baseline, [&](float d, int x, int y) {
        // A depth equal to referenceDepth1 takes the near branch with t = 1, which is map1 alone.
        // The far branch starts from map1 with t near 0, so the correction does not jump between
        // the two.
        if (d > referenceDepth1) {
            const float t = std::min(std::max((d - referenceDepth1) * farStep, 0.0f), 1.0f);
            return ramp(d) * (1.0f - t) * at(map1, x, y) + t * at(map0, x, y);
        }
        const float t = std::min(std::max((d - referenceDepth2) * nearStep, 0.0f), 1.0f);
        return ramp(d) * (1.0f - t) * at(map2, x, y) + t * at(map1, x, y);
    });
}

// Declared [[noreturn]], as are the two below, so the raise after the log line has to leave the
// function; reaching its end would be undefined.
void TarnDepthCorrection::applyDepthCorrectionNEON()
{
    Tlog::line().markError() << "TarnDepthCorrection::applyDepthCorrectionNEON() is being called without being "
                                "built for NEON"
                             << std::endl;
    GS_RAISE_INTERNAL_ERROR("NEON depth correction is not built", __LINE__);
}

void TarnDepthCorrection::applyDepthCorrection2NEON()
{
    Tlog::line().markError() << "TarnDepthCorrection::applyDepthCorrection2NEON() is being called without being "
                                "built for NEON"
                             << std::endl;
    GS_RAISE_INTERNAL_ERROR("NEON depth correction is not built", __LINE__);
}

void TarnDepthCorrection::applyDepthCorrection3NEON()
{
    Tlog::line().markError() << "TarnDepthCorrection::applyDepthCorrection3NEON() is being called without being "
                                "built for NEON"
                             << std::endl;
    GS_RAISE_INTERNAL_ERROR("NEON depth correction is not built", __LINE__);
}
