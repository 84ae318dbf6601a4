// Geometric questions about one key frame's view: boxes and frusta in its
// image, and how much of one view another view's depth covers.

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "imaging/kernels/FrustumVisibility.h"
#include "imaging/kernels/KeyFrameCoverage.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/SensorProperties.h"

bool Quince::frustumIntersectsBox(const TooN::SIM3<double>& boxPose, float ex, float ey, float ez) const
{
    if (!mCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 17);
    const TooN::SIM3<double> T = mPose * boxPose;
    CVD::FrustumPoint corners[8];
    for (int i = 0; i < 8; ++i) {
        const TooN::Vector<3, double> local =
            TooN::makeVector<double>(i & 1 ? ex : 0.0f, i & 2 ? ey : 0.0f, i & 4 ? ez : 0.0f);
        const TooN::Vector<3, double> p = T * local;
        corners[i] = TooN::makeVector<float>(p[0], p[1], p[2]);
    }
    // Six faces as corner quads, two triangles each.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        if (CVD::triangleIntersectsView(corners[f[0]], corners[f[1]], corners[f[2]], *mCamera) ||
            CVD::triangleIntersectsView(corners[f[0]], corners[f[2]], corners[f[3]], *mCamera))
            return true;
    }
    return false;
}

bool Quince::selectionQuadVisible(const std::array<TooN::Vector<3, double>, 4>& worldCorners) const
{
    if (!mCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 39);
    CVD::FrustumPoint corners[4];
    for (int i = 0; i < 4; ++i) {
        const TooN::Vector<3, double> p = mPose * worldCorners[i];
        corners[i] = TooN::makeVector<float>(p[0], p[1], p[2]);
    }
    return CVD::triangleIntersectsView(corners[0], corners[1], corners[2], *mCamera) ||
           CVD::triangleIntersectsView(corners[0], corners[2], corners[3], *mCamera);
}

bool Quince::intersectsViewFrustum(const TooN::SIM3<double>& otherPose, const BasicCamera& otherCamera,
                                   float depth) const
{
    if (!mCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 41);
    return CVD::frustumIntersectsView(mPose, *mCamera, otherPose, otherCamera, depth);
}

float Quince::viewOverlapWithCamera(const TooN::SIM3<double>& pose, const BasicCamera& camera,
                                   BufferAllocator& allocator, bool coarseHalf) const
{
    const CVD::Image<unsigned short>& depth = coarseHalf ? mCoarseDepthHalf : mCoarseDepth;
    if (!mCamera || !mSourceCameraHelper || depth.size().x <= 0)
        GS_RAISE_INTERNAL_ERROR("Key frame has no coarse depth", 50);
    const int levelHere = pyramidLevelForSize(mCamera->size, depth.size());
    const int levelThere = pyramidLevelForSize(camera.size, depth.size());
    const CVD::ImageRef size(camera.size.x >> levelThere, camera.size.y >> levelThere);
    LevelUnprojectionMap map(*mSourceCameraHelper, levelHere, &allocator);
    CVD::Image<CVD::CoveragePoint> points(depth.size());
    CVD::Image<unsigned char> mask(size, 0);
    return CVD::keyFrameOverlapFraction(map.view, depth, pose * mInversePose, static_cast<unsigned char>(levelThere),
                                        camera, static_cast<float>(size.x * size.y), nullptr, mask, points);
}

