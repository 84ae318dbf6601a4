// Planes seen during stair-case capture, gathered into at most five
// clusters: cluster 0 for planes facing along gravity (treads, landings),
// the others one per further orientation.

#include <cmath>

#include "scene/Scene.h"

namespace {

constexpr std::size_t kMaxPlaneClusters = 5;
const float kCosUp = std::cos(0.17453292f);   // 10 degrees
const float kCosSame = std::cos(0.31415927f); // 18 degrees

TooN::Vector<3, float> toFloat(const TooN::Vector<3, double>& v) { return TooN::makeVector<float>(v[0], v[1], v[2]); }

TooN::Vector<3, float> cameraCentreOf(const TooN::SIM3<double>& sceneToCamera)
{
    return toFloat(sceneToCamera.inverse().get_translation());
}

} // namespace

// The plane is first carried into scene coordinates, then matched with the cluster it fits best;
// it opens a new cluster, is dropped, or joins and shifts the cluster's mean. In each non-empty
// cluster element 0 is that mean and the observations follow from element 1.
void Scene::addPlaneObservation(const CameraPlane& plane, const TooN::SIM3<double>& pose,
                                const TooN::Vector<3, float>& gravity)
{
    const TooN::SIM3<double> cameraToScene = pose.inverse();
    const TooN::Vector<3, double> cameraNormal = TooN::makeVector<double>(plane.normal[0], plane.normal[1], plane.normal[2]);
    PlaneObservation observation;
    observation.normal = toFloat(cameraToScene.get_rotation() * cameraNormal);
    const TooN::Vector<3, float> foot = toFloat(cameraToScene * (static_cast<double>(plane.distance) * cameraNormal));
    observation.offset = foot * observation.normal;
    observation.pose = pose;

    TooN::Vector<3, float> g = TooN::makeVector(0.0f, 1.0f, 0.0f);
    // A gravity vector that is practically zero cannot be normalised, so the +y axis stands in for
    // it.
    if (std::abs(gravity[0]) + std::abs(gravity[1]) + std::abs(gravity[2]) > 1e-6f)
        g = TooN::unit(gravity);
    const float camHeight = g * cameraCentreOf(pose);
    const float footHeight = g * foot;

    // Cluster 0 is reserved, possibly empty, so that other orientations start at index 1.
    if (mPlaneClusters.empty())
        mPlaneClusters.emplace_back();

    int target = -1;
    float alignment = -9999.9f;
    const float up = g * observation.normal;
    if (up > kCosUp) {
        target = 0;
        alignment = up;
    } else {
        for (std::size_t c = 1; c < mPlaneClusters.size(); ++c) {
            if (mPlaneClusters[c].empty())
                continue;
            const float a = observation.normal * mPlaneClusters[c].front().normal;
            if (a > alignment) {
                alignment = a;
                target = static_cast<int>(c);
            }
        }
    }
    if (mPlaneClusters.size() < kMaxPlaneClusters) {
        // An observation aimed at cluster 0 never enters this branch, as its alignment already
        // exceeds the cosine of 10 degrees, which is greater than that of 18.
        if (target == -1 || alignment < kCosSame) {
            mPlaneClusters.push_back({observation, observation});
            return;
        }
    } else if (target == -1) {
        return;
    }
    if (!(alignment > kCosSame))
        return;

    std::vector<PlaneObservation>& cluster = mPlaneClusters[target];
    if (cluster.empty()) {
        cluster = {observation, observation};
        return;
    }
    for (std::size_t m = 1; m < cluster.size(); ++m) {
        const PlaneObservation& member = cluster[m];
        // Planes of cluster 0 are compared by their own height, the others by camera height, so a
        // wall seen again from 500 or more higher up counts as a new observation.
        const float h = target == 0 ? member.offset * (member.normal * g) - footHeight
                                    : g * cameraCentreOf(member.pose) - camHeight;
        if (member.normal * observation.normal > kCosSame && std::abs(member.offset - observation.offset) < 150.0f &&
            std::abs(h) < 500.0f)
            return;
    }
    PlaneObservation& representative = cluster.front();
    // P leaves out the mean in element 0: with three observations held, the old mean weighs 3/4
    // and the new observation 1/4.
    const float P = static_cast<float>(cluster.size() - 1);
    representative.normal = TooN::unit((P * representative.normal + observation.normal) / (P + 1.0f));
    representative.offset = (P * representative.offset + observation.offset) / (P + 1.0f);
    cluster.push_back(observation);
}
