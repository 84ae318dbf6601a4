/*
 * Keeps the engine's key frames ready for plane and cylinder detection and runs the detections on
 * them. Preparation copies the list of key frames, fills in the depth and normal images that the
 * detection level lacks, and can build the overlap graph between key frames; the calls that work
 * on key frames rely on that state. Detections around a picked point are passed on to the shared
 * pipeline, while the search through a whole key frame is done here, cell by cell in camera
 * coordinates, with the results moved to world coordinates at the end. Shutting down gives the
 * image pyramids back but keeps the list.
 */
#include "measure/primitives/PrimitiveDetector.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include <TooN/sim3.h>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "imaging/pyramids/PyramidResources.h"
#include "measure/primitives/CylinderEstimates.h"
#include "measure/primitives/InitialEstimates.h"
#include "measure/primitives/KeyFrameLevel.h"
#include "measure/primitives/PrimitiveRefit.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"
#include "tracking/engine/EngineSeams.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/TarnOperator.h"

namespace PrimitiveDetection {

namespace {

// Logs an exception leaving `operation` and lets it go on unchanged.
// `ending` follows the closing bracket (shutDown's lines end with a full
// stop, the others with nothing).
template <typename Body>
void loggingExceptions(const char* operation, const char* ending, Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        Tlog::line().markError() << "Exception in PrimitiveDetector::" << operation << " [" << e.what() << "]"
                                 << ending << std::endl;
        // A bare throw passes on the original exception object, so callers can still catch it by
        // its own type.
        throw;
    } catch (...) {
        Tlog::line().markError() << "Exception in PrimitiveDetector::" << operation << " [unknown]" << ending
                                 << std::endl;
        throw;
    }
}

bool hasPixels(const CVD::ImageRef& size)
{
    return size.x > 0 && size.y > 0;
}

// The camera-to-world rotation (single precision, re-orthonormalised) and
// translation of a key frame. The similarity's scale is left out: the
// per-key-frame planes go to the dominant-plane search, which has always
// taken them that way.
struct CameraToWorld {
    TooN::Matrix<3, 3, double> rotation;
    TooN::Vector<3, double> translation;
};

CameraToWorld cameraToWorldOf(const Quince& keyFrame)
{
    const TooN::SIM3<double> toWorld = keyFrame.mPose.inverse();
    // Narrowing to single precision leaves the rows slightly off unit length and off right angles,
    // which is why they are orthonormalised before use.
    TooN::Matrix<3, 3, float> r = toWorld.get_rotation().get_matrix();
    orthonormaliseRows(r);
    const TooN::Vector<3, float> t = toWorld.get_translation();
    CameraToWorld out;
    for (int i = 0; i < 3; ++i) {
        out.translation[i] = t[i];
        for (int j = 0; j < 3; ++j)
            out.rotation(i, j) = r(i, j);
    }
    return out;
}

// The bands [0, S/3), [S/3, 2 (S/3)), [2 (S/3), S) of one image dimension.
std::pair<int, int> cellBand(int size, int band)
{
    // The last band takes the remainder of the division: a width of 320 gives a third of 106 and
    // the bands [0, 106), [106, 212) and [212, 320), so no column is lost.
    const int third = size / 3;
    return {band * third, band == 2 ? size : (band + 1) * third};
}

void gatherCellSamples(const KeyFrameLevel& level, int cell, std::uint16_t minDepth, SampleList& samples)
{
    samples.clear();
    // Cells are numbered row by row: cell 5 is column 5 % 3 = 2 and row 5 / 3 = 1, the right-hand
    // cell of the middle row.
    const auto [x0, x1] = cellBand(level.depth.size().x, cell % 3);
    const auto [y0, y1] = cellBand(level.depth.size().y, cell / 3);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const CVD::ImageRef pixel(x, y);
            const unsigned short d = level.depth[pixel];
            if (d < minDepth)
                continue;
            const TooN::Vector<3, float> n = level.measuredNormal(pixel);
            const float lengthSquared = n * n;
            // Tested before the division below, so a zero normal cannot turn into a sample with
            // non-finite components.
            if (lengthSquared < kMinNormalLengthSquared)
                continue;
            PrimitiveSample sample;
            const TooN::Vector<3, float> point = level.cameraPoint(pixel, d);
            const float length = std::sqrt(lengthSquared);
            for (int i = 0; i < 3; ++i) {
                sample.point[i] = point[i];
                sample.normal[i] = n[i] / length;
            }
            // There is no picked point to measure a distance from here, so each sample counts the
            // same in the fit.
            sample.weight = 1.0;
            samples.push_back(sample);
        }
}

} // namespace

