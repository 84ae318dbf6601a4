#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "core/GSException.h"
#include "testsupport/LogReader.h"
#include "tracking/targets/ControlTargetFit.h"
#include "tracking/targets/tests/SyntheticKeyFrames.h"

namespace {

using control_targets::PoseGraphStatistics;
using target_tests::SyntheticKeyFrames;
using Vec3 = TooN::Vector<3, double>;

// Answers the check with fixed statistics and counts its runs.
class FakePoseGraph : public control_targets::PoseGraphCheck {
public:
    explicit FakePoseGraph(PoseGraphStatistics stats) : stats_(stats) {}
    bool optimize(const TooN::SE3<double>&, PoseGraphStatistics& stats) override
    {
        ++runs;
        stats = stats_;
        return true;
    }
    int runs = 0;

private:
    PoseGraphStatistics stats_;
};

const PoseGraphStatistics kSmallChanges{0.001, 0.01, 5.0, 20.0};
const PoseGraphStatistics kLargeRotation{0.001, 0.05, 5.0, 20.0};

// The survey maps into the scene by a known rotation and translation.
const TooN::SE3<double> kSurveyToScene(TooN::SO3<double>(TooN::makeVector(0.1, -0.3, 0.7)),
                                       TooN::makeVector(1200.0, -400.0, 300.0));

// Targets spread over a 1.2 m region around the scene origin, seen by three
// key frames 1.8 m in front of it.
struct FitScene {
    SyntheticKeyFrames frames;
    ControlTargetList list;
    TargetFitMetaData figures;
    TooN::SE3<double> transform{TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 0.2)), TooN::makeVector(5.0, 6.0, 7.0)};
    std::vector<Vec3> scenePoints{TooN::makeVector(-400.0, -300.0, 100.0), TooN::makeVector(450.0, -250.0, -50.0),
                                  TooN::makeVector(380.0, 320.0, 150.0), TooN::makeVector(-350.0, 280.0, -120.0)};

    explicit FitScene(bool mirrored = false)
    {
        frames.add(TooN::makeVector(0.0, 0.0, -1800.0), TooN::makeVector(0.0, 0.0, 0.0));
        frames.add(TooN::makeVector(300.0, 0.0, -1700.0), TooN::makeVector(0.0, -0.15, 0.0));
        frames.add(TooN::makeVector(-200.0, 150.0, -1900.0), TooN::makeVector(0.08, 0.1, 0.05));
        const TooN::SE3<double> sceneToSurvey = kSurveyToScene.inverse();
        for (std::size_t i = 0; i < scenePoints.size(); ++i) {
            ControlTarget target;
            target.name = std::to_string(i + 1);
            const Vec3 s = sceneToSurvey * scenePoints[i];
            target.position = {s[0], s[1], mirrored ? -s[2] : s[2]};
            list.targets.push_back(target);
        }
    }

    // Every key frame sees every target once, associated.
    void observeAll()
    {
        for (Quince* q : frames.keyFrames)
            for (std::size_t i = 0; i < scenePoints.size(); ++i)
                q->mTargetObservations.push_back(SyntheticKeyFrames::observe(*q, scenePoints[i], int(i)));
    }

    bool fit(bool aprilTags, control_targets::PoseGraphCheck* check, std::vector<ControlTargetMatch>& matches,
             bool leftHanded = false)
    {
        control_targets::FitInputs inputs;
        inputs.keyFrames = frames.keyFrames;
        inputs.list = &list;
        inputs.figures = &figures;
        inputs.transform = &transform;
        inputs.poseGraph = check;
        return control_targets::fitControlTargets(inputs, leftHanded, aprilTags, matches);
    }
};

void expectMaps(const TooN::SE3<double>& T, const ControlTargetList& list, const std::vector<Vec3>& scenePoints,
                double tolerance)
{
    for (std::size_t i = 0; i < scenePoints.size(); ++i) {
        const Vec3 s = TooN::makeVector(list.targets[i].position[0], list.targets[i].position[1],
                                        list.targets[i].position[2]);
        EXPECT_LT(TooN::norm(T * s - scenePoints[i]), tolerance) << "target " << i;
    }
}

