/*
 * Turns camera poses and intrinsics into records from which a view frustum can be drawn. Both
 * sources, a key frame and a high-resolution shot, go through setCameraToWorld for the pose and
 * end with nonzero focal lengths if the image has a size. The corner points are computed on
 * request in camera coordinates, so the stored pose still has to be applied to place them in the
 * scene.
 */
#include "render/ViewFrustum.h"

#include <algorithm>

#include "imaging/io/HiResShot.h"

namespace {

constexpr float kFarFaceDistance = 200.0f;

// Rows of the inverse similarity's rotation and its translation, the camera
// centre; the scale is left out of the rotation.
void setCameraToWorld(float* pose, const TooN::SIM3<double>& worldToCamera)
{
    // Needed because assignFromHiResShot may be given a record already in use; the loop below does
    // not write the bottom row.
    std::fill(pose, pose + 16, 0.0f);
    const TooN::Matrix<3, 3, double> rotationT = worldToCamera.get_rotation().get_matrix().T();
    // The centre is the point that the similarity maps to zero. With no rotation, translation (0,
    // 0, 100) and scale 2 it is (0, 0, -50).
    const TooN::Vector<3, double> centre =
        -(rotationT * worldToCamera.get_translation()) * (1.0 / worldToCamera.get_scale());
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            pose[4 * r + c] = static_cast<float>(rotationT(r, c));
        pose[4 * r + 3] = static_cast<float>(centre[r]);
    }
    pose[15] = 1.0f;
}

} // namespace

float frustumFocalOrDefault(float focal, float width, float height)
{
    // Only an exact 0 counts as absent. A 640 x 480 image then gets 0.85 * 640 = 544.
    return focal == 0.0f ? 0.85f * std::max(width, height) : focal;
}

// Scales the half image size by distance over focal length. For 640 x 480 without focal lengths, x
// = 320 / 544 * 200, about 117.6, and y is about 88.2. The corners go round the rectangle, so
// neighbours in the list share an edge.
ViewFrustum::CornerPoints frustumCornerPoints(float fx, float fy, float width, float height)
{
    const float x = (width / 2.0f) / frustumFocalOrDefault(fx, width, height) * kFarFaceDistance;
    const float y = (height / 2.0f) / frustumFocalOrDefault(fy, width, height) * kFarFaceDistance;
    const float z = kFarFaceDistance;
    return {0, 0, 0, x, y, z, x, -y, z, -x, -y, z, -x, y, z};
}

ViewFrustum ViewFrustum::fromKeyFrame(const TooN::SIM3<double>& worldToCamera, float focalX, float focalY,
                                      int imageWidth, int imageHeight)
{
    ViewFrustum record;
    setCameraToWorld(record.pose, worldToCamera);
    record.width = static_cast<float>(imageWidth);
    record.height = static_cast<float>(imageHeight);
    const float fallback = 0.85f * static_cast<float>(std::max(imageWidth, imageHeight));
    record.fx = focalX == 0.0f ? fallback : focalX;
    record.fy = focalY == 0.0f ? fallback : focalY;
    return record;
}

ViewFrustum ViewFrustum::fromHiResShot(const HiResShot& shot)
{
    ViewFrustum record;
    assignFromHiResShot(record, shot);
    return record;
}

// Overwrites every field, so nothing of the record's earlier contents survives.
void ViewFrustum::assignFromHiResShot(ViewFrustum& record, const HiResShot& shot)
{
    setCameraToWorld(record.pose, shot.pose);
    record.width = static_cast<float>(shot.image.width());
    record.height = static_cast<float>(shot.image.height());
    record.fx = frustumFocalOrDefault(shot.fx, record.width, record.height);
    record.fy = frustumFocalOrDefault(shot.fy, record.width, record.height);
}

ViewFrustum::CornerPoints ViewFrustum::cornerPoints() const
{
    return frustumCornerPoints(fx, fy, width, height);
}
