// A vantage point of the scene view over a scan of 200 key frames: the box of
// every key frame's coarse points in the view's frame, the camera that frames
// it, and the flight there (started and landed). Target: under 20 ms.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <memory>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

QGuiApplication& benchApplication()
{
    static int argc = 1;
    static char name[] = "special_view_bench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(argc, argv);
    return application;
}

// 200 key frames of the synthetic room, as read from a scan file (working
// depth only; the coarse level is taken from it).
boost::shared_ptr<TarnOperator> scanOf200KeyFrames()
{
    auto engine = boost::make_shared<TarnOperator>();
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = 200;
    options.frameStep = 1;
    options.cameraSize = CVD::ImageRef(640, 480);
    testsupport::buildSyntheticScene(engine->sceneModel(), options);
    return engine;
}

void BM_SpecialViewOver200KeyFrames(benchmark::State& state)
{
    benchApplication();
    const boost::shared_ptr<TarnOperator> engine = scanOf200KeyFrames();
    HvSceneViewItem item;
    std::int64_t now = 0;
    // Each flight lands on its second step: the clock moves past its end.
    item.setFlightClock([&now] { return now += 2000; });
    item.onFileLoaded(engine, SceneState{});
    item.setSize(QSizeF(1280, 720));
    TooN::Matrix<3> k = TooN::Identity;
    k[0][0] = k[1][1] = 1108.5;
    k[0][2] = 640;
    k[1][2] = 360;
    item.viewCameraChanged(QSize(1280, 720), k, 60.0);
    QCoreApplication::processEvents();
    int view = 18;
    for (auto _ : state) {
        item.flyToSpecialView(view);
        item.flyStep();
        view = view == 18 ? 22 : 18;  // top orthographic, side perspective
    }
    state.counters["key frames"] = double(engine->sceneModel().numQuinces());
}
BENCHMARK(BM_SpecialViewOver200KeyFrames)->Unit(benchmark::kMillisecond);

} // namespace
