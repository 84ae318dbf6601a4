/*
 * Reduces a scan to three dominant planes, sets up a coordinate frame from them and measures the
 * scene's box in that frame. TarnOperator::analyzePrincipalPlanes drives it: the detector appends
 * planes key frame by key frame, principalPlanesFrom merges and chooses among them, and
 * sceneBoundingBox runs over the coarse depth. The results go into the scene's mPrincipalPlanes
 * record. Its pose must be stored before the box is measured, because principalFrame reads it back
 * from there. The detector stays with the engine for later runs, while the maker that creates it
 * is shared by the whole process under a mutex.
 */
#include "tracking/engine/PrincipalPlanes.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

namespace engine {
namespace {

std::mutex makerMutex;
PrimitiveDetectorMaker detectorMaker;

// A plane normal . x = offset together with the summed weight of the detections merged into it.
struct Cluster {
    TooN::Vector<3, float> normal;
    float offset = 0.0f;
    float weight = 0.0f;
};

// A zero vector comes back unchanged instead of being divided by zero, so the result has unit
// length only for non-zero input.
TooN::Vector<3, float> normalised(const TooN::Vector<3, float>& v)
{
    const float n = std::sqrt(v * v);
    return n > 0.0f ? TooN::Vector<3, float>(v / n) : v;
}

// Expands along the first row. principalPlanesFrom uses it for both the numerators and the
// denominator of Cramer's rule.
float det3(const TooN::Matrix<3, 3, float>& m)
{
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

} // namespace

void installPrimitiveDetectorMaker(PrimitiveDetectorMaker maker)
{
    std::lock_guard<std::mutex> hold(makerMutex);
    detectorMaker = std::move(maker);
}

std::shared_ptr<PrimitiveDetector> makePrimitiveDetector()
{
    PrimitiveDetectorMaker maker;
    {
        // The maker is copied under the lock but called after its release, so a slow maker holds
        // nobody up and one that installs another maker does not deadlock.
        std::lock_guard<std::mutex> hold(makerMutex);
        maker = detectorMaker;
    }
    if (!maker)
        GS_RAISE_INTERNAL_ERROR("No primitive detector installed", live_tracking_lines::kNoPrimitiveDetector);
    return maker();
}

PrincipalResult principalPlanesFrom(const std::vector<DetectedPlane>& detected,
                                    const TooN::Vector<3, double>& meanCameraY)
{
    std::vector<Cluster> planes;
    planes.reserve(detected.size());
    for (const DetectedPlane& p : detected) {
        // The normal is flipped before the offset is taken, so the two stay consistent. A normal
        // (0, 0, -1) at point (0, 0, 2000) becomes (0, 0, 1) with offset 2000.
        const TooN::Vector<3, double> n = -p.normal;
        Cluster c;
        c.normal = TooN::makeVector(float(n[0]), float(n[1]), float(n[2]));
        c.offset = static_cast<float>(n * p.point);
        c.weight = static_cast<float>(p.weight);
        planes.push_back(c);
    }
    std::vector<std::size_t> order(planes.size());
    std::iota(order.begin(), order.end(), 0);
    // Heaviest first, so that strong planes found the clusters and weak ones join them. The stable
    // sort keeps planes of equal weight in detection order, which makes the result repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return planes[a].weight > planes[b].weight; });

    const float mergeCos = std::cos(0.43633232f);
    std::vector<Cluster> clusters;
    for (std::size_t index : order) {
        const Cluster& p = planes[index];
        bool absorbed = false;
        for (Cluster& c : clusters) {
            // The dot product keeps its sign here, so two parallel planes that face opposite ways
            // stay separate clusters even when they lie close together.
            if (c.normal * p.normal > mergeCos && std::fabs(c.offset - p.offset) < 100.0f) {
                const float w = c.weight + p.weight;
                c.normal = normalised((c.weight * c.normal + p.weight * p.normal) / w);
                // Normal and offset are averaged by weight: offset 1000 with weight 3 and offset
                // 1040 with weight 1 give offset 1010 with weight 4. The normal needs rescaling
                // afterwards, since an average of unit vectors is shorter than one.
                c.offset = (c.weight * c.offset + p.weight * p.offset) / w;
                c.weight = w;
                absorbed = true;
                break;
            }
        }
        if (!absorbed)
            clusters.push_back(p);
        // Absorbing a plane can lift a cluster above a heavier neighbour. Sorting again after each
        // plane means that the next one, which joins the first match, joins the heaviest cluster
        // that fits.
        std::stable_sort(clusters.begin(), clusters.end(),
                         [](const Cluster& a, const Cluster& b) { return a.weight > b.weight; });
    }

    std::vector<Cluster> chosen;
    const float apartCos = std::cos(1.2217305f);
    for (const Cluster& c : clusters) {
        if (chosen.size() == 3)
            break;
        bool apart = true;
        // The absolute value treats opposite normals as the same direction, so of two facing walls
        // only the heavier is chosen. The limit is the cosine of 70 degrees, about 0.342.
        for (const Cluster& k : chosen)
            apart = apart && std::fabs(c.normal * k.normal) <= apartCos;
        if (apart)
            chosen.push_back(c);
    }
    const TooN::Vector<3, float> up = TooN::makeVector(float(meanCameraY[0]), float(meanCameraY[1]),
                                                       float(meanCameraY[2]));
    // The match moves to slot 0, which later supplies the frame's third axis. Chosen normals are
    // at least 70 degrees apart, so no more than one can lie within 35 degrees of the camera
    // direction. Without a match the heaviest plane stays first.
    for (std::size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i].normal * up > std::cos(0.61086524f)) {
            std::swap(chosen[0], chosen[i]);
            break;
        }

