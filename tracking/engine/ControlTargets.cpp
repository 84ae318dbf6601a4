#include "tracking/engine/ControlTargets.h"

#include <cmath>

#include "tracking/engine/TarnOperator.h"
#include "sensors/BasicCamera.h"

void ControlTarget::resetFit()
{
    bestDistanceSq = 0.0f;
    matchedQuince = -1;
    matchedObservation = -1;
    reserved = {};
    reservedInt = 0;
    reservedByte = 0;
}

void TarnOperator::clearControlTargetMatches()
{
    scene_->clearTargetObservationIndices();
    for (ControlTarget& target : controlTargets.targets)
        target.resetFit();
}

void TarnOperator::resetControlTargetFit(bool resetTransform)
{
    targetFitMetaData_ = TargetFitMetaData{};
    for (ControlTarget& target : controlTargets.targets) {
        target.resetFit();
        target.excludedQuinces.clear();
    }
    if (resetTransform)
        scene_->resetControlTargetTransform();
}

namespace {

using Point = ScanningAprilTag::Point;

double squaredNorm(const Point& p) { return double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]; }

std::array<Point, 5> fivePoints(const ScanningAprilTag& tag)
{
    return {tag.corners[0], tag.corners[1], tag.corners[2], tag.corners[3], tag.center};
}

TooN::Vector<3, double> toScene(const Quince& q, const Point& p)
{
    return q.mInversePose * TooN::makeVector<double>(p[0], p[1], p[2]);
}

// Points of the tag that agree within 40 mm with the key frame's depth.
int pointsAgreeingWithDepth(const Quince& q, const ScanningAprilTag& tag)
{
    if (!q.mSourceCamera || q.mDepth.size().x <= 0)
        return 0;
    std::array<Point, 5> points = fivePoints(tag);
    if (squaredNorm(points[4]) < 0.001) {
        Point mean{};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                mean[k] += points[c][k] / 4.0f;
        points[4] = mean;
    }
    const CVD::ImageRef size = q.mDepth.size();
    int agreeing = 0;
    for (const Point& p : points) {
        if (squaredNorm(p) < 0.001 || p[2] == 0.0f)
            continue;
        float u = 0.0f, v = 0.0f;
        q.mSourceCamera->projectXYAtLevel(p[0] / p[2], p[1] / p[2], 1, u, v);
        const long x = std::lround(u), y = std::lround(v);
        if (x < 2 || y < 2 || x >= size.x - 2 || y >= size.y - 2)
            continue;
        const int d = q.mDepth[CVD::ImageRef(static_cast<int>(x), static_cast<int>(y))];
        if (d > 1 && std::fabs(double(d) - p[2]) < 40.0)
            ++agreeing;
    }
    return agreeing;
}

bool confirmedElsewhere(engine::EngineScene& scene, int k, const ScanningAprilTag& tag)
{
    const Quince& own = scene.quinceAt(k);
    const std::array<Point, 5> mine = fivePoints(tag);
    for (int m = 0; m < scene.quinceCount(); ++m) {
        if (m == k)
            continue;
        const Quince& other = scene.quinceAt(m);
        const auto found = other.mScanningAprilTags.find(tag.tagID);
        if (found == other.mScanningAprilTags.end() || !found->second.valid)
            continue;
        const std::array<Point, 5> theirs = fivePoints(found->second);
        int pairs = 0;
        for (int i = 0; i < 5; ++i) {
            if (squaredNorm(mine[i]) < 0.001 || squaredNorm(theirs[i]) < 0.001)
                continue;
            if (TooN::norm(toScene(own, mine[i]) - toScene(other, theirs[i])) <= 130.0)
                ++pairs;
        }
        if (pairs >= 4)
            return true;
    }
    return false;
}

} // namespace

void TarnOperator::processScanningAprilTags()
{
    for (int k = 0; k < scene_->quinceCount(); ++k) {
        Quince& q = scene_->quinceAt(k);
        std::vector<int> unconfirmed;
        for (const auto& [id, tag] : q.mScanningAprilTags) {
            if (!tag.valid)
                continue;
            if (pointsAgreeingWithDepth(q, tag) >= 2)
                continue;
            if (!confirmedElsewhere(*scene_, k, tag))
                unconfirmed.push_back(id);
        }
        for (int id : unconfirmed)
            q.mScanningAprilTags.erase(id);
    }
}
