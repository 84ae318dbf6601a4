#pragma once

// Where scene points and segments fall in the colour image of a key frame,
// as fractions of the image (0 to 1 across its width and down its height),
// and whether a point lies hidden behind the surface the key frame saw.
// Scene and camera coordinates and depths are millimetres.

#include <TooN/TooN.h>

#include <array>
#include <optional>
#include <vector>

#include "imaging/Image.h"

class BasicCamera;
class Quince;

// (false, -1, -1): not seen in this key frame.
struct QuinceProjection {
    bool isOccluded = false;
    float y = -1.0f;
    float x = -1.0f;

    // Inside the image, both bounds included.
    bool isSeen() const { return x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f; }
};

// The image line of a segment, from (x, y) to (x2, y2).
struct QuinceSegment {
    float x = 0.0f;
    float y = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

// A key frame's pose, camera and level-1 depth, prepared once for the many
// projections of one update. Borrows the camera and the depth image: valid
// while the key frame lives and its depth is not rebuilt.
class QuinceProjector {
public:
    explicit QuinceProjector(Quince& keyFrame);

    TooN::Vector<3, double> toCamera(const TooN::Vector<3, double>& p) const
    {
        const double* m = scaledRotation_;
        return TooN::makeVector(m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + translation_[0],
                                m[3] * p[0] + m[4] * p[1] + m[5] * p[2] + translation_[1],
                                m[6] * p[0] + m[7] * p[1] + m[8] * p[2] + translation_[2]);
    }
    // Unseen for a point behind the camera, outside the viewing pyramid or of
    // a key frame without a camera; the occlusion test only when asked for.
    QuinceProjection projectPoint(const TooN::Vector<3, double>& scenePoint, bool checkOcclusion) const;
    // The image line of a scene segment, clipped to the part in front of the
    // camera, inside the viewing pyramid and inside the image; none when
    // nothing of it is left.
    std::optional<QuinceSegment> projectSegment(const TooN::Vector<3, float>& a,
                                                const TooN::Vector<3, float>& b) const;

private:
    bool insidePyramid(const TooN::Vector<3, double>& p) const;
    bool isBehindSurface(float xn, float yn, float z) const;

    // s R and t of the pose, row by row, for the many transforms of an update.
    double scaledRotation_[9] = {};
    double translation_[3] = {};
    const BasicCamera* camera_ = nullptr;
    const CVD::Image<unsigned short>* depth_ = nullptr;
    CVD::ImageRef imageSize_;
    TooN::Vector<2, float> focalLengths_ = TooN::Zeros;
    double halfExtentX_ = 0.0;  // W / (2 fx): the pyramid's slope
    double halfExtentY_ = 0.0;
};

std::vector<QuinceProjector> makeQuinceProjectors(const std::vector<Quince*>& keyFrames);

// Cuts the segment (camera coordinates) to the key frame's viewing pyramid:
// the four side planes through the camera centre and the near plane
// z = 1e-5, so that a segment crossing the camera plane keeps only its part
// in front. False when nothing is left.
bool clipSegmentToFrustum(TooN::Vector<3, double>& a, TooN::Vector<3, double>& b, CVD::ImageRef imageSize,
                          TooN::Vector<2, float> focalLengths);

// Cuts the segment (normalised image coordinates) to [0, 1] x [0, 1].
bool clipSegmentToUnitSquare(TooN::Vector<2, float>& p, TooN::Vector<2, float>& q);

// The surface depth the key frame saw at a normalised image position,
// interpolated between the four nearest pixels that hold a depth (the last
// row and column take their own pixel). None outside the image or without
// depth around.
std::optional<float> surfaceDepthAt(const CVD::Image<unsigned short>& depth, float xn, float yn);