    PrincipalResult result;
    if (chosen.size() > 3)
        GS_RAISE_INTERNAL_ERROR("More than three principal planes", live_tracking_lines::kTooManyPrincipalPlanes);
    // Three planes are needed for a single intersection point. With fewer, the detected ones are
    // dropped altogether and result.frame keeps its default, the identity.
    if (chosen.size() < 3) {
        result.planes = {PlaneRecord{TooN::makeVector(0.0f, 0.0f, 1.0f), 0.0f},
                         PlaneRecord{TooN::makeVector(1.0f, 0.0f, 0.0f), 0.0f},
                         PlaneRecord{TooN::makeVector(0.0f, 1.0f, 0.0f), 0.0f}};
        return result;
    }
    TooN::Matrix<3, 3, float> m;
    for (int i = 0; i < 3; ++i)
        m[i] = chosen[std::size_t(i)].normal;
    const TooN::Vector<3, float> d = TooN::makeVector(chosen[0].offset, chosen[1].offset, chosen[2].offset);
    const float det = det3(m);
    TooN::Vector<3, float> t;
    // Cramer's rule for the point on all three planes: each coordinate is the determinant with
    // that column replaced by the offsets, divided by det. Normals along x, y and z with offsets
    // 5, 6 and 7 give (5, 6, 7).
    for (int column = 0; column < 3; ++column) {
        TooN::Matrix<3, 3, float> replaced = m;
        replaced.T()[column] = d;
        t[column] = det3(replaced) / det;
    }
    const TooN::Vector<3, float>& u1 = chosen[0].normal;
    // The first axis runs along the line where planes 0 and 1 meet. Its sign is chosen to agree
    // with the third plane's normal, because a cross product alone would make it depend on the
    // order of the two planes.
    TooN::Vector<3, float> a = normalised(u1 ^ chosen[1].normal);
    if (a * chosen[2].normal < 0.0f)
        a = -a;
    // Taking u1 ^ a in this order makes the columns a, b, u1 right-handed, as a rotation must be.
    // For u1 = (0, 0, 1) and a = (0, 1, 0), b is (-1, 0, 0).
    const TooN::Vector<3, float> b = normalised(u1 ^ a);
    TooN::Matrix<3, 3, double> r;
    for (int i = 0; i < 3; ++i) {
        r(i, 0) = a[i];
        r(i, 1) = b[i];
        r(i, 2) = u1[i];
    }
    result.frame = TooN::SIM3<double>(TooN::SO3<double>(r), TooN::makeVector(double(t[0]), double(t[1]), double(t[2])),
                                      1.0);
    for (const Cluster& c : chosen)
        result.planes.push_back(PlaneRecord{c.normal, c.offset});
    return result;
}

CVD::Image<unsigned short> everyEighthDepthPixel(const CVD::Image<unsigned short>& workingDepth)
{
    // Level 1 to level 4 is three halvings, hence the step of 8. A 320 x 240 image gives 40 x 30,
    // and coarse pixel (5, 3) reads (40, 24). Depths are picked, not averaged, so no value arises
    // between a near and a far surface.
    CVD::Image<unsigned short> coarse(CVD::ImageRef(workingDepth.size().x / 8, workingDepth.size().y / 8));
    for (int y = 0; y < coarse.size().y; ++y)
        for (int x = 0; x < coarse.size().x; ++x)
            coarse[CVD::ImageRef(x, y)] = workingDepth[CVD::ImageRef(8 * x, 8 * y)];
    return coarse;
}

Box emptyBox()
{
    return {1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f};
}

void addKeyFrameToBox(Quince& keyFrame, const TooN::Matrix<3, 3, double>& rotation,
                      const TooN::Vector<3, double>& translation, Box& box)
{
    // Key frames keep their pyramids packed; the levels are unpacked on
    // demand.
    if (keyFrame.depthImageAtLevel(4).size().x <= 0)
        keyFrame.unpackPyramidLevels();
    // A key frame read from a scan file keeps its working depth only (level
    // 1): its coarse level is taken as every eighth pixel of it, so that a
    // loaded scan has a box as a scanned one does.
    CVD::Image<unsigned short> sampled;
    // Tested again after unpacking, so the sampled image serves only key frames that still have no
    // level 4. A width under 8 would give an image without columns.
    if (keyFrame.depthImageAtLevel(4).size().x <= 0 && keyFrame.mDepth.size().x >= 8)
        sampled = everyEighthDepthPixel(keyFrame.mDepth);
    const CVD::Image<unsigned short>& depth = sampled.size().x > 0 ? sampled : keyFrame.depthImageAtLevel(4);
    if (depth.size().x <= 0 || depth.size().y <= 0)
        GS_RAISE_INTERNAL_ERROR("Key frame without a level-4 depth image (addKeyFrameToBox, PrincipalPlanes.cpp)",
                                live_tracking_lines::kNoLevel4Depth);
    const LinearCameraHelper helper(keyFrame.mCamera);
    const LevelUnprojectionMap unprojection(helper, 4, GSGlobals::instance().defaultBufferAllocator());
    const CVD::SubImage<TooN::Vector<2, float>>& map = unprojection.view;
    // The loop below reads both images at the same pixel, so their sizes must agree.
    if (map.size() != depth.size())
        GS_RAISE_INTERNAL_ERROR("Key frame depth and camera levels differ (addKeyFrameToBox, PrincipalPlanes.cpp)",
                                live_tracking_lines::kNoLevel4Depth);
    // mPose maps scene to camera, so its inverse carries camera points into the scene. The
    // caller's rotation and translation are folded into r and t once, before the pixel loop.
    const TooN::SIM3<double> toScene = keyFrame.mPose.inverse();
    const TooN::Matrix<3, 3, double> r = rotation * toScene.get_rotation().get_matrix();
    const TooN::Vector<3, double> t = rotation * toScene.get_translation() + translation;
    const double s = toScene.get_scale();
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x) {
            const unsigned short w = depth[CVD::ImageRef(x, y)];
            if (w < 20)
                continue;
            const TooN::Vector<2, float> xy = map[CVD::ImageRef(x, y)];
            // The map holds x and y at depth 1, so scaling by the depth gives the camera point:
            // (0.1, -0.2) at depth 2000 and scale 1 is (200, -400, 2000).
            const TooN::Vector<3, double> p = r * (s * w * TooN::makeVector(double(xy[0]), double(xy[1]), 1.0)) + t;
            for (int i = 0; i < 3; ++i) {
                box[std::size_t(i)] = std::min(box[std::size_t(i)], float(p[i]));
                box[std::size_t(i + 3)] = std::max(box[std::size_t(i + 3)], float(p[i]));
            }
        }
}

} // namespace engine

