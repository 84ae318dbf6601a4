// A full refresh of the key-frame views' lists over 300 key frames at
// 640 x 480: 1,000 annotations projected with the occlusion test, and 200
// measurement segments clipped; beside a bare loop projecting the same
// points into the same key frames without occlusion tests or lists.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <boost/make_shared.hpp>

#include <cmath>
#include <memory>

#include "core/GuardedValue.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "scene/measure/SceneMeasurementSet.h"
#include "ui/targets/HvQuincePointsManager.h"
#include "ui/targets/tests/FlatKeyFrames.h"

namespace {

// Times a full refresh of the annotation and measurement-line lists that HvQuincePointsManager
// keeps per key frame, beside a bare loop that projects the same points. The scene is built once,
// on first use, and shared by the three benchmarks, while the two list benchmarks each load it
// into a manager of their own. That setup runs ahead of the timed loops, so just the refresh
// itself is measured. The counters read the middle key frame's list after the loop, so that an
// empty result would show in the output.
constexpr int kKeyFrames = 300;
constexpr int kAnnotations = 1000;
constexpr int kSegments = 200;

QCoreApplication& benchApplication()
{
    // QCoreApplication refers to argc and argv for as long as it lives, so both are static like
    // the application itself.
    static int argc = 1;
    static char name[] = "quince_lists_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Key frames turning through 60 degrees at the origin, their surface 2 m
// away; the annotations and segments on a 1.5 m arc ahead of them, so each
// key frame sees a good share.
TooN::Vector<3, float> onTheArc(int i, int count, float height)
{
    // The angle runs from -0.5 to just under 0.5 rad. With count 1000, index 500 gives angle 0 and
    // the point (0, height, 1500).
    const float angle = -0.5f + static_cast<float>(i) / static_cast<float>(count);
    return TooN::makeVector(1500.0f * std::sin(angle), height, 1500.0f * std::cos(angle));
}

boost::shared_ptr<TarnOperator> arcScene()
{
    static boost::shared_ptr<TarnOperator> engine = [] {
        auto made = boost::make_shared<TarnOperator>();
        Scene& scene = made->sceneModel();
        for (int k = 0; k < kKeyFrames; ++k) {
            const double yaw = -0.5 + static_cast<double>(k) / kKeyFrames;
            // mPose takes world points into the camera, as the bare loop applies it, hence the
            // negated yaw. The list holds raw pointers, so release() gives up the unique ownership
            // here.
            scene.mQuinces.push_back(quince_test::makeFlatKeyFrame(quince_test::yawPose(-yaw), 2000).release());
        }
        {
            // The block ends this write access before the one to the measurements is taken.
            GuardedValue<SceneAnnotationSet>::WriteAccess set(scene.mShared.annotations);
            for (int i = 0; i < kAnnotations; ++i)
                set->annotations.push_back(std::make_shared<SceneAnnotation>(onTheArc(i, kAnnotations, 0.0f)));
        }
        GuardedValue<SceneMeasurementSet>::WriteAccess set(scene.mShared.measurements);
        for (int i = 0; i < kSegments; ++i) {
            auto m = std::make_shared<SceneMeasurementPointToPoint>();
            // Both ends share one arc position, so each segment stands upright and is 400 mm long.
            const TooN::Vector<3, float> a = onTheArc(i, kSegments, -200.0f);
            const TooN::Vector<3, float> b = onTheArc(i, kSegments, 200.0f);
            m->start = {a[0], a[1], a[2]};
            m->end = {b[0], b[1], b[2]};
            m->numPoints = 2;
            set->measurements.push_back(m);
        }
        return made;
    }();
    return engine;
}

std::unique_ptr<HvQuincePointsManager> managerOverTheArc()
{
    benchApplication();
    auto manager = std::make_unique<HvQuincePointsManager>();
    SceneState state;
    // The count has to agree with the number of key frames that arcScene() put into the scene.
    state.numQuinces = kKeyFrames;
    manager->onNewSceneLoaded(arcScene(), state);
    return manager;
}

void BM_UpdateAnnotationPoints(benchmark::State& state)
{
    const auto manager = managerOverTheArc();
    for (auto _ : state)
        manager->updateAnnotationPoints(0, kAnnotations - 1);
    state.counters["entries"] = static_cast<double>(manager->getAnnotationsModel(kKeyFrames / 2)->rowCount());
}
BENCHMARK(BM_UpdateAnnotationPoints)->Unit(benchmark::kMillisecond);

void BM_UpdateMeasurementLines(benchmark::State& state)
{
    const auto manager = managerOverTheArc();
    for (auto _ : state)
        manager->updateMeasurementLines(0, kSegments - 1);
    state.counters["lines"] = static_cast<double>(manager->getMeasurementLinesModel(kKeyFrames / 2)->rowCount());
}
BENCHMARK(BM_UpdateMeasurementLines)->Unit(benchmark::kMillisecond);

// The same points through the same poses and cameras, nothing else.
void BM_BareProjectionLoop(benchmark::State& state)
{
    const auto engine = arcScene();
    const std::vector<Quince*>& keyFrames = engine->sceneModel().mQuinces;
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < kAnnotations; ++i) {
            const TooN::Vector<3, float> p = onTheArc(i, kAnnotations, 0.0f);
            const TooN::Vector<3, double> point = TooN::makeVector<double>(p[0], p[1], p[2]);
            for (const Quince* keyFrame : keyFrames) {
                const TooN::Vector<3, double> c = keyFrame->mPose * point;
                // A point on or behind the camera plane has no projection, and c[2] of zero would
                // break the division below.
                if (c[2] <= 0.0)
                    continue;
                // One coordinate of each projection goes into the sum, which is enough to keep the
                // compiler from dropping the loop.
                sum += keyFrame->cameraForLevel(0)->projectDouble(TooN::makeVector(c[0] / c[2], c[1] / c[2]))[0];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareProjectionLoop)->Unit(benchmark::kMillisecond);

} // namespace
