// Target steps over all key frames: detection passes, chess-corner clusters
// and the depth refinement of the tags seen while scanning.

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "core/ProgressHandler.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/SceneGraph.h"
#include "scene/TagGeometry.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelperCache.h"

namespace {

// Field roles of a target observation record.
int& targetIndexOf(TargetObservation& o) { return o.cornerIndex; }
// clusterChessCorners keeps its cluster id in linkA and the key-frame index in linkB.
int& clusterIdOf(TargetObservation& o) { return o.linkA; }
int& keyFrameIndexOf(TargetObservation& o) { return o.linkB; }

void report(ProgressCallback* progress, float value)
{
    if (progress != nullptr)
        progress->report(value);
}

// One corner as seen from one or more key frames. The centre is the running mean in scene
// coordinates, id is the order of creation and survives the sorting, and firstKeyFrame starts at a
// large value so that the first minimum taken replaces it.
struct ChessCornerCluster {
    TooN::Vector<3, double> centre = TooN::Zeros;
    std::int32_t count = 0;
    std::int32_t id = 0;
    std::int32_t firstKeyFrame = 9999999;
};

TooN::Vector<3, float> toFloat(const TooN::Vector<3, double>& v) { return TooN::makeVector<float>(v[0], v[1], v[2]); }

} // namespace

// With addProjected a second pass follows once detection has run on every key frame, and the
// progress value then runs from 0 to 1 twice.
void Scene::detectAprilTags(ProgressCallback* progress, bool addProjected)
{
    const std::size_t n = mQuinces.size();
    for (std::size_t i = 0; i < n; ++i) {
        report(progress, static_cast<float>(i) / static_cast<float>(n));
        mQuinces[i]->detectAprilTags();
    }
    report(progress, 1.0f);
    if (addProjected) {
        for (std::size_t i = 0; i < n; ++i) {
            report(progress, static_cast<float>(i) / static_cast<float>(n));
            mQuinces[i]->addProjectedScanningAprilTags();
        }
        report(progress, 1.0f);
    }
    mAprilTagsDetected = 1;
}

int Scene::detectChessCorners(bool dropCornersOnTags, ProgressCallback* progress)
{
    const std::size_t n = mQuinces.size();
    int withCorners = 0;
    for (std::size_t i = 0; i < n; ++i) {
        report(progress, static_cast<float>(i) / static_cast<float>(n));
        mQuinces[i]->detectChessCorners();
        if (dropCornersOnTags)
            mQuinces[i]->removeChessCornersInsideAprilTags();
        // Counted after the removal, so a key frame left without corners by it does not count.
        if (!mQuinces[i]->mChessCorners.empty())
            ++withCorners;
    }
    report(progress, 1.0f);
    mChessCornersDetected = 1;
    return withCorners;
}

void Scene::clearTargetAssociations()
{
    for (Quince* quince : mQuinces)
        for (TargetObservation& o : quince->mTargetObservations)
            targetIndexOf(o) = -1;
}