TEST(ControlTargetFit, AprilTagFitRecoversTheSurveyTransformAndReportsTheMeasuredRms)
{
    FitScene scene;
    scene.observeAll();
    FakePoseGraph check(kSmallChanges);
    std::vector<ControlTargetMatch> matches;
    ASSERT_TRUE(scene.fit(true, &check, matches));
    EXPECT_EQ(check.runs, 1);
    EXPECT_EQ(scene.figures.errorFlags, 0);
    EXPECT_TRUE(scene.figures.mode);
    expectMaps(scene.transform, scene.list, scene.scenePoints, 0.05);
    // Measured, not a fixed figure.
    EXPECT_LT(scene.figures.RMS, 0.05f);
    EXPECT_GE(scene.figures.RMS, 0.0f);
    EXPECT_EQ(scene.figures.RMS, scene.figures.rawRMS);
    EXPECT_EQ(scene.figures.numMatched, 4);
    EXPECT_EQ(matches.size(), 12u);
    // A later observation of a target overwrites its match fields.
    EXPECT_EQ(scene.list.targets[0].matchedQuince, 2);
    EXPECT_EQ(scene.list.targets[0].matchedObservation, 0);
    EXPECT_FALSE(scene.figures.hasRejectedTransform);
}

TEST(ControlTargetFit, MeasuredRmsFollowsTheObservationNoise)
{
    FitScene scene;
    scene.observeAll();
    // Every observation of target 0 lies 12 mm deeper than the survey says.
    for (Quince* q : scene.frames.keyFrames)
        q->mTargetObservations[0].Z += 12.0f;
    FakePoseGraph check(kSmallChanges);
    std::vector<ControlTargetMatch> matches;
    ASSERT_TRUE(scene.fit(true, &check, matches));
    EXPECT_GT(scene.figures.RMS, 2.0f);
    EXPECT_LT(scene.figures.RMS, 12.0f);
    EXPECT_GT(scene.figures.maxDev, scene.figures.RMS);
}

TEST(ControlTargetFit, TwoPairsFailWithoutTouchingTheTransform)
{
    FitScene scene;
    Quince& q = *scene.frames.keyFrames[0];
    q.mTargetObservations.push_back(SyntheticKeyFrames::observe(q, scene.scenePoints[0], 0));
    q.mTargetObservations.push_back(SyntheticKeyFrames::observe(q, scene.scenePoints[1], 1));
    // Neither an unsurveyed target nor an observation without a 3D point makes a pair.
    scene.list.targets[2].isReal = false;
    q.mTargetObservations.push_back(SyntheticKeyFrames::observe(q, scene.scenePoints[2], 2));
    TargetObservation noPoint = SyntheticKeyFrames::observe(q, scene.scenePoints[3], 3);
    noPoint.Z = 1e6f;
    q.mTargetObservations.push_back(noPoint);

    const TooN::SE3<double> before = scene.transform;
    FakePoseGraph check(kSmallChanges);
    std::vector<ControlTargetMatch> matches{ControlTargetMatch{}};
    EXPECT_FALSE(scene.fit(true, &check, matches));
    EXPECT_EQ(scene.figures.errorFlags, 1);
    EXPECT_EQ(check.runs, 0);
    EXPECT_EQ(matches.size(), 1u);
    EXPECT_EQ(TooN::norm(scene.transform.ln() - before.ln()), 0.0);
}

TEST(ControlTargetFit, DegeneratePairsFailWithBitOne)
{
    FitScene scene;
    // One target seen three times: the pairs span no direction.
    for (Quince* q : scene.frames.keyFrames)
        q->mTargetObservations.push_back(SyntheticKeyFrames::observe(*q, scene.scenePoints[0], 0));
    const TooN::SE3<double> before = scene.transform;
    FakePoseGraph check(kSmallChanges);
    std::vector<ControlTargetMatch> matches;
    EXPECT_FALSE(scene.fit(true, &check, matches));
    EXPECT_EQ(scene.figures.errorFlags & 1, 1);
    EXPECT_EQ(TooN::norm(scene.transform.ln() - before.ln()), 0.0);
}

