#pragma once

#include <array>

#include <TooN/sim3.h>

class HiResShot;

// One camera position to draw as a frustum: the camera-to-scene rigid motion
// as a 4 x 4 matrix stored row by row (its translation is the camera centre),
// focal lengths in pixels (0 when absent) and the image size.
struct ViewFrustum {
    float pose[16] = {};
    float fx = 0;
    float fy = 0;
    float width = 0;
    float height = 0;

    // Apex, then the four corners of the image rectangle 200 mm in front of
    // the camera: (X, Y), (X, -Y), (-X, -Y), (-X, Y).
    using CornerPoints = std::array<float, 15>;

    // The frustum of a key frame from its world-to-camera pose and its camera
    // model's level-0 focal lengths and image size. The scene model's key
    // frame record calls this with its own fields once it exists.
    static ViewFrustum fromKeyFrame(const TooN::SIM3<double>& worldToCamera, float focalX, float focalY,
                                    int imageWidth, int imageHeight);
    static ViewFrustum fromHiResShot(const HiResShot& shot);
    static void assignFromHiResShot(ViewFrustum& record, const HiResShot& shot);

    CornerPoints cornerPoints() const;
};

// A focal length of 0 stands for 0.85 x the larger image side.
float frustumFocalOrDefault(float focal, float width, float height);
ViewFrustum::CornerPoints frustumCornerPoints(float fx, float fy, float width, float height);
