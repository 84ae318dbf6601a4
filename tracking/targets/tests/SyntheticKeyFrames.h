#pragma once

// Key frames placed around a set of scene points, for the target tests: each
// looks at the origin region from 1.5 to 2 m away with a 640 x 480 camera.

#include <memory>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "scene/Quince.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"

namespace target_tests {

inline TooN::SIM3<double> sim3Of(const TooN::SE3<double>& pose)
{
    return TooN::SIM3<double>(pose.get_rotation(), pose.get_translation(), 1.0);
}

struct SyntheticKeyFrames {
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(CVD::ImageRef(640, 480), std::vector<float>{525, 525, 319.5f, 239.5f});
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(kSensorRealsenseD435).release()};
    std::vector<std::unique_ptr<Quince>> owned;
    std::vector<Quince*> keyFrames;

    // A key frame whose camera sits at `centre` (scene coordinates) with a
    // small rotation `turn`, looking along the scene's +z.
    Quince& add(const TooN::Vector<3, double>& centre, const TooN::Vector<3, double>& turn)
    {
        const TooN::SE3<double> cameraToScene(TooN::SO3<double>(turn), centre);
        auto q = std::make_unique<Quince>(sim3Of(cameraToScene.inverse()));
        q->mInversePose = sim3Of(cameraToScene);
        q->mPose = sim3Of(cameraToScene.inverse());
        q->mOptimization.referencePose = q->mPose;
        q->mCamera = camera;
        q->mSourceCamera = camera;
        q->mSensorProperties = sensor;
        keyFrames.push_back(q.get());
        owned.push_back(std::move(q));
        return *keyFrames.back();
    }

    // A target observation of the scene point in key frame k: its 3D point
    // in the camera frame and its image position at the depth image's scale.
    static TargetObservation observe(const Quince& q, const TooN::Vector<3, double>& scenePoint, int targetIndex,
                                     float weight = 1.0f)
    {
        const TooN::Vector<3, double> c =
            q.mPose.get_scale() * (q.mPose.get_rotation() * scenePoint) + q.mPose.get_translation();
        float u = 0, v = 0;
        q.mSourceCamera->projectXYAtLevel(float(c[0] / c[2]), float(c[1] / c[2]), 1, u, v);
        TargetObservation o(u, v, weight, float(c[0]), float(c[1]), float(c[2]), 1);
        o.cornerIndex = targetIndex;
        o.matchIndex = targetIndex;
        return o;
    }
};

} // namespace target_tests