PrimitiveDetector::~PrimitiveDetector()
{
    Tlog::line() << "PrimitiveDetector Dtor." << std::endl;
    // By now a derived class's part is gone, so releaseKeyFrame resolves to this class's version
    // even where it was overridden.
    shutDownQuietly();
}

void PrimitiveDetector::shutDownQuietly() noexcept
{
    try {
        shutDown();
    } catch (...) {
        // Already logged by shutDown; a destructor lets nothing out.
    }
}

void PrimitiveDetector::releaseKeyFrame(Quince& keyFrame)
{
    keyFrame.releaseAllPyramidLevels();
    keyFrame.releaseNormalPyramid();
}

void PrimitiveDetector::shutDown()
{
    loggingExceptions("shutDown", ".", [&] {
        Tlog::verboseLine() << "Shutting down primitive detection." << std::endl;
        // The list holds plain pointers, so the key frames must still exist at this point, also
        // when the call comes from the destructor. Releasing stops at the first key frame that
        // throws.
        for (Quince* keyFrame : data_.keyFrames)
            releaseKeyFrame(*keyFrame);
    });
}

void PrimitiveDetector::prepare(TarnOperator& engine, bool buildKeyFrameData, bool buildNeighbourLists)
{
    loggingExceptions("prepare", "", [&] {
        Tlog::verboseLine() << "Preparing primitive detection." << std::endl;
        engine::EngineScene& scene = engine.scene();
        // The list is rebuilt from nothing, so preparing again does not enter a key frame twice.
        // Its order is the engine's, and the key-frame indices used by the neighbour lists and by
        // detectPlanesInKeyFrame refer to it.
        data_.keyFrames.clear();
        for (int i = 0; i < scene.quinceCount(); ++i)
            data_.keyFrames.push_back(&scene.quinceAt(i));
        if (buildKeyFrameData) {
            // Lowered before the work starts: if a key frame fails halfway, isPrepared then
            // answers false instead of repeating the result of an earlier preparation.
            keyFrameDataReady_ = false;
            PyramidResources work;
            for (Quince* keyFrame : data_.keyFrames)
                prepareKeyFrame(engine, *keyFrame, work);
            keyFrameDataReady_ = true;
        }
        if (buildNeighbourLists)
            this->buildNeighbourLists(engine);
        // Each preparation puts the tolerance back to 0.5, so a different tolerance has to be set
        // after prepare, not before it.
        primitiveDetectionParameters.setTolerance(0.5);
        prepared_ = true;
        Tlog::verboseLine() << "Primitive detection prepared." << std::endl;
    });
}

