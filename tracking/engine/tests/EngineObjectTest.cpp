/*
 * Checks a TarnOperator outside its frame step: its state when new, the levels it derives from the
 * scene size, the stair case verdict, the modified callback and the warning level. Two tests cover
 * SceneBusyState by itself, including a hold that passes between threads. Where the fake scene is
 * enough, EngineUnderTest supplies it; the stair case verdict and the default engine need a real
 * Scene, reached through engine::sceneOf. Several tests build up state step by step, so their
 * checks depend on the order of the lines.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/GSException.h"
#include "core/globals/ProgramVersion.h"
#include "scene/Scene.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/tests/EngineFakes.h"

using namespace enginetest;

namespace {

TEST(EngineObject, NewEngineStartsIdleAndStampsTheVersion)
{
    // Has to come before the engine is built, since the constructor stamps the scene. Version
    // 2.3.4 becomes 1020304: 1000000 + 2 * 10000 + 3 * 100 + 4.
    setAppVersionNumber(versionNumberOf(2, 3, 4));
    // Started before the engine so that it catches the line the constructor logs.
    testsupport::ProcessLogCapture capture;
    EngineUnderTest t;
    EXPECT_TRUE(capture.contains("TarnOperator Ctor."));
    TarnOperator& e = *t.engine;
    EXPECT_EQ(t.scene->version, 1020304);
    EXPECT_EQ(e.modeWord.mode, 0);
    EXPECT_EQ(e.modeWord.request, 0);
    EXPECT_FLOAT_EQ(e.trackingQuality, 0.5f);
    EXPECT_TRUE(e.frameSettings.do6DofPosePrediction);
    EXPECT_EQ(e.targetFitMetaData()->RMS, -1.0f);
    // With no key frames the end is index 0, so the first one added below already lies after the
    // mark.
    EXPECT_EQ(e.setMarkToEnd(), 0);
    EXPECT_FALSE(e.hasQuincesAfterMark());
    t.scene->add();
    EXPECT_TRUE(e.hasQuincesAfterMark());
    EXPECT_EQ(e.indexOfQuince(&t.scene->quinceAt(0)), 0);
    EXPECT_EQ(e.indexOfQuince(nullptr), -1);
    EXPECT_FLOAT_EQ(e.meanQuinceCloseness(), 0.0f);
}

TEST(EngineObject, LevelsFollowTheSceneSize)
{
    EngineUnderTest t;
    struct Case {
        int count, level150, level40;
    };
    // The counts must rise from case to case, because the loop can add key frames but not remove
    // them. The pairs sit on the steps: one level goes from 0 to 1 between 6 and 7 and to 2 at 40,
    // the other goes from 0 to 1 between 39 and 40 and is 2 at 150.
    for (const Case c : {Case{6, 0, 0}, Case{7, 0, 1}, Case{39, 0, 1}, Case{40, 1, 2}, Case{150, 2, 2}}) {
        while (t.scene->quinceCount() < c.count)
            t.scene->add();
        EXPECT_EQ(t.engine->quinceCountLevel150(), c.level150) << c.count;
        EXPECT_EQ(t.engine->quinceCountLevel40(), c.level40) << c.count;
    }
    // Values on both sides of two steps: 18 is still level 1 and 19 is level 2, 55 is still level
    // 2 and 56 is level 3.
    EXPECT_EQ(TarnOperator::levelForValue(18), 1);
    EXPECT_EQ(TarnOperator::levelForValue(19), 2);
    EXPECT_EQ(TarnOperator::levelForValue(55), 2);
    EXPECT_EQ(TarnOperator::levelForValue(56), 3);
}

TEST(EngineObject, VisionGyroIsClearedOnlyWhenSwitchedOff)
{
    EngineUnderTest t;
    t.engine->setVisionGyroEnabled(true);
    EXPECT_TRUE(t.parts->calls.empty());
    t.engine->setVisionGyroEnabled(false);
    EXPECT_EQ(t.parts->calls, std::vector<std::string>{"clearVisionGyro"});
    EXPECT_FALSE(t.engine->visionGyroEnabled);
}

TEST(EngineObject, UnbuiltSlotsRefuseWithAnInternalError)
{
    EngineUnderTest t;
    TarnOperator& e = *t.engine;
    EXPECT_THROW(e.analyzePrincipalPlanes(), GSInternalException);
}

// Without the scene model there is nowhere to keep a landing target or a
// minimum range: the setters refuse and the verdict is that of no target.
TEST(EngineStairCase, StandInSceneRefusesTheSettings)
{
    EngineUnderTest t;
    TarnOperator& e = *t.engine;
    EXPECT_FALSE(e.setStairCaseTargetLandings(3));
    EXPECT_FALSE(e.setStairCaseMinRange(600));
    const StairCaseSnapshot s = e.stairCaseSnapshot();
    EXPECT_EQ(s.targetLandings, 0);
    // -1 stands for no minimum range, which keeps it apart from a real distance.
    EXPECT_EQ(s.minRangeMm, -1);
    EXPECT_TRUE(s.clusterPlaneCounts.empty());
    EXPECT_EQ(e.stairCaseStatus(), 0);
}

// The verdict reads the scene's flag, the relocaliser's count, the key
// frames' closeness, the landing target and the plane clusters.
TEST(EngineStairCase, StatusFollowsTheEngineState)
{
    auto parts = std::make_unique<FakeParts>();
    // Taken before the move, so that the relocaliser's count can be changed while the engine owns
    // the parts.
    FakeParts& p = *parts;
    // The fake's preset of 2 successes is set to 0 here, so that the count plays no part in the
    // verdicts until it is raised below.
    p.successes = 0;
    TarnOperator e(engine::makeSceneModelForEngine(), std::move(parts));
    Scene& scene = *engine::sceneOf(e.scene());

    ASSERT_TRUE(e.setStairCaseTargetLandings(0));
    EXPECT_EQ(e.stairCaseStatus(), 0) << "a target of 0: an ordinary scan";
    ASSERT_TRUE(e.setStairCaseTargetLandings(2));
    EXPECT_EQ(scene.mTargetLandings, 2) << "kept by the scene, which saves it";
    EXPECT_EQ(e.stairCaseStatus(), 2) << "no clusters: landings missing";

    // A negative range is accepted, yet stored as -1 whatever its size.
    ASSERT_TRUE(e.setStairCaseMinRange(-7));
    EXPECT_EQ(e.stairCaseMinRange(), -1);
    ASSERT_TRUE(e.setStairCaseMinRange(600));
    EXPECT_EQ(e.stairCaseMinRange(), 600);

    // Facing along gravity: landings. Two sightings 200 mm apart in height
    // are two landings, kept behind the cluster's representative.
    const TooN::Vector<3, float> gravity = TooN::makeVector(0.0f, 1.0f, 0.0f);
    // Both planes face the same way and fall into one cluster. Its count is 3: the representative
    // plus the two landings at 1500 and 1300.
    for (float height : {1500.0f, 1300.0f})
        scene.addPlaneObservation(CameraPlane{gravity, height}, TooN::SIM3<double>(), gravity);
    EXPECT_EQ(e.stairCaseClusterPlaneCounts(), std::vector<int>{3});
    EXPECT_EQ(e.stairCaseStatus(), 1) << "landings complete, walls missing";
    EXPECT_EQ(e.trackingState(), 1);

    for (int i = 0; i < 2; ++i)
        scene.mQuinces.push_back(new Quince(TooN::SIM3<double>()));
    // The second key frame keeps a closeness of 0, so the mean is 0.31 / 2 = 0.155.
    scene.mQuinces[0]->mCloseness = 0.31f;
    EXPECT_FLOAT_EQ(e.meanQuinceCloseness(), 0.155f);
    EXPECT_EQ(e.stairCaseStatus(), 5) << "too close on average";
    // From here each step adds state without taking any away. The verdict still changes, which
    // shows the precedence: processed (6) before relocaliser successes (4), before closeness (5),
    // before the state of the clusters.
    p.successes = 5;
    EXPECT_EQ(e.stairCaseStatus(), 4);
    scene.mIsProcessed = 1;
    EXPECT_EQ(e.stairCaseStatus(), 6);
}

TEST(EngineObject, DefaultEngineHoldsANewScene)
{
    // Takes out any installed maker, so that the default constructor falls back to a real Scene.
    // With a maker left in place sceneOf might find none.
    engine::installEngineSceneMaker(nullptr);
    setAppVersionNumber(versionNumberOf(1, 2, 3));
    TarnOperator e;
    ASSERT_NE(engine::sceneOf(e.scene()), nullptr);
    EXPECT_EQ(engine::sceneOf(e.scene())->mName, "Scene");
    EXPECT_EQ(e.scene().programVersion(), 1010203);
    EXPECT_EQ(e.numQuinces(), 0);
    EXPECT_FALSE(e.hasAppendix());
    // The scene's shared lists take the engine's photos and fixes.
    e.scene().editGnssFixes([](std::vector<GnssData>& fixes) { fixes.emplace_back(); });
    GuardedValue<SceneGnssDataSet>::ReadAccess fixes(engine::sceneOf(e.scene())->mShared.gnssFixes);
    EXPECT_EQ(fixes.value().fixes.size(), 1u);
}

TEST(EngineObject, ModifiedCallbackSeesEveryWrite)
{
    std::vector<bool> seen;  // outlives the engine, whose destructor reports the reset
    EngineUnderTest t;
    t.engine->setModifiedCallback([&](bool v) { seen.push_back(v); });
    t.engine->setSceneModified(true);
    // Writing the same value again is reported again: there is no filter for changes here, unlike
    // SceneBusyState::setBusyFlag.
    t.engine->setSceneModified(true);
    t.engine->setSceneModified(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(t.engine->isSceneModified());

    // A view that goes removes only its own listener, not a newer view's.
    int older = 0, newer = 0;
    // The address serves as the listener's identity. Installing the second listener replaces the
    // first, so clearing with the older address finds no match and the newer one still gets the
    // next write.
    t.engine->setModifiedCallback([&](bool) { ++older; }, &older);
    t.engine->setModifiedCallback([&](bool) { ++newer; }, &newer);
    t.engine->clearModifiedCallback(&older);
    t.engine->setSceneModified(true);
    // Also needed for the end of the test: the two counters are declared after the engine and die
    // before it, while its destructor still reports a reset to the listener.
    t.engine->clearModifiedCallback(&newer);
    t.engine->setSceneModified(true);
    EXPECT_EQ(older, 0);
    EXPECT_EQ(newer, 1);
}

TEST(SceneBusy, SetOnOneThreadClearedOnAnother)
{
    SceneBusyState busy;
    std::vector<bool> changes;
    // The callback runs on whichever thread changes the state, so the list needs a lock of its
    // own.
    std::mutex changesMutex;
    busy.setCallback([&](bool v) {
        std::lock_guard<std::mutex> hold(changesMutex);
        changes.push_back(v);
    });
    // The setter thread has ended before the checks, yet the hold remains: it belongs to the state
    // and not to a thread. A plain std::mutex could not be given back by another thread.
    std::thread setter([&] { busy.setBusy(true, false); });
    setter.join();
    EXPECT_TRUE(busy.isBusy());
    EXPECT_TRUE(busy.isHeld());

    // A second holder waits until the first hold is given back elsewhere.
    std::atomic<bool> secondHolds{false};
    std::thread waiter([&] {
        busy.setBusy(true, true);
        secondHolds = true;
    });
    // The pause gives the waiter time to get through if the hold failed to stop it. A waiter that
    // starts late leaves the flag false too, so slow machines cause no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(secondHolds.load());
    // Has to come before waiter.join(), which would otherwise wait forever for the hold.
    std::thread clearer([&] { busy.setBusy(false, false); });
    clearer.join();
    waiter.join();
    EXPECT_TRUE(secondHolds.load());
    // Gives back the waiter's hold. The second argument keeps this change quiet, as it did in the
    // waiter, so the list ends with the two loud changes.
    busy.setBusy(false, true);
    EXPECT_FALSE(busy.isHeld());
    std::lock_guard<std::mutex> hold(changesMutex);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// The render thread's hold: taken only when free, and neither it nor the
// user interface's flag touches the other.
TEST(SceneBusy, TryHoldAndFlagStayApart)
{
    SceneBusyState busy;
    int calls = 0;
    busy.setCallback([&](bool) { ++calls; });
    busy.acquire(); // an engine operation
    // Refused at once even on the thread that has the hold: a try does not wait, and the hold is
    // not recursive.
    EXPECT_FALSE(busy.tryAcquire());
    busy.release();
    ASSERT_TRUE(busy.tryAcquire());
    EXPECT_FALSE(busy.tryAcquire()) << "a second try while held";
    EXPECT_FALSE(busy.isBusy());
    busy.release();

    busy.setBusyFlag(true, false);
    EXPECT_TRUE(busy.isBusy());
    EXPECT_FALSE(busy.isHeld()) << "the flag never takes the hold";
    busy.setBusyFlag(true, false);
    busy.setBusyFlag(false, true);
    EXPECT_EQ(calls, 1) << "once for the change, not for the repeat nor the quiet clear";
    EXPECT_TRUE(busy.tryAcquire());
    busy.release();
}

} // namespace

namespace {

// The overlay's warning vignette reads the tracking step's own smoothed
// image motion and quality: nothing unless tracking, then the motion (halved,
// at most 1) times the quality, within [0, 1].
TEST(EngineObject, WarningLevelFollowsTheTrackingStepsSmoothedValues)
{
    EngineUnderTest t;
    TarnOperator& e = *t.engine;
    EXPECT_TRUE(e.qualityDisplay) << "the quality layer is on for a new engine";
    e.pixelMovementSmoothed = 1.0f;
    e.trackingQuality = 0.8f;
    // While tracking, the same two values would give 0.4, so the 0 comes from the mode.
    EXPECT_EQ(e.warningLevel(), 0.0f) << "idle";
    struct Case {
        float movement, quality, level;
    };
    e.setModeAndClearRequest(TrackingMode::Tracking);
    // The motion is capped before it is multiplied: 5.0 / 2 becomes 1, times 0.8 gives 0.8,
    // whereas a cap at the end alone would give 1. The third case needs the final cap (1 * 3.0),
    // and the last two show negative products raised to 0.
    for (const Case& c : {Case{1.0f, 0.8f, 0.4f}, Case{5.0f, 0.8f, 0.8f} /* motion part saturates */,
                          Case{5.0f, 3.0f, 1.0f}, Case{1.0f, -1.0f, 0.0f}, Case{-1.0f, 0.8f, 0.0f}}) {
        e.pixelMovementSmoothed = c.movement;
        e.trackingQuality = c.quality;
        EXPECT_FLOAT_EQ(e.warningLevel(), c.level) << c.movement << " " << c.quality;
    }
    // The last case left a negative motion, which gives 0 in any mode. Without these values the
    // loop below would prove nothing.
    e.pixelMovementSmoothed = 1.0f;
    e.trackingQuality = 0.8f;
    for (TrackingMode m : {TrackingMode::Relocalizing, TrackingMode::Resuming, TrackingMode::RawRecording}) {
        e.setModeAndClearRequest(m);
        EXPECT_EQ(e.warningLevel(), 0.0f) << static_cast<int>(m);
    }
}

} // namespace
