// The scene's GNSS fix model reset over a long trajectory, as the map reads it
// afterwards: the row count, then each fix's position, colour and stacking.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>

#include <boost/make_shared.hpp>

#include "core/GuardedValue.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/geo/editor/SceneGnssDataModel.h"

namespace {

constexpr int kFixes = 100000;

boost::shared_ptr<TarnOperator> sceneWithFixes(int count)
{
    auto op = boost::make_shared<TarnOperator>();
    GuardedValue<SceneGnssDataSet>::WriteAccess set(op->sceneModel().mShared.gnssFixes);
    set->fixes.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        GnssData& fix = set->fixes[static_cast<std::size_t>(i)];
        fix.latitude = 48.0 + 1e-6 * i;
        fix.longitude = 11.0 + 1e-6 * i;
        fix.quality = 1 + i % 5;
    }
    return op;
}

void BM_GnssModelResetAndRead(benchmark::State& state)
{
    int argc = 0;
    static QCoreApplication* app = new QCoreApplication(argc, nullptr);
    (void)app;
    const boost::shared_ptr<TarnOperator> op = sceneWithFixes(kFixes);
    SceneGnssDataModel::setSceneLookup([op](QObject*) { return op; });
    QObject sceneView;
    SceneGnssDataModel model;
    model.setSceneVI(&sceneView);
    const int roles[] = {SceneGnssDataModel::LatitudeRole, SceneGnssDataModel::LongitudeRole,
                         SceneGnssDataModel::QualityColorRole, SceneGnssDataModel::QualityZOrderRole};
    for (auto _ : state) {
        model.signalModelUpdateFromGUIThread(true);
        const int rows = model.rowCount();
        double sum = 0;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model.index(r, 0);
            for (int role : roles)
                sum += model.data(index, role).toDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFixes);
    SceneGnssDataModel::setSceneLookup(nullptr);
}
BENCHMARK(BM_GnssModelResetAndRead)->Unit(benchmark::kMillisecond);

// The reset alone: what the model itself does before a view reads it.
void BM_GnssModelReset(benchmark::State& state)
{
    const boost::shared_ptr<TarnOperator> op = sceneWithFixes(kFixes);
    SceneGnssDataModel::setSceneLookup([op](QObject*) { return op; });
    QObject sceneView;
    SceneGnssDataModel model;
    model.setSceneVI(&sceneView);
    for (auto _ : state) {
        model.signalModelUpdateFromGUIThread(true);
        benchmark::DoNotOptimize(model.rowCount());
    }
    SceneGnssDataModel::setSceneLookup(nullptr);
}
BENCHMARK(BM_GnssModelReset)->Unit(benchmark::kMillisecond);

} // namespace
