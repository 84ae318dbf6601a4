/*
 * Turns a pixel position in a key frame's working depth image into a scene point. The sampled
 * depth, the level 1 camera model and the inverse pose are applied in turn, and out stays
 * untouched whenever false is returned.
 */
#include <cmath>

#include "imaging/kernels/WarpValidity.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"

bool Scene::unprojectQuincePixel(int keyFrameIndex, float x, float y, TooN::Vector<3, float>& out) const
{
    // Written so that not-a-number positions fail too.
    if (!(x >= 0.0f) || !(y >= 0.0f) || keyFrameIndex < 0 ||
        keyFrameIndex >= static_cast<int>(mQuinces.size()))
        return false;
    const Quince& quince = *mQuinces[static_cast<std::size_t>(keyFrameIndex)];
    if (!quince.mSourceCamera)
        return false;
    const int depth = CVD::sampleDepthBilinear(quince.mDepth, x, y);
    if (depth <= 0)
        return false;
    // The working depth image is level 1 of the key frame's camera.
    float u = 0.0f, v = 0.0f;
    quince.mSourceCamera->unprojectXYAtLevel(x, y, 1, u, v);
    const double d = depth;
    // u and v lie on the plane at depth 1, so scaling by d gives camera coordinates, which the
    // inverse of the scene-to-camera pose carries into the scene.
    const TooN::Vector<3, double> scenePoint = quince.mPose.inverse() * TooN::makeVector(u * d, v * d, d);
    out = TooN::makeVector<float>(static_cast<float>(scenePoint[0]), static_cast<float>(scenePoint[1]),
                                  static_cast<float>(scenePoint[2]));
    return true;
}
