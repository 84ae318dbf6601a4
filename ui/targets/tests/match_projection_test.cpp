// The match-result model against a real fit on the engine thread: surveyed
// targets seen as chess corners in some key frames, projected back into each
// key frame for the key-frame views.

#include <QSignalSpy>
#include <QVector2D>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sensors/BasicCamera.h"
#include "ui/targets/ControlTargetModels.h"
#include "ui/targets/HvTargetingItem.h"
#include "ui/targets/tests/TargetsEngineFixture.h"

namespace {

class MatchProjection : public targets_test::EngineFixture {
protected:
    void SetUp() override { startEngine(3, CVD::ImageRef(640, 480)); }

    // A surveyed target at a point 1.5 m in front of key frame k (offset in
    // its image plane, millimetres), seen there as a corner associated with
    // it: the corner's image position is at the colour image's scale, as the
    // corner detector finds it.
    void surveyedTargetSeenIn(int k, double right, double down)
    {
        Quince& q = keyFrame(k);
        const TooN::Vector<3, double> inScene = q.mInversePose * TooN::makeVector(right, down, 1500.0);
        const TooN::Vector<3, double> c = q.mPose * inScene;
        float u = 0, v = 0;
        q.mSourceCamera->projectXYAtLevel(float(c[0] / c[2]), float(c[1] / c[2]), 1, u, v);
        ChessCorner corner(u, v, 100.0f, float(c[0]), float(c[1]), float(c[2]), 1);
        corner.cornerIndex = static_cast<int>(op_->controlTargets.targets.size());
        q.mChessCorners.push_back(corner);
        ControlTarget target;
        target.name = "CP" + std::to_string(op_->controlTargets.targets.size() + 1);
        target.isReal = true;
        target.position = {inScene[0], inScene[1], inScene[2]};
        op_->controlTargets.targets.push_back(target);
        cornerFractions_[k].push_back(QVector2D(u / q.mColor.size().x, v / q.mColor.size().y));
    }

    std::map<int, std::vector<QVector2D>> cornerFractions_;
};

TEST_F(MatchProjection, MatchesInKeyFramesZeroAndTwoOfThreeLeaveTheMiddleEntryEmpty)
{
    for (Quince* q : scene().mQuinces)
        q->mChessCorners.clear();
    surveyedTargetSeenIn(0, -300.0, -200.0);
    surveyedTargetSeenIn(0, 250.0, 150.0);
    surveyedTargetSeenIn(2, 200.0, -250.0);
    surveyedTargetSeenIn(2, -150.0, 300.0);

    ControlTargetMatchResultModel results;
    announceScene();
    QSignalSpy refreshed(&results, &ControlTargetMatchResultModel::projectedTargetPositionsScaledChanged);
    HvTargetingItem item;
    item.fitControlTargets(false, true);
    ASSERT_TRUE(refreshed.wait(10000)) << "no match results after the fit";
    settle();
    ASSERT_EQ(results.count(), 4);

    const QVariantList perKeyFrame = results.projectedTargetPositionsScaled();
    ASSERT_EQ(perKeyFrame.size(), 3);
    EXPECT_TRUE(perKeyFrame[1].toList().isEmpty());
    for (int k : {0, 2}) {
        const QVariantList projected = perKeyFrame[k].toList();
        ASSERT_EQ(projected.size(), 2) << "key frame " << k;
        // An exact fit projects each target onto its own corner, in the
        // same fractions of the colour image.
        for (int i = 0; i < 2; ++i) {
            const QVector2D p = projected[i].value<QVector2D>();
            const QVector2D expected = cornerFractions_[k][static_cast<std::size_t>(i)];
            EXPECT_NEAR(p.x(), expected.x(), 0.005) << "key frame " << k << " target " << i;
            EXPECT_NEAR(p.y(), expected.y(), 0.005) << "key frame " << k << " target " << i;
        }
    }
}

} // namespace
