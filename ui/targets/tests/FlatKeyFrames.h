#pragma once

// Bare key frames for projection tests and benchmarks: a pinhole camera
// (focal length 500, principal point at the image centre) and a level-1
// depth image of half the size holding one depth everywhere.

#include <TooN/sim3.h>

#include <memory>
#include <vector>

#include "scene/Quince.h"
#include "sensors/LinearCamera.h"

namespace quince_test {

inline std::unique_ptr<Quince> makeFlatKeyFrame(const TooN::SIM3<double>& pose, unsigned short surfaceDepth,
                                               CVD::ImageRef size = CVD::ImageRef(640, 480))
{
    auto keyFrame = std::make_unique<Quince>(pose);
    const float cx = size.x * 0.5f - 0.5f;
    const float cy = size.y * 0.5f - 0.5f;
    keyFrame->mSourceCamera = std::make_shared<LinearCamera>(size, std::vector<float>{500.0f, 500.0f, cx, cy});
    keyFrame->mCamera = keyFrame->mSourceCamera;
    keyFrame->mDepth.resize(CVD::ImageRef(size.x / 2, size.y / 2));
    for (int y = 0; y < keyFrame->mDepth.size().y; ++y)
        for (int x = 0; x < keyFrame->mDepth.size().x; ++x)
            keyFrame->mDepth[CVD::ImageRef(x, y)] = surfaceDepth;
    return keyFrame;
}

// A key frame turned by `yawRadians` about the vertical axis, at the origin.
inline TooN::SIM3<double> yawPose(double yawRadians)
{
    return TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, yawRadians, 0.0)), TooN::makeVector(0.0, 0.0, 0.0), 1.0);
}

} // namespace quince_test