// Groups the corners of all key frames by scene position, drops groups smaller than minClusterSize
// and numbers the rest by the key frame that saw them first. The number ends up in the cornerIndex
// of each corner in a kept group.
void Scene::clusterChessCorners(int minClusterSize)
{
    clearTargetAssociations();
    std::vector<ChessCornerCluster> clusters;
    for (std::size_t k = 0; k < mQuinces.size(); ++k) {
        Quince& quince = *mQuinces[k];
        for (TargetObservation& corner : quince.mChessCorners) {
            // Corner positions are in camera coordinates; only in scene coordinates can those of
            // different key frames be compared.
            const TooN::Vector<3, double> point =
                quince.mInversePose * TooN::makeVector<double>(corner.X, corner.Y, corner.Z);
            const TooN::Vector<3, float> p = toFloat(point);
            keyFrameIndexOf(corner) = static_cast<int>(k);
            int found = -1;
            for (std::size_t c = 0; c < clusters.size(); ++c) {
                const TooN::Vector<3, float> d = toFloat(clusters[c].centre) - p;
                // The search does not stop at a match, so of several centres within 35 the one
                // created last is taken.
                if (std::sqrt(d * d) < 35.0f)
                    found = static_cast<int>(c);
            }
            if (found >= 0) {
                ChessCornerCluster& cluster = clusters[found];
                // The old centre is weighted by its count: three corners with mean 10 and a fourth
                // at 14 give (3 * 10 + 14) / 4 = 11.
                cluster.centre = (cluster.count * cluster.centre + TooN::makeVector<double>(p[0], p[1], p[2])) /
                                 static_cast<double>(cluster.count + 1);
                ++cluster.count;
                clusterIdOf(corner) = cluster.id;
            } else {
                ChessCornerCluster cluster;
                cluster.centre = TooN::makeVector<double>(p[0], p[1], p[2]);
                cluster.count = 1;
                // No cluster is moved or removed during this loop, so the current size is an
                // unused id and equals the new cluster's index.
                cluster.id = static_cast<std::int32_t>(clusters.size());
                clusters.push_back(cluster);
                clusterIdOf(corner) = cluster.id;
            }
            Tlog::line() << "Quince " << k << ", corner " << p[0] << " " << p[1] << " " << p[2] << " "
                         << " --> " << clusterIdOf(corner) << std::endl;
        }
    }
    Tlog::line() << "CREATED " << clusters.size() << " Chess Corner clusters" << std::endl;
    // Sorting by size puts the clusters that are too small at the end, where one resize cuts them
    // off.
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const ChessCornerCluster& a, const ChessCornerCluster& b) { return a.count > b.count; });
    std::size_t kept = 0;
    for (; kept < clusters.size() && clusters[kept].count >= minClusterSize; ++kept)
        Tlog::line() << "Cluster ID " << clusters[kept].id << ", size: " << clusters[kept].count << std::endl;
    clusters.resize(kept);

    for (Quince* quince : mQuinces)
        for (TargetObservation& corner : quince->mChessCorners)
            for (ChessCornerCluster& cluster : clusters)
                if (clusterIdOf(corner) == cluster.id)
                    cluster.firstKeyFrame = std::min(cluster.firstKeyFrame, keyFrameIndexOf(corner));
    // Numbers follow the order of first sighting. The stable sort keeps the larger cluster ahead
    // when two begin in the same key frame: sizes 8 and 5, both first seen in key frame 0, become
    // targets 0 and 1.
    std::stable_sort(clusters.begin(), clusters.end(), [](const ChessCornerCluster& a, const ChessCornerCluster& b) {
        return a.firstKeyFrame < b.firstKeyFrame;
    });
    for (std::size_t i = 0; i < clusters.size(); ++i)
        for (Quince* quince : mQuinces)
            for (TargetObservation& corner : quince->mChessCorners)
                if (clusterIdOf(corner) == clusters[i].id)
                    targetIndexOf(corner) = static_cast<int>(i);
}

bool Scene::addChessCorner(float x, float y, int index)
{
    if (index < 0 || index >= static_cast<int>(mQuinces.size()))
        GS_RAISE_INTERNAL_ERROR("Key-frame index out of range", 132);
    Quince& quince = *mQuinces[index];
    // Success is read from the number of corners, which shows whether the key frame took the
    // position.
    const std::size_t before = quince.mChessCorners.size();
    quince.addUserChessCorner(x, y);
    return quince.mChessCorners.size() > before;
}

void Scene::collectAprilTagObservations(bool a, bool b, const CameraHelperCache& cameraHelpers,
                                        BufferAllocator& allocator)
{
    for (Quince* quince : mQuinces) {
        if (!quince->mCamera)
            GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 143);
        const std::shared_ptr<BasicCameraHelper> helper = cameraHelpers.getHelperFor(*quince->mCamera);
        quince->collectAprilTagObservations(a, b, *helper, allocator);
    }
}

void Scene::collectChessCornerObservations()
{
    for (Quince* quince : mQuinces)
        quince->collectChessCornerObservations();
}

