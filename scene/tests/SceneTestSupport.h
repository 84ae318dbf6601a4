#pragma once

#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"

// A scene of key frames of a 640 x 480 camera whose depth of record is a
// flat wall 1000 mm in front of them; enough for the overlap tests.
struct SceneFixture {
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(CVD::ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    Scene scene;

    // A key frame whose camera centre sits at `centre`, looking along +z.
    static TooN::SIM3<double> poseAt(double x, double y = 0.0, double z = 0.0)
    {
        TooN::SIM3<double> pose;
        pose.get_translation() = TooN::makeVector(-x, -y, -z);
        return pose;
    }

    Quince* add(const TooN::SIM3<double>& pose = TooN::SIM3<double>())
    {
        auto* q = new Quince(pose);
        q->mCamera = camera;
        q->mSourceCamera = camera;
        q->mSourceCameraHelper = helper;
        q->mSensorProperties = sensor;
        q->mDepth = CVD::Image<unsigned short>(CVD::ImageRef(320, 240), 1000);
        q->mLevelBuilt[q->coarseLevel()] = true;
        scene.mQuinces.push_back(q);
        return q;
    }

    static void link(Quince* from, Quince* to, float weight = 1.0f)
    {
        from->mNeighbours.emplace_back(to, weight);
        to->mNeighbourSet.insert(from);
    }

    // A chain 0 - 1 - ... - (n-1) of key frames along x, `step` mm apart.
    void chain(int n, double step = 10.0)
    {
        for (int i = 0; i < n; ++i) {
            Quince* q = add(poseAt(step * i));
            if (i > 0)
                link(scene.mQuinces[i - 1], q);
        }
    }
};
