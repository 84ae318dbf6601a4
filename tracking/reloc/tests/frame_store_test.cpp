/*
 * Checks three steps that prepare a frame for relocalisation: turning an image motion into a
 * camera rotation, storing a frame, and smoothing its grey image. The store tests share a fixture
 * that holds one synthetic input and writes it into a caller's RelocFrame. They read the slot back
 * to see what was copied, filled or converted, and then show that a refused store leaves the
 * earlier content in place. The other tests need no fixture.
 */
#include <gtest/gtest.h>

#include <TooN/so3.h>

#include <cmath>

#include "core/GSException.h"
#include "sensors/SensorPropertiesFactory.h"
#include "tracking/reloc/ImageMotionRotation.h"
#include "tracking/reloc/RelocFrame.h"
#include "tracking/reloc/tests/RelocTestSupport.h"

namespace {

using reloctest::FrameLevels;
using reloctest::makeCamera;

// The transpose of a times b is the rotation between the two, and the length of its logarithm is
// the angle in radians, 0 for equal matrices.
double angleBetween(const TooN::Matrix<3, 3, double>& a, const TooN::Matrix<3, 3, double>& b)
{
    return TooN::norm(TooN::SO3<double>(a.T() * b).ln());
}

TEST(RotationFromImageMotion, ImageMotionsGiveTheMatchingCameraRotations)
{
    const auto camera = makeCamera(CVD::ImageRef(640, 480));
    // Level 5 halves the camera size five times: 640 / 32 = 20 and 480 / 32 = 15.
    const CVD::ImageRef level5(20, 15);

    // No motion: the identity.
    EXPECT_LT(angleBetween(rotationFromImageMotion(TooN::SE2<float>(), 5, level5, *camera), TooN::Identity), 1e-9);

    // A shift of one level-5 pixel (32 camera pixels) to the right is a turn
    // about the y axis by at most atan(32 / 525) (less for the off-axis
    // points, where the same shift spans a smaller angle).
    const TooN::SE2<float> shift(TooN::SO2<float>(), TooN::makeVector(1.0f, 0.0f));
    const TooN::SO3<double> turn(rotationFromImageMotion(shift, 5, level5, *camera));
    const TooN::Vector<3, double> w = turn.ln();
    // The upper bound is about 0.061 rad. Only the size is tested here, while the direction
    // follows from the rotated ray below.
    EXPECT_LE(std::abs(w[1]), std::atan(32.0 / 525.0));
    EXPECT_GT(std::abs(w[1]), 0.05);
    EXPECT_LT(std::abs(w[0]), 2e-3);
    EXPECT_LT(std::abs(w[2]), 2e-3);
    // The rotated ray of the image centre moves to the right in the image.
    const TooN::Vector<3, double> ray = turn * TooN::makeVector(0.0, 0.0, 1.0);
    // With the ray at (0, 0, 1) before the turn, x / z is the tangent of the sideways angle, and
    // its sign shows the direction.
    EXPECT_GT(ray[0] / ray[2], 0.05);

    // An in-plane rotation of the image is a turn about the optical axis.
    const TooN::SE2<float> spin(TooN::SO2<float>(0.05f), TooN::makeVector(0.0f, 0.0f));
    const TooN::Vector<3, double> s = TooN::SO3<double>(rotationFromImageMotion(spin, 5, level5, *camera)).ln();
    EXPECT_NEAR(std::abs(s[2]), 0.05, 2e-3);

    // Motion that throws every moved point out of the image leaves no usable
    // pair: the identity, not a guess.
    const TooN::SE2<float> away(TooN::SO2<float>(), TooN::makeVector(100.0f, 100.0f));
    // A shift of 100 pixels exceeds both sides of the 20 x 15 level, so no point can land inside.
    EXPECT_LT(angleBetween(rotationFromImageMotion(away, 5, level5, *camera), TooN::Identity), 1e-12);
}

class FrameStore : public ::testing::Test {
protected:
    // The depth has a hole in every seventh column, starting at column 0, and 1500 + y elsewhere.
    // Both functions ignore the level, so a given level pixel has the same value at each level.
    FrameStore()
        : camera(makeCamera(CVD::ImageRef(640, 480))),
          helper(std::make_shared<LinearCameraHelper>(camera)),
          sensor(createSensorProperties(kSensorRealsenseD435).release()),
          levels(CVD::ImageRef(640, 480), [](int, int x, int y) { return static_cast<unsigned short>((x * 3 + y) % 200); },
                 [](int, int x, int y) { return static_cast<unsigned short>(x % 7 == 0 ? 0 : 1500 + y); }),
          colour(CVD::ImageRef(64, 48), CVD::Rgb<unsigned char>(10, 20, 30))
    {
        // One pixel carries the key colour so that a test can tell it from the plain (10, 20, 30)
        // around it.
        colour[CVD::ImageRef(3, 4)] = kRelocKeyColour;
    }