namespace {

// The depth of the key frame's depth of record at a camera point's pixel
// (nearest pixel), 0 when outside or invalid.
float depthAtCameraPoint(const Quince& quince, const CVD::Image<unsigned short>& depth, float x, float y, float z)
{
    float u = 0.0f;
    float v = 0.0f;
    // Needs z above 0 and a source camera, both of which findAprilTagCorner checks first.
    quince.mSourceCamera->projectXYAtLevel(x / z, y / z, 1, u, v);
    const int px = static_cast<int>(std::lround(u));
    const int py = static_cast<int>(std::lround(v));
    if (px < 0 || py < 0 || px >= depth.size().x || py >= depth.size().y)
        return 0.0f;
    return depth[CVD::ImageRef(px, py)];
}

// The point seen by neighbouring key frames that agree with its depth, in
// the key frame's camera; false when none agrees.
bool pointFromNeighbours(const Quince& quince, const std::vector<Quince*>& neighbours,
                         const TooN::Vector<3, double>& cameraPoint, TooN::Vector<3, double>& refined)
{
    // Scene coordinates link the cameras: the point goes from this key frame into the scene, from
    // there into each neighbour, and the mean of the agreeing results comes back.
    const TooN::Vector<3, double> scenePoint = quince.mInversePose * cameraPoint;
    TooN::Vector<3, double> sum = TooN::Zeros;
    int agreeing = 0;
    for (Quince* neighbour : neighbours) {
        if (neighbour == &quince || neighbour->mDepth.size().x <= 0 || !neighbour->mSourceCamera)
            continue;
        float d = 0.0f;
        TooN::Vector<3, double> seen;
        if (!neighbour->depthAtWorldPoint(scenePoint, d, seen))
            continue;
        const float z = static_cast<float>(seen[2]);
        // The tolerance is wider behind the expected depth than in front of it: at z = 2000,
        // measured depths between 1950 and 2100 agree.
        const bool agrees = d > z ? d - z < 0.05f * z : z - d < 0.025f * z;
        if (!agrees)
            continue;
        // Scaling by d / z slides the point along the neighbour's viewing ray to the measured
        // depth: (200, 100, 2000) with d = 2040 becomes (204, 102, 2040).
        sum += neighbour->mInversePose * (seen * static_cast<double>(d / z));
        ++agreeing;
    }
    if (agreeing == 0)
        return false;
    refined = quince.mPose * (sum / static_cast<double>(agreeing));
    return true;
}

} // namespace

// Moves the corners and centre of each scanning tag onto measured depth, taken from the key frame
// itself or, failing that, from its neighbours. Results overwrite the stored points, and the valid
// flag is only ever cleared here, never set.
void Scene::findAprilTagCorner()
{
    std::vector<Quince*> neighbours;
    for (Quince* quince : mQuinces) {
        if (quince->mScanningAprilTags.empty())
            continue;
        const CVD::Image<unsigned short> depth = quince->mDepth; // shares the pixels, read only
        collectNeighbourhood(*quince, *this, 4, neighbours);
        for (auto& [id, tag] : quince->mScanningAprilTags) {
            // Rounds 0 to 3 are the corners and round 4 is the centre, which is fetched after the
            // corners have been written back.
            for (int n = 0; n < 5; ++n) {
                ScanningAprilTag::Point stored;
                if (n < 4) {
                    stored = tag.corners[n];
                } else {
                    const TooN::Vector<3, float> c = effectiveCentre(tag);
                    stored = {c[0], c[1], c[2]};
                }
                const float Z = stored[2];
                // A point that is not in front of the camera cannot be projected, so the tag is
                // given up; corners already refined keep their new values.
                if (Z <= 0.0f) {
                    tag.valid = false;
                    break;
                }
                const float d = (depth.size().x > 0 && quince->mSourceCamera)
                                    ? depthAtCameraPoint(*quince, depth, stored[0], stored[1], Z)
                                    : 0.0f;
                TooN::Vector<3, double> refined;
                if (d > 9.0f) {
                    // Only the depth changes while the viewing ray stays: (100, 50, 1000) with d =
                    // 1020 becomes (102, 51, 1020).
                    refined = TooN::makeVector<double>(stored[0] / Z * d, stored[1] / Z * d, d);
                } else {
                    Tlog::verboseLine() << "Don't have AT " << id << " corner point " << n
                                        << " in kf. Trying neighbors." << std::endl;
                    if (!pointFromNeighbours(*quince, neighbours,
                                             TooN::makeVector<double>(stored[0], stored[1], stored[2]), refined)) {
                        Tlog::verboseLine() << "  --> Not successful!" << std::endl;
                        // Without any usable depth the point keeps its stored value, and the tag's
                        // validity is not changed.
                        continue;
                    }
                    Tlog::verboseLine() << "  --> success: " << stored[0] << " " << stored[1] << " " << stored[2]
                                        << " " << " --> " << refined[0] << " " << refined[1] << " " << refined[2]
                                        << " " << std::endl;
                }
                const TooN::Vector<3, float> difference =
                    TooN::makeVector<float>(refined[0], refined[1], refined[2]) -
                    TooN::makeVector(stored[0], stored[1], stored[2]);
                // A shift of more than 120 is too large to be taken as a refinement. The point is
                // left as it was and the tag marked invalid, but the remaining points are still
                // processed.
                if (std::sqrt(difference * difference) > 120.0f) {
                    tag.valid = false;
                    continue;
                }
                const ScanningAprilTag::Point value{static_cast<float>(refined[0]), static_cast<float>(refined[1]),
                                                    static_cast<float>(refined[2])};
                if (n < 4)
                    tag.corners[n] = value;
                else
                    tag.center = value;
            }
        }
    }
}