// Key frames keep their pyramids packed after a scan and their normals only
// while something needs them: unpack and compute what the detection level
// lacks. Key frames read from a scan file keep neither pyramid, only their
// working depth: their images are derived from it again, as after an edit of
// their depth.
void PrimitiveDetector::prepareKeyFrame(TarnOperator& engine, Quince& keyFrame, PyramidResources& work)
{
    const std::uint8_t level = primitiveDetectionParameters.pyramidLevel;
    // An image without pixels means the level is not available. Each way of getting it is tried
    // only if the one before left the level empty: unpacking first, then deriving the images from
    // the working depth, and an internal error if both fail.
    if (!hasPixels(keyFrame.depthImageAtLevel(level).size()))
        keyFrame.unpackPyramidLevels();
    if (!hasPixels(keyFrame.depthImageAtLevel(level).size()) && hasPixels(keyFrame.mDepth.size())) {
        engine::rederiveKeyFrameImages(keyFrame, work, false, 1.0f);
        keyFrame.unpackPyramidLevels();
    }
    if (!hasPixels(keyFrame.depthImageAtLevel(level).size()))
        GS_RAISE_INTERNAL_ERROR("Key frame without depth at the detection level", __LINE__);
    if (!hasPixels(keyFrame.normalImageAtLevel(level).size())) {
        // The key frame's own helper comes first. The engine's cache is asked only when there is
        // none and the source camera is known.
        std::shared_ptr<BasicCameraHelper> helper = keyFrame.mSourceCameraHelper;
        if (!helper && keyFrame.mSourceCamera)
            helper = engine.cameraHelperCache.findHelperFor(*keyFrame.mSourceCamera);
        if (!helper)
            GS_RAISE_INTERNAL_ERROR("Key frame without a camera helper", __LINE__);
        keyFrame.computeNormalPyramid(helper, 1, false, *GSGlobals::instance().defaultBufferAllocator(), nullptr);
    }
    if (!hasPixels(keyFrame.normalImageAtLevel(level).size()))
        GS_RAISE_INTERNAL_ERROR("Key frame without normals at the detection level", __LINE__);
}

// Symmetric lists of overlapping key frames, each index at most once.
void PrimitiveDetector::buildNeighbourLists(TarnOperator&)
{
    const std::size_t count = data_.keyFrames.size();
    // Every key frame gets a list, if only an empty one, so a key-frame index is also a valid
    // index into the neighbour lists.
    data_.keyFrameNeighbours.assign(count, {});
    std::vector<std::vector<std::pair<int, float>>> overlaps;
    std::vector<std::vector<float>> scores;
    buildOverlapNeighbourLists(data_.keyFrames, overlaps, scores, *GSGlobals::instance().defaultBufferAllocator(),
                               static_cast<float>(primitiveDetectionParameters.neighbourGraphOverlap));
    neighbourListsReady_ = true;
    // An overlap may be reported from both sides. If list 2 names 5, then 5 joins the neighbours
    // of 2 and 2 those of 5; when list 5 names 2 as well, both additions are dropped here.
    const auto addOnce = [](std::vector<std::int32_t>& list, std::int32_t index) {
        if (std::find(list.begin(), list.end(), index) == list.end())
            list.push_back(index);
    };
    for (std::size_t k = 0; k < overlaps.size(); ++k)
        for (const auto& [n, score] : overlaps[k]) {
            // Drops indices outside the prepared list as well as a key frame named as its own
            // neighbour.
            if (n < 0 || std::size_t(n) >= count || std::size_t(n) == k)
                continue;
            addOnce(data_.keyFrameNeighbours[k], n);
            addOnce(data_.keyFrameNeighbours[std::size_t(n)], static_cast<std::int32_t>(k));
        }
}

void PrimitiveDetector::detectPlane(DetectedPlane& plane, PrimitiveDetectionResult& result, float& sizeValue,
                                    const TooN::Vector<3, double>& picked,
                                    const TooN::Vector<3, double>& viewDirection)
{
    loggingExceptions("detectPlane", "", [&] {
        FacingFilter filter;
        filter.enabled = true;
        // The filter gets a unit vector, which requires a view direction of non-zero length.
        filter.viewDirection = viewDirection / std::sqrt(viewDirection * viewDirection);
        detectPrimitiveImpl(data_, plane, result, sizeValue, picked, filter);
    });
}