// A fit needs three distinct targets that do not lie on one line: sightings
// of two targets, or four targets along a line, leave the turn about that
// line open and fail with their reason, before the check and without
// touching the transform; three targets off a line fit.
TEST(ControlTargetFit, TargetsMustBeThreeDistinctOnesOffALine)
{
    struct Case {
        const char* what;
        std::vector<Vec3> scenePoints;
        bool fits;
    };
    const Case cases[] = {
        {"two targets, each seen in every key frame",
         {TooN::makeVector(-400.0, -300.0, 100.0), TooN::makeVector(450.0, -250.0, -50.0)}, false},
        {"four targets on one line",
         {TooN::makeVector(-600.0, 0.0, 0.0), TooN::makeVector(-200.0, 0.0, 0.0), TooN::makeVector(200.0, 0.0, 0.0),
          TooN::makeVector(600.0, 0.0, 0.0)},
         false},
        {"four targets within 5 cm of a line 1.2 m long",
         {TooN::makeVector(-600.0, 20.0, 0.0), TooN::makeVector(-200.0, -30.0, 10.0),
          TooN::makeVector(200.0, 25.0, -20.0), TooN::makeVector(600.0, -15.0, 0.0)},
         false},
        {"three targets off a line",
         {TooN::makeVector(-400.0, -300.0, 100.0), TooN::makeVector(450.0, -250.0, -50.0),
          TooN::makeVector(380.0, 320.0, 150.0)},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ProcessLogCapture log;
        FitScene scene;
        scene.scenePoints = c.scenePoints;
        scene.list.targets.resize(c.scenePoints.size());
        const TooN::SE3<double> sceneToSurvey = kSurveyToScene.inverse();
        for (std::size_t i = 0; i < c.scenePoints.size(); ++i) {
            const Vec3 s = sceneToSurvey * c.scenePoints[i];
            scene.list.targets[i].position = {s[0], s[1], s[2]};
        }
        scene.observeAll();
        const TooN::SE3<double> before = scene.transform;
        FakePoseGraph check(kSmallChanges);
        std::vector<ControlTargetMatch> matches;
        EXPECT_EQ(scene.fit(true, &check, matches), c.fits);
        if (c.fits) {
            EXPECT_EQ(scene.figures.errorFlags, 0);
            expectMaps(scene.transform, scene.list, scene.scenePoints, 0.05);
            continue;
        }
        EXPECT_EQ(scene.figures.errorFlags,
                  TargetFitMetaData::kTooFewMatches | TargetFitMetaData::kTargetsOnOneLine);
        EXPECT_EQ(check.runs, 0);
        EXPECT_EQ(TooN::norm(scene.transform.ln() - before.ln()), 0.0);
        bool said = false;
        for (const std::string& line : log.lines())
            said = said || line.find("lie on one line") != std::string::npos;
        EXPECT_TRUE(said) << "the log does not say why";
    }
}

TEST(ControlTargetFit, MirroredSurveyFitsLeftHanded)
{
    FitScene scene(true);
    scene.observeAll();
    FakePoseGraph check(kSmallChanges);
    std::vector<ControlTargetMatch> matches;
    ASSERT_TRUE(scene.fit(true, &check, matches, true));
    expectMaps(scene.transform, scene.list, scene.scenePoints, 0.05);
    EXPECT_LT(TooN::determinant(scene.transform.get_rotation().get_matrix()), 0.0);
}

TEST(ControlTargetFit, FailedCheckKeepsThePreviousTransformAndHoldsTheRejectedOne)
{
    struct Case {
        const char* what;
        bool withCheck;
        bool aprilTags;
    };
    for (const Case c : {Case{"large rotation change, tags", true, true}, Case{"large rotation change, corners", true, false},
                         Case{"no optimisation available", false, true}}) {
        SCOPED_TRACE(c.what);
        testsupport::ProcessLogCapture log;
        FitScene scene;
        scene.observeAll();
        const TooN::SE3<double> before = scene.transform;
        FakePoseGraph check(kLargeRotation);
        std::vector<ControlTargetMatch> matches;
        EXPECT_FALSE(scene.fit(c.aprilTags, c.withCheck ? &check : nullptr, matches));
        EXPECT_EQ(scene.figures.errorFlags, 2);
        EXPECT_EQ(TooN::norm(scene.transform.ln() - before.ln()), 0.0);
        ASSERT_TRUE(scene.figures.hasRejectedTransform);
        expectMaps(scene.figures.rejectedTransform, scene.list, scene.scenePoints, 0.05);
        // The figures and matches are there to be shown.
        EXPECT_EQ(matches.size(), 12u);
        EXPECT_LT(scene.figures.RMS, 0.05f);
        EXPECT_GE(scene.figures.RMS, 0.0f);
        if (!c.withCheck) {
            bool logged = false;
            for (const std::string& line : log.lines())
                logged = logged || line.find("no pose-graph optimisation") != std::string::npos;
            EXPECT_TRUE(logged);
        }
    }
}

TEST(ControlTargetFit, NoKeyFrameIsAnInternalError)
{
    FitScene scene;
    scene.frames.keyFrames.clear();
    std::vector<ControlTargetMatch> matches;
    EXPECT_THROW(scene.fit(true, nullptr, matches), GSInternalException);
}

// Chess corners: three hand-made associations seed the fit, every match is
// then found anew; target 4 is seen by no corner.
struct ChessScene : FitScene {
    ChessScene()
    {
        scenePoints.push_back(TooN::makeVector(0.0, 0.0, 0.0));
        ControlTarget hidden;
        hidden.name = "5";
        const Vec3 s = kSurveyToScene.inverse() * scenePoints.back();
        hidden.position = {s[0], s[1], s[2]};
        list.targets.push_back(hidden);
        for (Quince* q : frames.keyFrames)
            for (std::size_t i = 0; i < 4; ++i)
                q->mTargetObservations.push_back(
                    SyntheticKeyFrames::observe(*q, scenePoints[i], q == frames.keyFrames[0] && i < 3 ? int(i) : -1));
    }

    // A corner of key frame k at scene point p, not associated.
    int addCorner(int k, const Vec3& p, float weight = 1.0f)
    {
        Quince& q = *frames.keyFrames[std::size_t(k)];
        q.mTargetObservations.push_back(SyntheticKeyFrames::observe(q, p, -1, weight));
        return static_cast<int>(q.mTargetObservations.size()) - 1;
    }
};

TEST(ControlTargetFit, ChessCornerFitMatchesEveryCornerAnew)
{
    ChessScene scene;
    scene.list.targets[1].excludedQuinces.push_back(1);
    FakePoseGraph check(kSmallChanges);
    std::vector<ControlTargetMatch> matches;
    ASSERT_TRUE(scene.fit(false, &check, matches));
    EXPECT_EQ(scene.figures.errorFlags, 0);
    EXPECT_FALSE(scene.figures.mode);
    expectMaps(scene.transform, scene.list, scene.scenePoints, 0.05);
    EXPECT_LT(scene.figures.RMS, 0.05f);
    EXPECT_LT(scene.figures.rawRMS, 0.05f);
    // Each target keeps one match, in the key frame where it was nearest.
    EXPECT_EQ(scene.figures.numMatched, 4);
    EXPECT_EQ(scene.figures.notFound, 1);
    EXPECT_EQ(scene.figures.targets2DMatched, int(matches.size()));
    EXPECT_EQ(scene.figures.targets2DNotMatched, 12 - int(matches.size()));
    for (const ControlTargetMatch& m : matches) {
        EXPECT_FALSE(m.ctIndex == 1 && m.kfIndex == 1) << "an excluded key frame was searched";
        EXPECT_EQ(scene.frames.keyFrames[std::size_t(m.kfIndex)]->mTargetObservations[std::size_t(m.ccIndex)].cornerIndex,
                  m.ctIndex);
    }
}

TEST(ControlTargetFit, CornersFarFromEveryTargetAreNeverMatchedAndLateMatchesStopAt170)
{
    ChessScene scene;
    // 360 mm from target 1, farther from every other.
    const int far = scene.addCorner(0, scene.scenePoints[0] + TooN::makeVector(0.0, 0.0, -360.0));
    // Behind the corner of target 1 in key frame 1: never the nearest, so only
    // a late match can take it; at 160 mm it is taken, at 200 mm it is not.
    const int near = scene.addCorner(1, scene.scenePoints[1] + TooN::makeVector(0.0, 0.0, 160.0), 0.01f);
    const int beyond = scene.addCorner(2, scene.scenePoints[1] + TooN::makeVector(0.0, 0.0, 200.0), 0.01f);
    FakePoseGraph check(kSmallChanges);
    std::vector<ControlTargetMatch> matches;
    // The late match enters the figures with its 160 mm, more than a kept
    // corner may lie off on average, so the fit is refused: what is checked
    // here is the matching it made.
    EXPECT_FALSE(scene.fit(false, &check, matches));
    EXPECT_EQ(scene.figures.errorFlags, TargetFitMetaData::kResidualsAboveBound);
    EXPECT_EQ(scene.frames.keyFrames[0]->mTargetObservations[std::size_t(far)].cornerIndex, -1);
    EXPECT_EQ(scene.frames.keyFrames[1]->mTargetObservations[std::size_t(near)].cornerIndex, 1);
    EXPECT_EQ(scene.frames.keyFrames[2]->mTargetObservations[std::size_t(beyond)].cornerIndex, -1);
    for (const ControlTargetMatch& m : matches)
        EXPECT_FALSE(m.kfIndex == 0 && m.ccIndex == far);
}

// Sightings measured as a depth camera measures tags: each 3D point off by
// up to 3 mm along each axis (a fixed pseudo-random pattern).
void addMeasurementNoise(FitScene& scene)
{
    std::uint32_t state = 12345u;
    const auto offset = [&] {
        state = state * 1664525u + 1013904223u;
        return float((state >> 8) % 6001u) / 1000.0f - 3.0f;
    };
    for (Quince* q : scene.frames.keyFrames)
        for (TargetObservation& o : q->mTargetObservations) {
            o.X += offset();
            o.Y += offset();
            o.Z += offset();
        }
}

// A control file against sightings with measurement noise, the pose-graph
// check passing as it does on a scan of few key frames: the fit is accepted
// only while the surveyed targets agree with their sightings; otherwise it
// is refused with its reason in the log, and the scene's transform stays.
TEST(ControlTargetFit, AFitIsAcceptedOnlyWhileItsResidualsStayWithinTheirBounds)
{
    struct Case {
        const char* what;
        bool aprilTags;
        std::vector<std::pair<int, double>> raised; // target, mm along the survey's z
        int keyFrames;
        std::int32_t flags;
        const char* logged;
    };
    constexpr std::int32_t kResiduals = TargetFitMetaData::kResidualsAboveBound;
    constexpr std::int32_t kOneKeyFrame = TargetFitMetaData::kSingleKeyFrame | TargetFitMetaData::kPoseGraphCheckFailed;
    const Case cases[] = {
        {"tags, the survey as measured", true, {}, 3, 0, nullptr},
        {"tags, one target raised 40 mm", true, {{2, 40.0}}, 3, kResiduals, "from the surveyed targets"},
        {"tags, two targets 300 and 250 mm off", true, {{0, 300.0}, {3, 250.0}}, 3, kResiduals,
         "from the surveyed targets"},
        {"tags, one key frame", true, {}, 1, kOneKeyFrame, "the scan has one key frame"},
        {"chess corners, the survey as measured", false, {}, 3, 0, nullptr},
        {"chess corners, two targets 300 and 250 mm off", false, {{0, 300.0}, {3, 250.0}}, 3, kResiduals,
         "from the surveyed targets"},
        {"chess corners, one key frame", false, {}, 1, kOneKeyFrame, "the scan has one key frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ProcessLogCapture log;
        FitScene tagScene;
        ChessScene chessScene;
        FitScene* scene = c.aprilTags ? &tagScene : &chessScene;
        if (c.aprilTags)
            scene->observeAll();
        addMeasurementNoise(*scene);
        for (const auto& [target, mm] : c.raised)
            scene->list.targets[std::size_t(target)].position[2] += mm;
        scene->frames.keyFrames.resize(std::size_t(c.keyFrames));
        const TooN::SE3<double> before = scene->transform;
        FakePoseGraph check(kSmallChanges);
        std::vector<ControlTargetMatch> matches;
        const bool accepted = scene->fit(c.aprilTags, &check, matches);
        EXPECT_EQ(accepted, c.flags == 0);
        EXPECT_EQ(scene->figures.errorFlags, c.flags);
        EXPECT_EQ(check.runs, c.keyFrames > 1 ? 1 : 0) << "a single key frame has no graph to optimise";
        std::cout << "  " << c.what << ": RMS " << scene->figures.RMS << " mm, largest " << scene->figures.maxDev
                  << " mm" << std::endl;
        if (accepted) {
            EXPECT_LT(scene->figures.RMS, control_targets::residualBounds(c.aprilTags).rms);
            expectMaps(scene->transform, scene->list, scene->scenePoints, 5.0);
            continue;
        }
        EXPECT_EQ(TooN::norm(scene->transform.ln() - before.ln()), 0.0) << "a refused fit was stored";
        EXPECT_TRUE(scene->figures.hasRejectedTransform) << "nothing to show the user";
        EXPECT_TRUE(log.contains(c.logged)) << "the log does not say why";
        EXPECT_FALSE(control_targets::refusalReason(scene->figures).empty());
    }
}

TEST(ControlTargetFit, InlierThresholdFollowsTheLargeDistances)
{
    EXPECT_FLOAT_EQ(control_targets::inlierThresholdSq({}, 12), 122500.0f);
    // A wide spread is held at 350 mm.
    EXPECT_FLOAT_EQ(control_targets::inlierThresholdSq({90000.0f}, 12), 122500.0f);
    // In between: (1.4826 (1 + 5 / (7 x 12 - 6)) x 3 x 20)^2 for a median of 20 mm.
    const double sigma = 1.4826 * (1.0 + 5.0 / 78.0) * 20.0 * 3.0;
    EXPECT_NEAR(control_targets::inlierThresholdSq({100.0f, 400.0f, 900.0f}, 12), sigma * sigma, 0.5);
}

} // namespace