void TarnOperator::analyzePrincipalPlanes()
{
    busyState().setBusy(true, false);
    // The destructor clears the busy state on every way out, including the errors raised below.
    struct Done {
        TarnOperator& engine;
        ~Done()
        {
            engine.busyState().setBusy(false, false);
            glFinish();
        }
    } done{*this};

    Scene* scene = engine::sceneOf(*scene_);
    if (scene == nullptr)
        GS_RAISE_INTERNAL_ERROR("Principal planes need the scene model", engine::live_tracking_lines::kNoSceneModel);
    PrincipalPlaneAnalysis& record = scene->mPrincipalPlanes;
    // Cleared before any detection, so a run that raises an error partway leaves no planes and the
    // identity pose instead of the previous result.
    record.planes.clear();
    record.pose = TooN::SIM3<double>();

    auto detector = std::static_pointer_cast<engine::PrimitiveDetector>(primitiveDetector);
    if (!detector) {
        detector = engine::makePrimitiveDetector();
        primitiveDetector = detector;
    }
    if (!detector->isPrepared())
        detector->prepare(*this, true, false);
    const int count = scene_->quinceCount();
    std::vector<engine::DetectedPlane> detected;
    // Nine planes per key frame is only a reservation; the vector grows if the detector finds
    // more.
    detected.reserve(std::size_t(9 * count));
    TooN::Vector<3, double> meanY = TooN::Zeros;
    for (int i = 0; i < count; ++i) {
        detector->appendPlanes(i, detected);
        // Row 1 of a scene-to-camera rotation is the camera's y axis in scene coordinates. The
        // mean over the key frames picks out the plane that goes first.
        meanY += scene_->quinceAt(i).mPose.get_rotation().get_matrix()[1];
    }
    if (count > 0)
        meanY /= double(count);
    const engine::PrincipalResult result = engine::principalPlanesFrom(detected, meanY);
    for (const engine::PlaneRecord& p : result.planes) {
        PrincipalPlaneAnalysis::Plane plane;
        for (int i = 0; i < 3; ++i)
            plane.values[i] = p.normal[i];
        plane.values[3] = p.offset;
        record.planes.push_back(plane);
    }
    record.pose = result.frame;

    // The stored frame maps principal to scene coordinates, so the box needs the inverse. Scale
    // can be left out because the frame is built with scale 1.
    const TooN::SIM3<double> inverse = principalFrame().inverse();
    engine::Box box;
    sceneBoundingBox(box.data(), inverse.get_rotation().get_matrix(), inverse.get_translation());
    for (int i = 0; i < 3; ++i) {
        // Centre and half extent of the box per axis: a minimum of -100 and a maximum of 300 give
        // 100 and 200. Without key frames the empty box gives 0 and -1e10.
        record.groupA[i] = 0.5f * (box[std::size_t(i)] + box[std::size_t(i + 3)]);
        record.groupB[i] = 0.5f * (box[std::size_t(i + 3)] - box[std::size_t(i)]);
    }
    setSceneModified(true);
}

// Gives the identity when there is no scene model, and also until an analysis has found three
// planes.
TooN::SIM3<double> TarnOperator::principalFrame() const
{
    // Reading only: the adapter has no const form.
    const Scene* scene = engine::sceneOf(const_cast<engine::EngineScene&>(*scene_));
    return scene != nullptr ? scene->mPrincipalPlanes.pose : TooN::SIM3<double>();
}

void TarnOperator::sceneBoundingBox(float box[6], const TooN::Matrix<3, 3, double>& rotation,
                                    const TooN::Vector<3, double>& translation)
{
    // Rows made orthonormal first: callers pass rotations assembled from
    // frames that may have drifted from a proper rotation.
    const TooN::Matrix<3, 3, double> proper = TooN::SO3<double>(rotation).get_matrix();
    // Starts from the inverted box, so the first point sets both bounds. A scene without any point
    // to add returns that inverted box to the caller.
    engine::Box bounds = engine::emptyBox();
    for (int i = 0; i < scene_->quinceCount(); ++i)
        engine::addKeyFrameToBox(scene_->quinceAt(i), proper, translation, bounds);
    std::copy(bounds.begin(), bounds.end(), box);
}
