// The box of the scan's coarse key-frame points under a transform, as the
// scene view's vantage points and the principal-plane analysis take it.

#include <gtest/gtest.h>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"

namespace {

TEST(SceneBoundingBox, AScanReadFromAFileHasItsBoxAndTheTransformMovesIt)
{
    TarnOperator engine;
    float box[6];
    engine.sceneBoundingBox(box, TooN::Identity, TooN::Zeros);
    EXPECT_FLOAT_EQ(box[0], 1e10f) << "no key frames: the empty box";
    EXPECT_FLOAT_EQ(box[3], -1e10f);

    // Key frames as a scan file gives them: working depth, no pyramid.
    testsupport::SyntheticSceneOptions options;
    options.cameraSize = CVD::ImageRef(320, 240);
    testsupport::buildSyntheticScene(engine.sceneModel(), options);
    ASSERT_EQ(engine.sceneModel().mQuinces.front()->depthImageAtLevel(4).size().x, 0);
    engine.sceneBoundingBox(box, TooN::Identity, TooN::Zeros);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_LT(box[axis], box[axis + 3]) << axis;

    // A quarter turn about z and a shift: x becomes y, and every bound moves.
    const TooN::Matrix<3> turn = TooN::SO3<double>(TooN::makeVector(0.0, 0.0, M_PI / 2)).get_matrix();
    float turned[6];
    engine.sceneBoundingBox(turned, turn, TooN::makeVector(0.0, 0.0, 1000.0));
    EXPECT_NEAR(turned[1], box[0], 1e-2);
    EXPECT_NEAR(turned[4], box[3], 1e-2);
    EXPECT_NEAR(turned[2], box[2] + 1000.0f, 1e-2);

    // The principal frame is the stored analysis' frame.
    engine.sceneModel().mPrincipalPlanes.pose = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0), 1.0);
    EXPECT_EQ(engine.principalFrame().get_translation()[2], 3.0);
}

} // namespace