float Quince::viewOverlapWithFrame(const CVD::Image<unsigned short>& depth, const TooN::SIM3<double>& frameToWorld,
                                   const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                                   CVD::Image<unsigned char>& scratch)
{
    if (!mCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no camera", 70);
    const int level = pyramidLevelForSize(mCamera->size, CVD::ImageRef(40, 30));
    mPoints.resize(depth.size());
    if (level < 0 || level > 9 || !mLevelBuilt[level])
        GS_RAISE_INTERNAL_ERROR("Overlap level of the key frame was never built", 74);
    mViewOverlap = CVD::keyFrameOverlapFraction(unprojection, depth, mPose * frameToWorld,
                                                static_cast<unsigned char>(level), *mCamera,
                                                static_cast<float>(depth.size().x * depth.size().y), nullptr,
                                                scratch, mPoints);
    return mViewOverlap;
}

void Quince::computeViewOverlap(Quince& other, BufferAllocator& allocator, bool withNormals, float maxDepth,
                                float limit, bool storeHere)
{
    if (!mSourceCamera || !other.mSourceCamera || !mCamera || !other.mSourceCameraHelper)
        GS_RAISE_INTERNAL_ERROR("View overlap needs both key frames' cameras", 88);
    const int n = pyramidLevelForSize(mSourceCamera->size, CVD::ImageRef(80, 60));
    const int e = pyramidLevelForSize(other.mSourceCamera->size, CVD::ImageRef(80, 60));
    const bool hasDepth = e >= 0 && e <= 9 && other.mLevelBuilt[e] && other.mDepthPyramid[e].size().x > 0;
    if (!hasDepth)
        GS_RAISE_INTERNAL_ERROR("Partner key frame has no depth at the overlap level", 93);
    if (withNormals && other.mNormalPyramid[e].size().x <= 0)
        GS_RAISE_INTERNAL_ERROR("Partner key frame has no normals at the overlap level", 95);
    const CVD::Image<unsigned short>* ownDepth = nullptr;
    if (limit < 255.0f) {
        if (n < 0 || n > 9 || !mLevelBuilt[n] || mDepthPyramid[n].size().x <= 0)
            GS_RAISE_INTERNAL_ERROR("Key frame has no depth at the overlap level", 100);
        ownDepth = &mDepthPyramid[n];
    }
    const CVD::ImageRef size(mCamera->size.x >> n, mCamera->size.y >> n);
    if (size.x * size.y < 10)
        GS_RAISE_INTERNAL_ERROR("Overlap level too small", 105);

    CVD::Image<unsigned char> coverage(size, 0);
    const TooN::SIM3<double> relative = mPose * other.mInversePose;
    LevelUnprojectionMap map(*other.mSourceCameraHelper, e, &allocator);
    float hitsOfPixels = 0.0f;
    float hitsOfValid = 0.0f;
    const float covered =
        withNormals
            ? CVD::projectDepthCoverageWithNormals(map.view, other.mDepthPyramid[e], other.mNormalPyramid[e], relative,
                                                   static_cast<unsigned char>(n), *mCamera, limit, coverage,
                                                   &hitsOfPixels, &hitsOfValid, maxDepth, ownDepth)
            : CVD::projectDepthCoverage(map.view, other.mDepthPyramid[e], relative, static_cast<unsigned char>(n),
                                        *mCamera, limit, coverage, &hitsOfPixels, &hitsOfValid, maxDepth, ownDepth);
    if (storeHere) {
        mOverlapAsViewer = {covered, hitsOfPixels, hitsOfValid};
    } else {
        other.mViewOverlap = covered;
        other.mOverlapFractions = {hitsOfPixels, hitsOfValid};
    }
}

namespace {

// How far from a key frame's camera centre (scene units) the points lie that
// the view-overlap score can count: as the viewer, points within the depth
// cut of its view that fall inside its image (no farther out than the
// camera's largest radius); as the source, its own depth points at the
// overlap level. Unknown (negative) where the overlap score would refuse the
// key frame: its pairs are then scored, and refused, as before. The scoring
// places the viewer by its pose and the source by its inverse pose, so each
// reach is measured from the centre that pose gives.
struct OverlapReach {
    double asViewer = -1.0;
    double asSource = -1.0;
    TooN::Vector<3, double> viewerCentre = TooN::Zeros;
    TooN::Vector<3, double> sourceCentre = TooN::Zeros;
};

int overlapLevel(const Quince& q) { return pyramidLevelForSize(q.mSourceCamera->size, CVD::ImageRef(80, 60)); }

double sourceReach(const Quince& q, BufferAllocator& allocator)
{
    if (!q.mSourceCamera || !q.mSourceCameraHelper)
        return -1.0;
    const int e = overlapLevel(q);
    if (e < 0 || e > 9 || !q.mLevelBuilt[e] || q.mDepthPyramid[e].size().x <= 0 || q.mNormalPyramid[e].size().x <= 0)
        return -1.0;
    const LevelUnprojectionMap map(*q.mSourceCameraHelper, e, &allocator);
    const CVD::Image<unsigned short>& depth = q.mDepthPyramid[e];
    const int width = std::min({map.view.size().x, depth.size().x, q.mNormalPyramid[e].size().x});
    const int height = std::min({map.view.size().y, depth.size().y, q.mNormalPyramid[e].size().y});
    double reach = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double z = depth[CVD::ImageRef(x, y)];
            const TooN::Vector<2, float>& ray = map.view[CVD::ImageRef(x, y)];
            reach = std::max(reach, z * std::sqrt(double(ray[0]) * ray[0] + double(ray[1]) * ray[1] + 1.0));
        }
    return reach * q.mInversePose.get_scale();
}

double viewerReach(const Quince& q, float maxDepth)
{
    if (!q.mSourceCamera || !q.mCamera)
        return -1.0;
    const int n = overlapLevel(q);
    if (n < 0 || n > 9 || (q.mCamera->size.x >> n) * (q.mCamera->size.y >> n) < 10)
        return -1.0;
    return maxDepth * std::sqrt(1.0 + std::max(q.mCamera->maxRadiusSquared, 0.0)) / q.mPose.get_scale();
}

std::vector<OverlapReach> overlapReaches(const std::vector<Quince*>& keyFrames, float maxDepth,
                                         BufferAllocator& allocator)
{
    std::vector<OverlapReach> reaches(keyFrames.size());
    for (std::size_t k = 0; k < keyFrames.size(); ++k) {
        const Quince& q = *keyFrames[k];
        reaches[k].asViewer = viewerReach(q, maxDepth);
        reaches[k].asSource = sourceReach(q, allocator);
        reaches[k].viewerCentre = q.mPose.inverse().get_translation();
        reaches[k].sourceCentre = q.mInversePose.get_translation();
    }
    return reaches;
}

// Whether neither key frame's points can reach into the other's counted view:
// their camera centres lie farther apart than the viewer's reach and the
// source's together, both ways, with room to spare for the scoring's single
// precision. Such a pair scores 0 both ways.
bool outOfOverlapReach(const OverlapReach& a, const OverlapReach& b)
{
    if (a.asViewer < 0.0 || a.asSource < 0.0 || b.asViewer < 0.0 || b.asSource < 0.0)
        return false;
    const auto apart = [](const OverlapReach& viewer, const OverlapReach& source) {
        return TooN::norm(viewer.viewerCentre - source.sourceCentre) >
               1.01 * (viewer.asViewer + source.asSource) + 100.0;
    };
    return apart(a, b) && apart(b, a);
}

// Scores the pair both ways where the later key frame's frustum (to the
// depth cut) reaches into the earlier one's view.
void scorePairWhereFrustaMeet(Quince& E, Quince& I, float maxDepth, BufferAllocator& allocator)
{
    const int level = pyramidLevelForSize(E.mSourceCamera->size, CVD::ImageRef(80, 60));
    const BasicCamera& camera = level > 1 ? *E.mCamera : *E.mSourceCamera;
    if (!CVD::frustumIntersectsView(E.mPose, *E.mCamera, I.mInversePose, camera, maxDepth))
        return;
    E.computeViewOverlap(I, allocator, true, maxDepth, 999.0f, false);
    I.computeViewOverlap(E, allocator, true, maxDepth, 999.0f, false);
}

} // namespace