    // Pose and score get distinctive values, so a test can recognise them in the slot and notice
    // if a later store replaced them.
    void store(RelocFrame& frame, int level = 4)
    {
        TooN::SIM3<double> pose;
        pose.get_translation() = TooN::makeVector(1.0, 2.0, 3.0);
        FrameDepthStats stats;
        stats.score = 4321.0f;
        storeRelocFrame(frame, colour, levels.grey, levels.depth, -1, level, helper, sensor, pose, stats, nullptr,
                        -1.0f, 1, nullptr);
    }

    // Members are initialised in the order they are declared, and the helper is built from the
    // camera, so the camera must stay first.
    std::shared_ptr<LinearCamera> camera;
    std::shared_ptr<BasicCameraHelper> helper;
    std::shared_ptr<SensorProperties> sensor;
    FrameLevels levels;
    CVD::Image<CVD::Rgb<unsigned char>> colour;
};

TEST_F(FrameStore, StoresLevelsTwoToOneAboveTheRelocalisationLevel)
{
    RelocFrame frame;
    EXPECT_FALSE(frame.isComplete());
    store(frame);
    ASSERT_TRUE(frame.isComplete());
    EXPECT_EQ(frame.level, 4);
    EXPECT_FLOAT_EQ(frame.stats.score, 4321.0f);
    EXPECT_FLOAT_EQ(frame.weightingDepth, -1.0f);
    EXPECT_DOUBLE_EQ(frame.pose.get_translation()[2], 3.0);
    for (int l = 2; l <= 5; ++l) {
        SCOPED_TRACE(l);
        ASSERT_TRUE(frame.pyramidsRaw.hasLevel(l));
        ASSERT_TRUE(frame.pyramidsFiltered.hasLevel(l));
        const auto& rawGrey = frame.pyramidsRaw.intensity.getImageAtLevel(l);
        // A store at level 4 keeps levels 2 to 5, which measure 160 x 120, 80 x 60, 40 x 30 and 20
        // x 15.
        EXPECT_EQ(rawGrey.size(), CVD::ImageRef(640 >> l, 480 >> l));
        EXPECT_EQ(rawGrey[CVD::ImageRef(5, 6)], levels.grey.getImageAtLevel(l)[CVD::ImageRef(5, 6)]);
        EXPECT_EQ(frame.pyramidsRaw.depth.getImageAtLevel(l)[CVD::ImageRef(7, 3)], 0);  // raw keeps the hole
        const auto& filled = frame.pyramidsFiltered.depth.getImageAtLevel(l);
        // Column 7 is a hole. Its valid neighbours in row 3 hold 1500 + 3 = 1503, and the
        // tolerance leaves room for the rows around it.
        EXPECT_NEAR(filled[CVD::ImageRef(7, 3)], 1503, 4);  // filled from its neighbours
    }
    // Colour: the key colour becomes transparent black, everything else opaque.
    ASSERT_EQ(frame.colour.size(), colour.size());
    EXPECT_EQ(frame.colour[CVD::ImageRef(3, 4)], CVD::Rgba<unsigned char>(0, 0, 0, 0));
    EXPECT_EQ(frame.colour[CVD::ImageRef(0, 0)], CVD::Rgba<unsigned char>(10, 20, 30, 255));
    EXPECT_GT(frame.meanSmoothedIntensity, 0.0f);
}

TEST_F(FrameStore, RefusedStoresKeepTheSlot)
{
    RelocFrame frame;
    store(frame);
    // The stored value is (4 * 3 + 4) % 200 = 16, while the refused frames hold 99 everywhere.
    // Level 3 lies below the faulty level 4, so a store that copied levels before checking them
    // all would show up here.
    const unsigned short before = frame.pyramidsRaw.intensity.getImageAtLevel(3)[CVD::ImageRef(4, 4)];

    // A depth level of the wrong size.
    FrameLevels other(CVD::ImageRef(640, 480), [](int, int, int) { return static_cast<unsigned short>(99); },
                      [](int, int, int) { return static_cast<unsigned short>(1000); });
    other.depth[4] = CVD::Image<unsigned short>(CVD::ImageRef(41, 30));
    TooN::SIM3<double> moved;
    moved.get_translation() = TooN::makeVector(50.0, 0.0, 0.0);
    EXPECT_THROW(storeRelocFrame(frame, colour, other.grey, other.depth, -1, 4, helper, sensor, moved,
                                 FrameDepthStats(), nullptr, -1.0f, 1, nullptr),
                 GSInternalException);
    // A level above 10, and a missing level L + 1.
    EXPECT_THROW(storeRelocFrame(frame, colour, other.grey, other.depth, -1, 11, helper, sensor, moved,
                                 FrameDepthStats(), nullptr, -1.0f, 1, nullptr),
                 GSInternalException);
    // Level 4 gets its proper size back, so the missing level 5 is the only reason left for this
    // refusal.
    other.depth[4] = CVD::Image<unsigned short>(CVD::ImageRef(40, 30), 1000);
    other.depth[5] = CVD::Image<unsigned short>();
    EXPECT_THROW(storeRelocFrame(frame, colour, other.grey, other.depth, -1, 4, helper, sensor, moved,
                                 FrameDepthStats(), nullptr, -1.0f, 1, nullptr),
                 GSInternalException);

    EXPECT_EQ(frame.pyramidsRaw.intensity.getImageAtLevel(3)[CVD::ImageRef(4, 4)], before);
    // The refused stores carried an x of 50, so 1 shows that the pose was not taken over either.
    EXPECT_DOUBLE_EQ(frame.pose.get_translation()[0], 1.0);
}

TEST(IntensitySmoothing, KeepsUniformImagesAndInvalidPixels)
{
    CVD::Image<unsigned short> image(CVD::ImageRef(12, 9), 100);
    image[CVD::ImageRef(6, 4)] = 0xFFFF;
    smoothIntensityImage(image, nullptr);
    EXPECT_EQ(image[CVD::ImageRef(6, 4)], 0xFFFF);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            if (x != 6 || y != 4) {
                // The neighbours of the 0xFFFF pixel must also stay at 100: if the invalid value
                // entered their average, they would rise.
                EXPECT_EQ(image[CVD::ImageRef(x, y)], 100) << x << "," << y;
            }

    // A step is blurred across, never beyond 255.
    CVD::Image<unsigned short> step(CVD::ImageRef(12, 9), 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 6; x < 12; ++x)
            step[CVD::ImageRef(x, y)] = 300;
    smoothIntensityImage(step, nullptr);
    // Column 11 is five columns from the edge and holds 300 before smoothing, so 255 shows the
    // clamp. Column 5 is the last dark one and must take on a mixed value.
    EXPECT_EQ(step[CVD::ImageRef(11, 4)], 255);
    EXPECT_GT(step[CVD::ImageRef(5, 4)], 0);
    EXPECT_LT(step[CVD::ImageRef(5, 4)], 255);
}

} // namespace
