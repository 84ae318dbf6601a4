/*
 * Pins down the pose arithmetic of a scene: moving the origin to another key frame, applying a
 * solved optimisation step and deriving corrections from saved poses, plus a few small helpers.
 * Poses map scene to camera coordinates, so a change of origin multiplies on the right and a
 * camera-side step on the left. A pose and its inverse are stored separately, and the checks
 * multiply them together to see that they still match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/GSException.h"
#include "scene/PoseSupport.h"
#include "scene/tests/SceneTestSupport.h"

namespace {

// The three numbers are a rotation vector in radians and also set the translation: (-0.4, 0.1,
// 0.2) gives (-40, -20, 60).
TooN::SIM3<double> somePose(double a, double b, double c, double scale)
{
    TooN::SIM3<double> pose;
    pose.get_rotation() = TooN::SO3<double>(TooN::makeVector(a, b, c));
    pose.get_translation() = TooN::makeVector(100.0 * a, -200.0 * b, 300.0 * c);
    pose.get_scale() = scale;
    return pose;
}

// Rotations are compared entry by entry as matrices. A tolerance of 0.0 demands exact equality,
// which the tests use for "has not moved".
void expectNear(const TooN::SIM3<double>& a, const TooN::SIM3<double>& b, double tolerance)
{
    const TooN::Matrix<3, 3, double> d = a.get_rotation().get_matrix() - b.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(d(r, c), 0.0, tolerance);
        EXPECT_NEAR(a.get_translation()[r], b.get_translation()[r], tolerance);
    }
    EXPECT_NEAR(a.get_scale(), b.get_scale(), tolerance);
}

// Rotation, translation and scale differ between the three frames, so a product taken in the wrong
// order gives a visibly different pose.
struct ThreeFrames {
    SceneFixture f;
    ThreeFrames()
    {
        f.add(somePose(0.1, 0.2, -0.3, 1.0));
        f.add(somePose(-0.4, 0.1, 0.2, 1.1));
        f.add(somePose(0.3, -0.2, 0.5, 0.9));
        // The tests build relative poses from mInversePose, so it has to match mPose before they
        // start.
        for (Quince* q : f.scene.mQuinces)
            q->setInversePose(q->mPose.inverse());
    }
    Quince& at(int i) { return *f.scene.mQuinces[static_cast<std::size_t>(i)]; }
};

TEST(ScenePoses, RebaseKeepsRelativePosesAndMakesTheOriginExact)
{
    ThreeFrames t;
    // Maps camera 2 coordinates to camera 0 coordinates. The scene origin cancels out of this
    // product, so it must survive the rebase.
    const TooN::SIM3<double> relative02 = t.at(0).mPose * t.at(2).mInversePose;
    const TooN::SIM3<double> originPose = t.at(1).mPose;
    const TooN::SIM3<double> expected0 = t.at(0).mPose * t.at(1).mInversePose;
    t.at(0).mReferenceFrame = true;
    SceneAffineTransform transform;
    transform.translation = TooN::makeVector(1.0, 2.0, 3.0);
    t.f.scene.rebaseToKeyFrame(1, &transform);

    // The comparisons with the origin are exact. Multiplying a pose by its own inverse would
    // usually leave rounding errors, so the new origin has to hold a true identity.
    const TooN::Matrix<3, 3, double> identity = TooN::Identity;
    EXPECT_EQ(t.at(1).mPose.get_rotation().get_matrix(), identity);
    EXPECT_EQ(t.at(1).mPose.get_translation(), TooN::makeVector(0.0, 0.0, 0.0));
    EXPECT_EQ(t.at(1).mPose.get_scale(), 1.0);
    EXPECT_EQ(t.at(1).mInversePose.get_translation(), TooN::makeVector(0.0, 0.0, 0.0));
    EXPECT_TRUE(t.at(1).mReferenceFrame);
    EXPECT_FALSE(t.at(0).mReferenceFrame);
    expectNear(t.at(0).mPose * t.at(2).mInversePose, relative02, 1e-9);
    // Each key frame keeps its place relative to the origin.
    expectNear(t.at(0).mPose, expected0, 1e-12);
    expectNear(t.at(2).mInversePose * t.at(2).mPose, TooN::SIM3<double>(), 1e-9);
    // The transform is composed after the old origin pose.
    const TooN::Matrix<3, 3, double> sR = originPose.get_scale() * originPose.get_rotation().get_matrix();
    // Frame 1 has scale 1.1 and translation (-40, -20, 60): the point (1, 2, 3) is rotated, scaled
    // by 1.1 and then shifted by that translation.
    const TooN::Vector<3, double> expectedT = sR * TooN::makeVector(1.0, 2.0, 3.0) + originPose.get_translation();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(transform.translation[i], expectedT[i], 1e-9);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(transform.matrix(i, j), sR(i, j), 1e-12);
    }
}

TEST(ScenePoses, RebaseWithoutAValidIndexChangesNothing)
{
    // With three key frames the valid indices are 0 to 2, so these are the nearest invalid ones on
    // either side.
    for (const int index : {3, -1}) {
        ThreeFrames t;
        t.at(0).mReferenceFrame = true;
        const TooN::SIM3<double> before = t.at(2).mPose;
        SceneAffineTransform transform;
        transform.translation = TooN::makeVector(1.0, 2.0, 3.0);
        t.f.scene.rebaseToKeyFrame(index, &transform);
        expectNear(t.at(2).mPose, before, 0.0);
        EXPECT_TRUE(t.at(0).mReferenceFrame);
        EXPECT_EQ(transform.translation, TooN::makeVector(1.0, 2.0, 3.0));
    }
}

// One held and one free key frame. The free one alone gives a 6 x 6 system, with translation in
// entries 0 to 2 and rotation in 3 to 5. Since H is twice the identity, the solution is b / 2 =
// (1, -2, 3, 0.01, 0.02, -0.03).
struct TwoFrameSystem {
    SceneFixture f;
    Quince* held;
    Quince* free;
    TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double> H;
    TooN::Vector<TooN::Dynamic, double> b;
    TooN::SIM3<double> heldPose = somePose(0.2, 0.1, 0.0, 1.0);
    TooN::SIM3<double> freePose = somePose(-0.1, 0.3, 0.2, 1.2);

    // TooN's Dynamic matrices and vectors get their size at construction and do not resize on
    // assignment, so both are sized before the body fills them.
    TwoFrameSystem() : H(6, 6), b(6)
    {
        held = f.add(heldPose);
        free = f.add(freePose);
        held->optimizationState().blockIndex = -1;
        free->optimizationState().blockIndex = 0;
        H = 2.0 * TooN::Matrix<6, 6, double>(TooN::Identity);
        b = TooN::makeVector(2.0, -4.0, 6.0, 0.02, 0.04, -0.06);
    }
};

TEST(ScenePoses, PoseStepAppliesTheExactTwistToFreeKeyFrames)
{
    TwoFrameSystem s;
    const double rotationScale = 2.0;
    ASSERT_TRUE(s.f.scene.applyPoseGraphStep(1e-3, true, &rotationScale, s.H, s.b, 6));
    EXPECT_EQ(s.H(3, 3), 2.0); // skip-damping keeps the diagonal
    // The solved rotation is divided by rotationScale: (0.01, 0.02, -0.03) / 2 = (0.005, 0.01,
    // -0.015). The translation is not. The seventh entry, the logarithm of the scale, is 0, so the
    // frame keeps its scale of 1.2.
    const TooN::SIM3<double> step =
        TooN::SIM3<double>::exp(TooN::makeVector(1.0, -2.0, 3.0, 0.005, 0.01, -0.015, 0.0));
    expectNear(s.free->mPose, step * s.freePose, 1e-12);
    expectNear(s.free->optimizationState().pose, s.free->mPose, 0.0);
    expectNear(s.free->mInversePose * s.free->mPose, TooN::SIM3<double>(), 1e-12);
    expectNear(s.held->mPose, s.heldPose, 0.0); // index -1 stays

    TwoFrameSystem damped;
    // Damping is added to the diagonal of the caller's H in place: 2 + 0.5 = 2.5. The last
    // argument, 3, stops it before entry 3, which stays at 2.
    ASSERT_TRUE(damped.f.scene.applyPoseGraphStep(0.5, false, &rotationScale, damped.H, damped.b, 3));
    EXPECT_EQ(damped.H(2, 2), 2.5);
    EXPECT_EQ(damped.H(3, 3), 2.0);
}

TEST(ScenePoses, ASingularOrNonFiniteStepMovesNothing)
{
    TwoFrameSystem singular;
    // A zero on the diagonal makes H singular, and the damping of 0.0 keeps it so. A positive
    // damping would make the system solvable again.
    singular.H(4, 4) = 0.0;
    EXPECT_FALSE(singular.f.scene.applyPoseGraphStep(0.0, false, nullptr, singular.H, singular.b, 6));
    expectNear(singular.free->mPose, singular.freePose, 0.0);
    expectNear(singular.free->optimizationState().pose, singular.freePose, 0.0);

    TwoFrameSystem notFinite;
    // H can be solved here; the infinity comes in through b alone. A check of the matrix would not
    // catch it.
    notFinite.b[2] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(notFinite.f.scene.applyPoseGraphStep(0.0, true, nullptr, notFinite.H, notFinite.b, 6));
    expectNear(notFinite.free->mPose, notFinite.freePose, 0.0);
}

TEST(ScenePoses, PoseStatesAndCorrections)
{
    ThreeFrames t;
    t.at(1).mInvalidCount[5] = 77;
    // Starts with five entries for three key frames, so the fill has to shrink the vector as well.
    std::vector<PoseState> states(5);
    t.f.scene.fillPoseStates(states);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[1].value, 77);
    t.f.scene.computePoseCorrections(states);
    for (const PoseState& state : states) {
        const TooN::Vector<6, double> ln = state.correction.ln();
        EXPECT_LT(std::sqrt(ln * ln), 1e-12); // nothing moved: identity
    }
    // A moved key frame's correction takes its old pose to the new one.
    const TooN::SE3<double> move(TooN::SO3<double>(TooN::makeVector(0.0, 0.1, 0.0)), TooN::makeVector(5.0, 0.0, 0.0));
    // The states still hold the old pose, so the correction is (move * old) * old^-1 = move.
    // Filling them again after this line would give the identity.
    t.at(2).mPose = TooN::SIM3<double>(move.get_rotation(), move.get_translation(), 1.0) * t.at(2).mPose;
    t.f.scene.computePoseCorrections(states);
    const TooN::Vector<6, double> difference = (states[2].correction * move.inverse()).ln();
    EXPECT_LT(std::sqrt(difference * difference), 1e-9);

    // Two states for three key frames: the sizes must match, or the call throws.
    states.pop_back();
    EXPECT_THROW(t.f.scene.computePoseCorrections(states), GSInternalException);
}

TEST(ScenePoses, DistanceWeightAndViewAlignment)
{
    PoseState state; // camera at the world origin looking along +z
    // The weight does not fall linearly: a straight line from 1 at 0 mm to 0 at 5000 mm would give
    // 0.75 at 1250, not 0.5. The values fit 1 - sqrt(d / 5000), held at 0 beyond 5000.
    const struct {
        double distance;
        float weight;
    } cases[] = {{0.0, 1.0f}, {1250.0, 0.5f}, {5000.0, 0.0f}, {9000.0, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(state.distanceWeight(TooN::makeVector(0.0, 0.0, c.distance)), c.weight) << c.distance;
    // The result is the component along the viewing axis, not a cosine: a vector of length 2 gives
    // 2.
    EXPECT_FLOAT_EQ(state.viewAlignment(TooN::makeVector(0.0, 0.0, 2.0)), 2.0f);
    EXPECT_FLOAT_EQ(state.viewAlignment(TooN::makeVector(1.0, 0.0, 0.0)), 0.0f);
}

TEST(ScenePoses, NeighbourBoxesResizeWithEmptyBoxes)
{
    std::vector<IntegerBox> boxes(1);
    boxes[0] = {1, 2, 3, 4};
    resizeNeighbourBoxes(boxes, 1);
    EXPECT_EQ(boxes[0].x1, 3);
    resizeNeighbourBoxes(boxes, 3);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].y1, 4);
    // An empty box has its lower bound far above its upper one, so growing it by minimum and
    // maximum takes on the first point's coordinates.
    EXPECT_EQ(boxes[2].x0, 999999999);
    EXPECT_EQ(boxes[2].x1, -999999999);
}

} // namespace
