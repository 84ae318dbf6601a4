#pragma once

// How the camera turned between two consecutive frames, from a tiny grey
// image (about 20 x 15 pixels) of each: the in-plane motion between the two
// images, which rotationFromImageMotion turns into a 3D rotation.

#include <array>

#include <TooN/TooN.h>
#include <TooN/se2.h>

#include "imaging/Image.h"
#include "imaging/kernels/EsmTrackers.h"

class BasicCamera;
class PyramidResources;

namespace vision_gyro_lines {
inline constexpr int kZeroSize = 87;
} // namespace vision_gyro_lines

// Gradients of an 8-bit image: component 0 right minus left neighbour,
// component 1 below minus above (border pixels copy their inner neighbour's
// value); component 2 untouched. False, doing nothing, when sizes differ.
bool computeCentralGradients(const CVD::BasicImage<unsigned char>& image,
                             CVD::BasicImage<TooN::Vector<3, short>>& gradients);

class VisionGyro {
public:
    VisionGyro();
    virtual ~VisionGyro() = default;

    void setSize(CVD::ImageRef size);
    // The newest image becomes `reference`, the one before it `target`.
    void pushImage(const CVD::BasicImage<unsigned char>& image);
    // The in-plane motion from the previous image to the newest (identity
    // until two images were pushed).
    TooN::SE2<float> estimateMotion();
    void clear();
    // Debug drawing of the motion with fixed-function GL (a blue reference
    // cross and a magenta one moved by the motion).
    virtual void draw() const;

    // A motion estimate this large is not trusted as the next frame's start:
    // |tx| or |ty| above 0.2 x the width, or |angle| above 0.3.
    static bool isBeyondTrackingRange(const TooN::Vector<3, float>& motion, int width);

    const TooN::Vector<3, float>& motion() const { return motion_; }
    void setMotion(const TooN::Vector<3, float>& motion) { motion_ = motion; }
    CVD::ImageRef size() const { return size_; }

private:
    CVD::EsmEuclidean tracker_;
    TooN::Vector<3, float> motion_ = TooN::Zeros;
    CVD::Image<TooN::Vector<3, short>> gradients_;
    std::array<CVD::Image<unsigned char>, 2> buffers_;
    CVD::Image<unsigned char>* reference_ = nullptr;
    CVD::Image<unsigned char>* target_ = nullptr;
    CVD::ImageRef size_;
};

// The engine's use on one frame: the rotation from the previous frame's tiny
// image to this one's, from the grey level nearest 20 x 15 pixels. Only
// frames whose colour-uncalibrated flag is set (hasColour false in their
// pyramids) are used; for others the rotation is the identity and the gyro
// is left alone. levelOut tells which level was used.
TooN::Matrix<3, 3, double> visionGyroRotation(VisionGyro& gyro, const PyramidResources& pyramids,
                                              const BasicCamera& camera, int* levelOut = nullptr);
