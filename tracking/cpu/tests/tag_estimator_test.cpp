/*
 * Runs a synthetic tag image through the detector and hands the resulting observation to
 * TagEstimator, then compares the estimated corners and centre with the known plane. The refusal
 * and depth-only tests start from the same observation and spoil one part of it, so that a single
 * condition decides the outcome. The plausibility limits are checked apart from the estimator, on
 * points written by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sensors/LinearCamera.h"
#include "tracking/cpu/TagEstimator.h"
#include "tracking/cpu/tests/TagTestSupport.h"

namespace {

using tracking_test::TagFrame;

// The camera is declared before the estimator because members are initialised in declaration order
// and the estimator's settings take the camera.
struct EstimatorFixture : ::testing::Test {
    // The tag frame's 320 x 240 detection image seen by this camera; its
    // observations live at the depth image's 160 x 120.
    std::shared_ptr<BasicCamera> camera = std::make_shared<LinearCamera>(
        CVD::ImageRef(320, 240), std::vector<float>{262.5f, 262.5f, 159.5f, 119.5f});
    TagEstimator estimator{TagEstimatorSettings{camera, 25.0f, 10000.0f}};

    // Where the border's outer corners lie on the plane (mm), from the drawing.
    TooN::Vector<3, float> planePoint(float u, float v) const
    {
        // Back-projects a detection pixel to depth 800: u = 422 gives (422 - 159.5) / 262.5 x 800
        // = 800 mm to the side.
        return TooN::makeVector((u - 159.5f) / 262.5f * 800.0f, (v - 119.5f) / 262.5f * 800.0f, 800.0f);
    }

    TagObservation observe() const
    {
        const TagFrame tag(5);
        AprilTagJob job = tag.job();
        job.camera = camera;
        // With the identity pose the observation stays in camera coordinates, which is what
        // planePoint returns.
        job.pose = TooN::SIM3<double>();  // the frame is the key frame
        const AprilTagJobResult result = AprilTagActiveDetector::detectAprilTags(nullptr, job);
        EXPECT_EQ(result.tags.count(5), 1u);
        return result.tags.at(5).front();
    }
};

TEST_F(EstimatorFixture, FirstObservationGivesTheTagOnThePlane)
{
    const TagObservation o = observe();
    TagEstimate estimate;
    ASSERT_TRUE(estimator.estimate(5, {o}, estimate, nullptr, nullptr));
    EXPECT_EQ(estimate.id, 5);
    EXPECT_EQ(estimate.observationCount, 1);
    EXPECT_TRUE(estimate.valid);
    // Pixel centres have whole coordinates, so the outer edge of the first border pixel lies half
    // a pixel before it.
    const float left = TagFrame::kLeft - 0.5f, top = TagFrame::kTop - 0.5f, side = 8.0f * TagFrame::kCell;
    const TooN::Vector<3, float> expected[4] = {planePoint(left, top), planePoint(left + side, top),
                                                planePoint(left + side, top + side), planePoint(left, top + side)};
    for (int k = 0; k < 4; ++k) {
        // Each estimated corner is matched to its nearest expected one, so the test does not
        // depend on the corner the numbering starts from.
        float nearest = 1e9f;
        for (const auto& e : expected)
            nearest = std::min(nearest, float(TooN::norm(estimate.points[std::size_t(k)] - e)));
        EXPECT_LT(nearest, 2.0f) << "corner " << k;
        EXPECT_GT(estimate.covariances[std::size_t(k)](2, 2), 0.0f);
    }
    EXPECT_LT(TooN::norm(estimate.points[4] - planePoint(left + side / 2, top + side / 2)), 2.0f);

    // A second observation merges into the centre and counts.
    TagEstimate second;
    // The count is that of the list passed in, 2, and not that list added to the previous
    // estimate's 1.
    ASSERT_TRUE(estimator.estimate(5, {o, o}, second, &estimate, &estimate));
    EXPECT_EQ(second.observationCount, 2);
}

TEST_F(EstimatorFixture, ImplausibleObservationsKeepThePreviousEstimate)
{
    TagObservation bent = observe();
    bent.cornerDepths[2] += 200.0f;  // a corner 200 mm off the plane
    TagEstimate previous;
    previous.id = 5;
    previous.observationCount = 3;
    TagEstimate out;
    // True means that out is usable, not that the observation was accepted: the previous estimate
    // is handed on with its count of 3. Without a previous estimate the same observation gives
    // false, as does an empty list.
    ASSERT_TRUE(estimator.estimate(5, {bent}, out, &previous, &previous));
    EXPECT_EQ(out.observationCount, 3);
    EXPECT_FALSE(estimator.estimate(5, {bent}, out, nullptr, nullptr));
    EXPECT_FALSE(estimator.estimate(5, {}, out, nullptr, nullptr));
}

TEST_F(EstimatorFixture, ADepthOnlySystemKeepsItsStartAndZeroCovariance)
{
    // The corner lies behind the observing camera: only the depth term is
    // left, which cannot fix three coordinates.
    TagObservation behind = observe();
    behind.translation = TooN::makeVector(0.0f, 0.0f, -2000.0f);
    const TooN::Vector<3, float> start = TooN::makeVector(10.0f, 20.0f, 800.0f);
    // Starts as identity so that the zeros checked below must have been written by refineCorner.
    TooN::Matrix<3, 3, float> covariance = TooN::Identity;
    const TooN::Vector<3, float> refined = estimator.refineCorner(start, 0, nullptr, {&behind}, covariance);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(refined[i], start[i]);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(covariance(i, j), 0.0f);
    }
    TooN::Matrix<3, 3, float> information;
    TooN::Vector<3, float> gradient;
    // Accumulation succeeds although the system has no unique solution; it is refineCorner that
    // then keeps the start.
    ASSERT_TRUE(estimator.accumulateCorner(start, 0, {&behind}, nullptr, information, gradient));
    // The information is the reciprocal of the 10000 in the fixture's settings, and it acts on z
    // alone.
    EXPECT_FLOAT_EQ(information(2, 2), 1.0f / 10000.0f) << "the depth term alone";
    EXPECT_EQ(information(0, 0), 0.0f);
}

TEST(TagGeometry, PlausibilityLimits)
{
    TagEstimate square;
    square.points = {TooN::makeVector(0.0f, 0.0f, 800.0f), TooN::makeVector(100.0f, 0.0f, 800.0f),
                     TooN::makeVector(100.0f, 100.0f, 800.0f), TooN::makeVector(0.0f, 100.0f, 800.0f),
                     TooN::makeVector(50.0f, 50.0f, 800.0f)};
    EXPECT_TRUE(isPlausibleTag(square, 25.0f, 0.08f));
    TagEstimate lifted = square;
    // Corner heights 0, 0, 120, 0 leave 120 / 4 = 30 at every corner of the best plane, between
    // the limits 25 and 50. The largest corner cosine is about 0.59, so the loose 0.9 leaves the
    // decision to the plane limit.
    lifted.points[2][2] += 120.0f;  // 30 units off the fitted plane
    EXPECT_TRUE(isPlausibleTag(lifted, 50.0f, 0.9f));
    EXPECT_FALSE(isPlausibleTag(lifted, 25.0f, 0.9f));
    TagEstimate sheared = square;
    sheared.points[2][0] += 15.0f;
    // The edge (15, 100) against (100, 0) has cosine 15 / 101.1, about 0.148, between 0.08 and
    // 0.2. The points stay in one plane, so only the angle limit can refuse them.
    sheared.points[3][0] += 15.0f;  // corner cosines about 0.15
    EXPECT_TRUE(isPlausibleTag(sheared, 50.0f, 0.2f));
    EXPECT_FALSE(isPlausibleTag(sheared, 25.0f, 0.08f));
}

} // namespace