void buildOverlapNeighbourLists(const std::vector<Quince*>& keyFrames,
                                std::vector<std::vector<std::pair<int, float>>>& neighbours,
                                std::vector<std::vector<float>>& scores, BufferAllocator& allocator, float threshold)
{
    if (keyFrames.empty())
        return;
    if (!keyFrames.front()->mSensorProperties)
        GS_RAISE_INTERNAL_ERROR("Key frame has no sensor properties", 136);
    const float maxDepth = static_cast<float>(keyFrames.front()->mSensorProperties->maxDepthMm());
    // A long scan's key frames lie mostly far out of each other's reach: such
    // a pair scores 0 both ways, as a pair whose frusta miss, without the
    // frustum test and the scoring (only the scoring's own scratch fractions
    // are left as they were). The lists are those of testing every pair.
    const std::vector<OverlapReach> reaches = overlapReaches(keyFrames, maxDepth, allocator);
    neighbours.reserve(neighbours.size() + keyFrames.size());
    scores.reserve(scores.size() + keyFrames.size());
    for (std::size_t ei = 0; ei < keyFrames.size(); ++ei) {
        Quince& E = *keyFrames[ei];
        std::vector<std::pair<int, float>> list;
        std::vector<float> listScores;
        for (std::size_t ii = 0; ii < keyFrames.size(); ++ii) {
            if (ii == ei)
                continue;
            Quince& I = *keyFrames[ii];
            E.mViewOverlap = 0.0f;
            I.mViewOverlap = 0.0f;
            if (!outOfOverlapReach(reaches[ei], reaches[ii]))
                scorePairWhereFrustaMeet(E, I, maxDepth, allocator);
            float g = I.mViewOverlap;
            const float h = E.mViewOverlap;
            // Equal coverage both ways: the earlier key frame takes the later.
            if (g == h && ei < ii) {
                g += 0.01f;
                I.mViewOverlap = g;
            }
            if (g >= h && g > threshold) {
                list.emplace_back(static_cast<int>(ii), 1.0f);
                listScores.push_back(g);
            }
        }
        neighbours.push_back(std::move(list));
        scores.push_back(std::move(listScores));
    }
}