void PrimitiveDetector::detectCylinder(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                                       float& sizeValue, const TooN::Vector<3, double>& picked)
{
    loggingExceptions("detectCylinder", "",
                      [&] { detectPrimitiveImpl(data_, cylinder, result, sizeValue, picked, FacingFilter{}); });
}

bool PrimitiveDetector::estimateCylinderOnMesh(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                                               const TooN::Vector<3, double>& picked,
                                               const PrimitiveDetectionResult& mesh)
{
    // Works on copies of the mesh's vertices and indices and touches no key frame, so no
    // preparation is needed.
    TriangleMesh triangles;
    triangles.vertices = mesh.vertices;
    triangles.indices = mesh.faceIndices;
    return estimateCylinderOnMeshImpl(cylinder, result, picked, FacingFilter{}, triangles);
}

bool PrimitiveDetector::estimateCylinder(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                                         const TooN::Vector<3, double>& picked)
{
    // Not wrapped in loggingExceptions: an exception passes to the caller without a log line from
    // this class.
    return estimateCylinderImpl(data_, cylinder, result, picked, FacingFilter{});
}

void PrimitiveDetector::detectPlanesInKeyFrame(std::vector<PlaneParameters>& out, int k)
{
    if (k < 0 || std::size_t(k) >= data_.keyFrames.size())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame index outside the prepared list", __LINE__, std::to_string(k));
    Quince& keyFrame = *data_.keyFrames[std::size_t(k)];
    const KeyFrameLevel level(keyFrame, primitiveDetectionParameters.pyramidLevel);
    const CameraToWorld toWorld = cameraToWorldOf(keyFrame);
    SampleList samples;
    // Room for about one cell, as the list is refilled for each of the nine. At 320 x 240 this
    // reserves 8533 samples; the last cell, 108 x 80 = 8640 pixels, may still make it grow.
    samples.reserve(std::size_t(level.depth.size().x) * std::size_t(level.depth.size().y) / 9);
    for (int cell = 0; cell < 9; ++cell) {
        gatherCellSamples(level, cell, primitiveDetectionParameters.minDepth, samples);
        // Samples are gathered in row order, and the estimator's first draws take them in list
        // order, so without the shuffle it would begin with near neighbours from the top row,
        // which fix a plane poorly.
        shuffleSamples(samples);
        PlaneParameters plane = estimateInitialPlane(samples);
        // A cell without a usable plane adds nothing, so the number of planes appended varies and
        // does not tell which cell each came from.
        if (!plane.valid || !refitPrimitive(plane, samples))
            continue;
        // Anchoring uses the camera-frame point and therefore comes before the move to world
        // coordinates. The normal is then only rotated, while the point is rotated and shifted.
        plane.anchorAt(plane.point);
        const TooN::Vector<3, double> normal = toWorld.rotation * plane.normal;
        const TooN::Vector<3, double> point = toWorld.rotation * plane.point + toWorld.translation;
        plane.normal = normal;
        plane.point = point;
        out.push_back(plane);
    }
}

void PrimitiveDetector::appendPlanes(int keyFrameIndex, std::vector<engine::DetectedPlane>& out)
{
    std::vector<PlaneParameters> planes;
    detectPlanesInKeyFrame(planes, keyFrameIndex);
    // Records are appended and what `out` already holds stays, so one list can collect the planes
    // of several key frames. The plane's support becomes the weight in the engine's record.
    for (const PlaneParameters& plane : planes) {
        engine::DetectedPlane record;
        record.weight = plane.support;
        record.point = plane.point;
        record.normal = plane.normal;
        out.push_back(record);
    }
}

void PrimitiveDetector::setDetectionTolerance(float s)
{
    primitiveDetectionParameters.setTolerance(static_cast<double>(s));
}

void installPrimitiveDetector()
{
    // Each call of the maker gives a new detector, which has to be prepared before it can detect
    // anything.
    engine::installPrimitiveDetectorMaker([] { return std::make_shared<PrimitiveDetector>(); });
}

} // namespace PrimitiveDetection
