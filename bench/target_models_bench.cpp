// The targeting screen's models refreshed after a scene-content change on a
// large scan (300 key frames, 50 corners and 10 tags each), beside a plain
// copy of the same records; and the target file's import and export of
// 10,000 lines, beside reading the file's lines with std::getline.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/targets/ControlTargetModels.h"
#include "ui/targets/KeyFrameTargetModels.h"
#include "ui/targets/SceneTrackingAprilTagsModel.h"
#include "ui/targets/TargetFile.h"

namespace {

constexpr int kKeyFrames = 300;
constexpr int kCornersPerKeyFrame = 50;
constexpr int kTagsPerKeyFrame = 10;
constexpr int kFileLines = 10000;

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "target_models_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The scan, made once: key frames of a small camera, each with its corners
// and tags, and one surveyed target per tag id.
boost::shared_ptr<TarnOperator> largeScan()
{
    static boost::shared_ptr<TarnOperator> op = [] {
        auto made = boost::make_shared<TarnOperator>();
        testsupport::buildSyntheticScene(made->sceneModel(), {kKeyFrames, 1, CVD::ImageRef(32, 24), 1});
        for (Quince* q : made->sceneModel().mQuinces) {
            q->mChessCorners.clear();
            for (int c = 0; c < kCornersPerKeyFrame; ++c) {
                ChessCorner corner;
                corner.x = static_cast<float>(c % 16);
                corner.y = static_cast<float>(c / 16);
                corner.cornerIndex = c % kTagsPerKeyFrame;
                q->mChessCorners.push_back(corner);
            }
            for (int id = 0; id < kTagsPerKeyFrame; ++id) {
                AprilTag2DDetection tag;
                tag.tagID = id;
                tag.imageSize = CVD::ImageRef(640, 480);
                tag.targetIndex = id;
                tag.isActive = true;
                q->mAprilTags2D[id] = tag;
            }
        }
        for (int id = 0; id < kTagsPerKeyFrame; ++id) {
            ControlTarget target;
            target.name = std::to_string(id);
            made->controlTargets.targets.push_back(target);
        }
        return made;
    }();
    return op;
}

// Each of the eight models takes the scan as the engine announces it; the
// measured step is the content change that refreshes all of them.
void BM_RefreshEightModelsAfterContentChange(benchmark::State& state)
{
    application();
    qRegisterMetaType<boost::weak_ptr<TarnOperator>>("boost::weak_ptr<TarnOperator>");
    qRegisterMetaType<SceneState>("SceneState");
    const boost::weak_ptr<TarnOperator> scan = largeScan();
    SceneAprilTags2DManager tagManager;
    SceneAprilTags2DModel tagIds;
    SceneChessCornersManager cornerManager;
    SceneControlTargetsModel targets;
    SceneUnSurveyedControlTargetsModel unsurveyed;
    SceneControlTargetDistancesModel distances;
    ControlTargetMatchResultModel matches;
    SceneTrackingAprilTagsModel tracked;
    const std::vector<QObject*> all{&tagManager, &tagIds,    &cornerManager, &targets,
                                    &unsurveyed, &distances, &matches,       &tracked};
    for (QObject* model : all)
        QMetaObject::invokeMethod(model, "onNewSceneLoaded", Qt::DirectConnection,
                                  Q_ARG(boost::weak_ptr<TarnOperator>, scan), Q_ARG(SceneState, SceneState()));
    for (auto _ : state) {
        // The tracked-tag model names its content slot differently.
        for (QObject* model : all)
            QMetaObject::invokeMethod(model, model == &tracked ? "onSceneContentChanged" : "onSceneContentHasChanged",
                                      Qt::DirectConnection);
        benchmark::DoNotOptimize(cornerManager.getQuinceChessCornersModelCount());
    }
    state.counters["keyFrames"] = cornerManager.getQuinceChessCornersModelCount();
    state.counters["corners"] = cornerManager.getQuinceChessCornersModel(0)->rowCount();
    state.counters["tags"] = tagManager.getQuinceAprilTagsModel(0)->rowCount();
}
BENCHMARK(BM_RefreshEightModelsAfterContentChange)->Unit(benchmark::kMillisecond);

// The baseline: copying the same records once.
void BM_PlainCopyOfTheSameRecords(benchmark::State& state)
{
    const boost::shared_ptr<TarnOperator> scan = largeScan();
    for (auto _ : state) {
        std::vector<std::vector<ChessCorner>> corners;
        std::vector<std::map<int, AprilTag2DDetection>> tags;
        for (const Quince* q : scan->sceneModel().mQuinces) {
            corners.push_back(q->mChessCorners);
            tags.push_back(q->mAprilTags2D);
        }
        benchmark::DoNotOptimize(corners.data());
        benchmark::DoNotOptimize(tags.data());
    }
}
BENCHMARK(BM_PlainCopyOfTheSameRecords)->Unit(benchmark::kMillisecond);

ControlTargetList fileTargets()
{
    ControlTargetList list;
    for (int i = 0; i < kFileLines; ++i) {
        ControlTarget t;
        t.name = "CP" + std::to_string(i);
        t.position = {1234567.891 + i, 5000000.123 + i, 15.5 * i};
        t.isReal = i % 3 != 0;
        list.targets.push_back(t);
    }
    return list;
}

// Written once, removed when the program ends.
struct TargetFile {
    TargetFile() { std::ofstream(path, std::ios::binary) << target_file::formatTargets(fileTargets(), 0.001, false); }
    ~TargetFile() { std::remove(path.c_str()); }
    const std::string path = "/tmp/target_models_bench_" + std::to_string(::getpid()) + ".txt";
};

std::string targetFilePath()
{
    static const TargetFile file;
    return file.path;
}

void BM_ImportTargetFile(benchmark::State& state)
{
    const std::string path = targetFilePath();
    for (auto _ : state) {
        std::string error;
        const std::optional<std::string> text = target_file::readImportText(path, error);
        std::vector<ControlTarget> targets;
        std::vector<ControlTargetDistance> distances;
        TarnOperator::parseTargets(*text, targets, distances, nullptr);
        benchmark::DoNotOptimize(targets.data());
    }
}
BENCHMARK(BM_ImportTargetFile)->Unit(benchmark::kMillisecond);

void BM_ExportTargetFile(benchmark::State& state)
{
    const ControlTargetList list = fileTargets();
    const std::string path = targetFilePath() + ".out";
    for (auto _ : state)
        benchmark::DoNotOptimize(target_file::writeTextFile(path, target_file::formatTargets(list, 0.001, false)));
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportTargetFile)->Unit(benchmark::kMillisecond);

// The baseline: the file's lines read with std::getline.
void BM_GetlineOverTheSameFile(benchmark::State& state)
{
    const std::string path = targetFilePath();
    for (auto _ : state) {
        std::ifstream in(path);
        std::string line;
        std::size_t lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_GetlineOverTheSameFile)->Unit(benchmark::kMillisecond);

} // namespace