bool Quince::frustumVisibleInView(const TooN::SIM3<double>& viewPose, const TooN::Matrix<4, 4, float>& projection,
                                  CVD::ImageRef imageSize, float farDistance) const
{
    if (!mSourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no source camera", 391);
    if (imageSize.x <= 0 || imageSize.y <= 0)
        return false;
    // The frustum is the convex hull of the camera centre and its four image
    // corners at the far distance. When all five lie beyond one side of the
    // view's image, or behind the view, so does every point of the key frame.
    const CVD::ImageRef size = mSourceCamera->size;
    const float corners[4][2] = {{-0.5f, -0.5f},
                                 {float(size.x) - 0.5f, -0.5f},
                                 {float(size.x) - 0.5f, float(size.y) - 0.5f},
                                 {-0.5f, float(size.y) - 0.5f}};
    std::array<TooN::Vector<3, double>, 5> cameraPoints;
    cameraPoints[0] = TooN::Zeros;
    for (int i = 0; i < 4; ++i) {
        float x = 0.0f, y = 0.0f;
        mSourceCamera->unprojectXYAtLevel(corners[i][0], corners[i][1], 0, x, y);
        cameraPoints[std::size_t(i) + 1] = TooN::makeVector<double>(x, y, 1.0) * double(farDistance);
    }
    const TooN::SIM3<double> keyFrameToView = viewPose * mInversePose;
    std::array<TooN::Vector<4, double>, 5> clip;
    for (std::size_t i = 0; i < clip.size(); ++i) {
        const TooN::Vector<3, double> v = keyFrameToView * cameraPoints[i];
        const TooN::Vector<4, double> h = TooN::makeVector(v[0], v[1], v[2], 1.0);
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int c = 0; c < 4; ++c)
                sum += double(projection(r, c)) * h[c];
            clip[i][r] = sum;
        }
    }
    // The projection yields the view's pixels after division by w: the image
    // spans -0.5 to size - 0.5, widened by half a pixel so that a rectangle
    // drawn to the edge is never missed.
    const double left = -1.0, right = double(imageSize.x), top = -1.0, bottom = double(imageSize.y);
    const auto allOutside = [&](auto outside) {
        return std::all_of(clip.begin(), clip.end(), [&](const TooN::Vector<4, double>& p) { return outside(p); });
    };
    if (allOutside([&](const auto& p) { return p[0] < left * p[3]; }) ||
        allOutside([&](const auto& p) { return p[0] > right * p[3]; }) ||
        allOutside([&](const auto& p) { return p[1] < top * p[3]; }) ||
        allOutside([&](const auto& p) { return p[1] > bottom * p[3]; }) ||
        allOutside([](const auto& p) { return p[3] <= 0.0; }))
        return false;
    return true;
}
