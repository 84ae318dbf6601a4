/*
 * Checks tag fitting and fusion against a tag whose pose is known, and the gyro's image motion
 * against patterns moved by known amounts. The tag tests turn the true tag into points, shift or
 * invalidate them, and fit a tag again. The gyro tests push images and then ask for the motion;
 * the order matters, since an estimate needs two images and starts from the motion stored before
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GSException.h"
#include "sensors/LinearCamera.h"
#include "tracking/cpu/TrackedAprilTag.h"
#include "tracking/cpu/VisionGyro.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/CameraGeometry.h"

namespace {

// A 160-unit tag, tilted, centre raised by 0.1 sides.
TrackedAprilTag groundTruthTag()
{
    TrackedAprilTag tag;
    tag.id = 7;
    tag.valid = true;
    tag.pose.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.3, -0.2, 0.5));
    tag.pose.get_translation() = TooN::makeVector(100.0, -50.0, 900.0);
    // The side length is carried as the scale of the pose, so tag coordinates are in sides and the
    // height of 0.1 below amounts to 16 units.
    tag.pose.get_scale() = 160.0;
    tag.height = 0.1;
    return tag;
}

// Moves all points by one vector and keeps the id and the valid flag, so the RMS distance to the
// original is the length of the offset: (3, 4, 0) gives 5.
TagPoints shifted(const TagPoints& points, const TooN::Vector<3, float>& offset)
{
    TagPoints out = points;
    for (auto& p : out.points)
        p += offset;
    return out;
}

TEST(TrackedAprilTag, SingleObservationRoundTripAndDistances)
{
    const TrackedAprilTag truth = groundTruthTag();
    const TagPoints points = truth.points();
    const TrackedAprilTag single = trackedTagFromPoints(points);
    EXPECT_TRUE(single.valid);
    EXPECT_EQ(single.id, 7);
    EXPECT_NEAR(single.pose.get_scale(), 160.0, 1e-3);
    EXPECT_NEAR(single.height, 0.1, 1e-4);
    EXPECT_LT(TooN::norm(single.getPoint(0) - truth.pose.get_translation()), 1e-3) << "point 0 is the translation";
    EXPECT_LT(TooN::norm(single.getPoint(4) - truth.getPoint(4)), 1e-3) << "point 4 the raised centre";

    const TrackedAprilTag fused = fuseTagObservations({points}, {1.0});
    EXPECT_LT(points.rmsDistance(fused.points()), 1e-3) << "exact observations leave the tag unchanged";

    EXPECT_EQ(points.rmsDistance(points), 0.0);
    TagPoints invalid = points;
    invalid.valid = false;
    // A negative result marks an invalid operand on either side, which keeps it distinct from the
    // 0 of identical points.
    EXPECT_EQ(points.rmsDistance(invalid), -1.0);
    EXPECT_EQ(invalid.rmsDistance(points), -1.0);
    EXPECT_NEAR(points.rmsDistance(shifted(points, TooN::makeVector(3.0f, 4.0f, 0.0f))), 5.0, 1e-5);
    // Invalid points give an invalid tag rather than an exception, and the id is still passed on.
    const TrackedAprilTag fromInvalid = trackedTagFromPoints(invalid);
    EXPECT_FALSE(fromInvalid.valid);
    EXPECT_EQ(fromInvalid.id, 7);

    // Fusion throws for an empty list, for a number of weights that differs from the number of
    // observations, and for weights that sum to zero.
    EXPECT_THROW(fuseTagObservations({}, {}), GSInternalException);
    EXPECT_THROW(fuseTagObservations({points}, {1.0, 1.0}), GSInternalException);
    EXPECT_THROW(fuseTagObservations({points}, {0.0}), GSInternalException);
}

TEST(TrackedAprilTag, PointJacobianMatchesFiniteDifferences)
{
    const TrackedAprilTag tag = groundTruthTag();
    // Three rows for each of the five points; columns 0 to 6 are the similarity increment and
    // column 7 is the height.
    const TooN::Matrix<15, 8, double> analytic = tag.pointJacobian();
    const double h = 1e-6;
    for (int c = 0; c < 8; ++c) {
        TooN::Vector<8, double> delta = TooN::Zeros;
        delta[c] = h;
        TrackedAprilTag moved = tag;
        // The increment multiplies the inverse pose from the left, and the analytic columns follow
        // that convention. Applying it to the pose itself would give other derivatives. For column
        // 7 the slice is zero, so the pose stays put and only the height moves.
        moved.pose = (TooN::SIM3<double>::exp(delta.slice<0, 7>()) * tag.pose.inverse()).inverse();
        moved.height += delta[7];
        for (int k = 0; k < 5; ++k) {
            const TooN::Vector<3, double> numeric = (moved.getPoint(k) - tag.getPoint(k)) / h;
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(analytic(3 * k + r, c), numeric[r], 2e-3 * std::max(1.0, std::fabs(numeric[r])))
                    << "point " << k << " row " << r << " column " << c;
        }
    }
}

TEST(TrackedAprilTag, FusionFollowsTheMajorityPastAFarOffCopy)
{
    const TrackedAprilTag truth = groundTruthTag();
    const TagPoints points = truth.points();
    std::vector<TagPoints> observations;
    // These offsets average (0, 0.1, 0.1), so the majority is centred almost exactly on the true
    // tag.
    const float jitter[5][3] = {{1, 0, 0}, {-1, 1, 0}, {0, -1, 1}, {0.5f, 0.5f, -1}, {-0.5f, 0, 0.5f}};
    for (const auto& j : jitter)
        observations.push_back(shifted(points, TooN::makeVector(j[0], j[1], j[2])));
    observations.push_back(shifted(points, TooN::makeVector(400.0f, 0.0f, 0.0f)));  // a far-off copy
    // Equal weights give the far-off copy the same say as the others at the start; its influence
    // has to be reduced by the fit itself.
    const TrackedAprilTag fused = fuseTagObservations(observations, std::vector<double>(6, 1.0));
    EXPECT_TRUE(fused.valid);
    EXPECT_EQ(fused.id, 7);
    // The weighted start is 67 units off; the robust fit returns to the majority.
    EXPECT_LT(points.rmsDistance(fused.points()), 5.0);
    EXPECT_NEAR(fused.pose.get_scale(), 160.0, 2.0);
}

TEST(VisionGyro, ComputeCentralGradients)
{
    CVD::Image<unsigned char> row(CVD::ImageRef(3, 1));
    row[CVD::ImageRef(0, 0)] = 10;
    row[CVD::ImageRef(1, 0)] = 50;
    row[CVD::ImageRef(2, 0)] = 30;
    CVD::Image<TooN::Vector<3, short>> gradients(CVD::ImageRef(3, 1));
    // The marker 77 shows whether the gradient code writes to the third component, which it must
    // leave alone.
    for (int x = 0; x < 3; ++x)
        gradients[CVD::ImageRef(x, 0)] = TooN::makeVector<short>(0, 0, 77);
    ASSERT_TRUE(computeCentralGradients(row, gradients));
    for (int x = 0; x < 3; ++x) {
        // The middle pixel gives 30 - 10 = 20, not halved. The end pixels are expected to hold the
        // same 20, where one-sided differences would give 40 and -20.
        EXPECT_EQ(gradients[CVD::ImageRef(x, 0)][0], 20) << x;
        EXPECT_EQ(gradients[CVD::ImageRef(x, 0)][2], 77) << "third component untouched";
    }
    // A gradient image of another size is refused with false.
    CVD::Image<TooN::Vector<3, short>> other(CVD::ImageRef(2, 1));
    EXPECT_FALSE(computeCentralGradients(row, other));
}

// A smooth pattern moved by (dx, dy) pixels.
CVD::Image<unsigned char> pattern(CVD::ImageRef size, float dx, float dy, float angle = 0.0f)
{
    CVD::Image<unsigned char> image(size);
    const float cx = float(size.x / 2), cy = float(size.y / 2);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Each output pixel looks up the pattern at its position before the motion, hence the
            // subtraction: a positive dx moves the content to the right.
            const float u0 = float(x) - dx - cx, v0 = float(y) - dy - cy;
            const float u = std::cos(angle) * u0 + std::sin(angle) * v0;
            const float v = -std::sin(angle) * u0 + std::cos(angle) * v0;
            // The amplitudes add up to at most 90, so values stay within 38 to 218 and the cast to
            // unsigned char cannot wrap.
            const float value = 128.0f + 60.0f * std::sin(0.45f * u + 0.2f) * std::cos(0.38f * v - 0.3f) +
                                30.0f * std::sin(0.21f * (u + v));
            image[CVD::ImageRef(x, y)] = static_cast<unsigned char>(std::lround(value));
        }
    return image;
}

TEST(VisionGyro, FindsAKnownInPlaneMotionAndResetsLargeOnes)
{
    const CVD::ImageRef size(40, 30);
    VisionGyro gyro;
    EXPECT_THROW(gyro.setSize(CVD::ImageRef(0, 15)), GSInternalException);
    gyro.setSize(size);
    // This motion lies inside the tracking range for a width of 40, so the zero expected below
    // comes from having one image, not from the range limit.
    gyro.setMotion(TooN::makeVector(3.0f, 1.0f, 0.1f));
    gyro.pushImage(pattern(size, 0, 0));
    const TooN::SE2<float> first = gyro.estimateMotion();
    EXPECT_EQ(TooN::norm(first.ln()), 0.0f) << "one image: identity";
    EXPECT_EQ(TooN::norm(gyro.motion()), 0.0f);

    gyro.pushImage(pattern(size, 1.5f, -1.0f));
    const TooN::SE2<float> motion = gyro.estimateMotion();
    const TooN::Vector<2, float> t = motion.get_translation();
    // Only the magnitudes and the opposite signs are tested, which leaves open whether the motion
    // maps the old image to the new or the reverse.
    EXPECT_NEAR(std::fabs(t[0]), 1.5f, 0.3f);
    EXPECT_NEAR(std::fabs(t[1]), 1.0f, 0.3f);
    EXPECT_LT(t[0] * t[1], 0.0f) << "the two shifts have opposite signs";

    // Large estimates are dropped before the next frame is tracked: the
    // rotation limit is 0.3, translations are measured against the width.
    struct Case {
        TooN::Vector<3, float> motion;
        bool kept;
    };
    // The rotation cases lie just either side of 0.3, and a translation equal to its limit is
    // still kept.
    const Case cases[] = {{TooN::makeVector(0.0f, 0.0f, 0.31f), false},
                          {TooN::makeVector(0.0f, 0.0f, 0.29f), true},
                          {TooN::makeVector(8.0f, 0.0f, 0.0f), true},   // exactly 0.2 x 40
                          {TooN::makeVector(8.5f, 0.0f, 0.0f), false},
                          {TooN::makeVector(0.0f, 8.5f, 0.0f), false}};  // ty against the width too
    for (const Case& c : cases)
        EXPECT_EQ(VisionGyro::isBeyondTrackingRange(c.motion, size.x), !c.kept) << c.motion;
    // A dropped estimate restarts from zero: identical images then stay at zero.
    gyro.clear();
    gyro.pushImage(pattern(size, 0, 0));
    // The second identical image makes this a real estimate; with one image the result would be
    // zero whatever motion was stored.
    gyro.pushImage(pattern(size, 0, 0));
    gyro.setMotion(TooN::makeVector(0.0f, 0.0f, 0.31f));
    gyro.estimateMotion();
    EXPECT_LT(TooN::norm(gyro.motion()), 0.01f);
}

TEST(VisionGyro, RotationOfTheCameraFromTheTinyLevel)
{
    auto camera = std::make_shared<LinearCamera>(CVD::ImageRef(640, 480),
                                                 std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    // 640 x 480 halved five times is 20 x 15.
    EXPECT_EQ(pyramidLevelForSize(camera->size, CVD::ImageRef(20, 15)), 5);
    PyramidResources pyramids;
    // The pyramids hold no images here. The flag and the calibrated camera are enough for an exact
    // identity, and the gyro's size stays at zero because it was never set up.
    pyramids.hasColour = true;
    VisionGyro gyro;
    const TooN::Matrix<3, 3, double> identity = visionGyroRotation(gyro, pyramids, *camera);
    EXPECT_EQ(TooN::norm_fro(identity - TooN::Matrix<3, 3, double>(TooN::Identity)), 0.0);
    EXPECT_EQ(gyro.size(), CVD::ImageRef(0, 0)) << "calibrated colour: the gyro is not used";
}

} // namespace
