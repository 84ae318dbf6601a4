/*
 * Estimates the small in-plane motion between two consecutive tiny grey images and hands it on as
 * a camera rotation. visionGyroRotation runs the chain for one frame: it cuts the tiny image from
 * a pyramid level, then calls setSize, pushImage and estimateMotion in that order, since pushing
 * copies into buffers that must already have their size. The two buffers swap roles through
 * reference_ (the newest image) and target_ (the one before). motion_ survives between frames as
 * the start of the next estimate.
 */
#include "tracking/cpu/VisionGyro.h"

#include <GL/gl.h>

#include <cmath>

#include "core/InternalError.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "tracking/reloc/ImageMotionRotation.h"

bool computeCentralGradients(const CVD::BasicImage<unsigned char>& image,
                             CVD::BasicImage<TooN::Vector<3, short>>& gradients)
{
    const CVD::ImageRef size = image.size();
    if (size != gradients.size())
        return false;
    const auto at = [&](int x, int y) { return short(image[CVD::ImageRef(x, y)]); };
    for (int y = 0; y < size.y; ++y) {
        // Differences of 8-bit values lie between -255 and 255, so a short holds them. In a row
        // 10, 20, 40 the middle pixel gets 40 - 10 = 30.
        for (int x = 1; x + 1 < size.x; ++x)
            gradients[CVD::ImageRef(x, y)][0] = short(at(x + 1, y) - at(x - 1, y));
        // With fewer than three columns there is no inner pixel to copy from, and component 0
        // keeps its old values.
        if (size.x >= 3) {
            gradients[CVD::ImageRef(0, y)][0] = gradients[CVD::ImageRef(1, y)][0];
            gradients[CVD::ImageRef(size.x - 1, y)][0] = gradients[CVD::ImageRef(size.x - 2, y)][0];
        }
    }
    for (int y = 1; y + 1 < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            gradients[CVD::ImageRef(x, y)][1] = short(at(x, y + 1) - at(x, y - 1));
    if (size.y >= 3)
        for (int x = 0; x < size.x; ++x) {
            gradients[CVD::ImageRef(x, 0)][1] = gradients[CVD::ImageRef(x, 1)][1];
            gradients[CVD::ImageRef(x, size.y - 1)][1] = gradients[CVD::ImageRef(x, size.y - 2)][1];
        }
    return true;
}

VisionGyro::VisionGyro()
{
    tracker_.stopThreshold = 10000.0;
    tracker_.damping = 500.0;
    tracker_.brightnessMode = 1;
}

void VisionGyro::setSize(CVD::ImageRef size)
{
    if (size.x <= 0 || size.y <= 0)
        GS_RAISE_INTERNAL_ERROR("Vision gyro image without area", vision_gyro_lines::kZeroSize);
    // An unchanged size leaves the buffers and their images alone, so this can be called for each
    // frame.
    if (size == size_)
        return;
    for (auto& buffer : buffers_)
        buffer.resize(size);
    gradients_.resize(size);
    size_ = size;
}

void VisionGyro::pushImage(const CVD::BasicImage<unsigned char>& image)
{
    // After the first push target_ is still null, so the buffer that reference_ does not use is
    // taken: the first image goes to buffers_[1], the second to buffers_[0]. From the third on,
    // the older image is overwritten.
    if (target_ == nullptr)
        target_ = &buffers_[reference_ == &buffers_[1] ? 0 : 1];
    CVD::Image<unsigned char>& into = *target_;
    for (int y = 0; y < std::min(size_.y, image.size().y); ++y)
        for (int x = 0; x < std::min(size_.x, image.size().x); ++x)
            into[CVD::ImageRef(x, y)] = image[CVD::ImageRef(x, y)];
    CVD::Image<unsigned char>* newest = target_;
    target_ = reference_;
    reference_ = newest;
}

TooN::SE2<float> VisionGyro::estimateMotion()
{
    const TooN::Vector<2, float> centre = TooN::makeVector(float(size_.x / 2), float(size_.y / 2));
    if (reference_ == nullptr || target_ == nullptr) {
        motion_ = TooN::Zeros;
        return TooN::SE2<float>();
    }
    // The last result is the starting point unless it is too large: at width 20, a shift of more
    // than 4 pixels restarts from zero. The new estimate itself is returned without this check.
    if (isBeyondTrackingRange(motion_, size_.x))
        motion_ = TooN::Zeros;
    computeCentralGradients(*target_, gradients_);
    tracker_.setTemplate(*reference_);
    tracker_.current8 = *target_;
    for (int iteration = 0; iteration < 3; ++iteration) {
        // Template coordinates are measured from the image centre.
        const TooN::SE2<float> m = TooN::SE2<float>::exp(-motion_);
        CVD::EsmMatrix warp = TooN::Identity;
        warp.slice<0, 0, 2, 2>() = m.get_rotation().get_matrix();
        // Column 2 of the warp is its translation. With zero motion the template's origin lands on
        // the image centre, (10, 7) for 20 x 15.
        warp.T()[2].slice<0, 2>() = centre + m.get_translation();
        tracker_.iterate(warp, 0, 20.0f);
        // The next pass rebuilds its warp from this refined motion_, so the steps accumulate.
        motion_ -= tracker_.lastIncrement;
    }
    return TooN::SE2<float>::exp(-motion_);
}

bool VisionGyro::isBeyondTrackingRange(const TooN::Vector<3, float>& motion, int width)
{
    const float w = float(width);
    return std::fabs(motion[0]) / w > 0.2f || std::fabs(motion[1]) / w > 0.2f || std::fabs(motion[2]) > 0.3f;
}

void VisionGyro::clear()
{
    // Without both pointers estimateMotion returns the identity until two more images are pushed;
    // the buffers keep their size.
    motion_ = TooN::Zeros;
    reference_ = nullptr;
    target_ = nullptr;
}

void VisionGyro::draw() const
{
    const TooN::SE2<float> m = TooN::SE2<float>::exp(-motion_);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glLineWidth(1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const auto cross = [](float arm) {
        glBegin(GL_LINES);
        glVertex2f(-arm, 0.0f);
        glVertex2f(arm, 0.0f);
        glVertex2f(0.0f, -arm);
        glVertex2f(0.0f, arm);
        glEnd();
    };
    glColor3f(0.0f, 0.0f, 1.0f);
    cross(30.0f);
    glColor3f(1.0f, 0.0f, 1.0f);
    glLineWidth(2.0f);
    // GL applies the last call to the vertices first: scale, turn, then shift. The turn is
    // multiplied in twice, so an angle of 0.1 is drawn as 0.2.
    glTranslatef(20.0f * m.get_translation()[0], 20.0f * m.get_translation()[1], 0.0f);
    const TooN::Matrix<2, 2, float> r = m.get_rotation().get_matrix();
    // GL reads matrices column by column, hence r(1, 0) in second place.
    const GLfloat turn[16] = {r(0, 0), r(1, 0), 0, 0, r(0, 1), r(1, 1), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glMultMatrixf(turn);
    glMultMatrixf(turn);
    glScalef(20.0f, 20.0f, 20.0f);
    cross(1.0f);
}

TooN::Matrix<3, 3, double> visionGyroRotation(VisionGyro& gyro, const PyramidResources& pyramids,
                                              const BasicCamera& camera, int* levelOut)
{
    if (pyramids.hasColour)
        return TooN::Identity;
    const int level = pyramidLevelForSize(camera.size, CVD::ImageRef(20, 15));
    // For example, level 5 of a 640 x 480 camera gives 20 x 15.
    const CVD::ImageRef levelSize(camera.size.x >> level, camera.size.y >> level);
    const CVD::Image<unsigned short>& grey = pyramids.greyLevels[std::size_t(level)];
    CVD::Image<unsigned char> tiny(levelSize);
    for (int y = 0; y < levelSize.y; ++y)
        for (int x = 0; x < levelSize.x; ++x) {
            const bool inside = x < grey.size().x && y < grey.size().y;
            tiny[CVD::ImageRef(x, y)] = inside ? static_cast<unsigned char>(grey[CVD::ImageRef(x, y)] & 0xFF) : 255;
        }
    gyro.setSize(levelSize);
    gyro.pushImage(tiny);
    const TooN::SE2<float> motion = gyro.estimateMotion();
    if (levelOut != nullptr)
        *levelOut = level;
    return rotationFromImageMotion(motion, level, levelSize, camera);
}
