// The measurement export of a large scan: 10,000 measurements, as JSON and as
// CSV text, and written through the safe file replacement.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "scene/measure/MeasurementExport.h"

namespace {

// Every call gives the same list. The first point moves with i, the second lies 812.5 further
// along x at a fixed y and z: i = 4 gives (1, -6, 1004) and (813.5, 7, 1234.5678).
std::vector<std::shared_ptr<SceneMeasurementPointToPoint>> manyMeasurements()
{
    std::vector<std::shared_ptr<SceneMeasurementPointToPoint>> measurements;
    for (int i = 0; i < 10000; ++i) {
        auto m = std::make_shared<SceneMeasurementPointToPoint>();
        m->addPoint({0.25f * i, -1.5f * i, 1000.0f + i});
        m->addPoint({0.25f * i + 812.5f, 7.0f, 1234.5678f});
        // Every third caption, 3,334 in all, contains a comma, which is also the CSV field
        // separator; the others are empty.
        m->caption = i % 3 == 0 ? "Door, left" : "";
        measurements.push_back(std::move(m));
    }
    return measurements;
}

const TooN::SE3<double> kActive(TooN::SO3<double>(TooN::makeVector(0.1, 0.2, 0.3)), TooN::makeVector(10.0, 20.0, 30.0));

// The list is made before the timed loop, but the records are rebuilt in each iteration, so the
// figure covers buildRecords and the text together.
void BM_MeasurementJsonText(benchmark::State& state)
{
    const auto measurements = manyMeasurements();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            measurement_export::jsonText(measurement_export::buildRecords(measurements, kActive, 1000.0, "metres")));
}
BENCHMARK(BM_MeasurementJsonText)->Unit(benchmark::kMillisecond);

void BM_MeasurementCsvText(benchmark::State& state)
{
    const auto measurements = manyMeasurements();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            measurement_export::csvText(measurement_export::buildRecords(measurements, kActive, 1000.0, "metres")));
}
BENCHMARK(BM_MeasurementCsvText)->Unit(benchmark::kMillisecond);

// The benchmark argument picks the file ending, 0 for .json and 1 for .csv. The process id keeps
// runs going on at once from sharing a path, and iterations after the first find the previous
// one's file in place.
void BM_MeasurementExportFile(benchmark::State& state)
{
    const auto measurements = manyMeasurements();
    const std::string path = "/tmp/measurement_export_bench_" + std::to_string(::getpid()) +
                             (state.range(0) == 0 ? ".json" : ".csv");
    for (auto _ : state)
        if (!measurement_export::exportToFile(measurements, kActive, path, 1000.0, "metres"))
            state.SkipWithError("the export failed");
    std::remove(path.c_str());
}
BENCHMARK(BM_MeasurementExportFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
