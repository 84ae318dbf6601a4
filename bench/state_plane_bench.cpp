#include <benchmark/benchmark.h>

#include <geos_c.h>
#include <proj.h>

#include "geo/StatePlaneConverter.h"

// The state-plane lookups of one conversion, each beside the library call it
// is made of: the zone search over all zones beside one point-in-polygon test,
// and a whole conversion (transformation made, used and dropped) beside one
// projection on a transformation that is kept. Targets: a zone search under
// 0.2 ms a point, a conversion under 10 ms, on one core.
namespace {

// Points spread over the zones and outside them (the sea, Europe).
constexpr double kPoints[][2] = {
    {-155.5, 19.5}, {-77.03, 38.9}, {-76.61, 39.29}, {-122.42, 37.77}, {2.35, 48.85},
    {-79.95, 40.45}, {-95.37, 29.76}, {-149.9, 61.2}, {-30.0, 0.0},    {-104.99, 39.74},
};
constexpr int kPointCount = sizeof(kPoints) / sizeof(kPoints[0]);

void BM_FindZoneEpsg(benchmark::State& state)
{
    StatePlaneConverter& converter = StatePlaneConverter::instance();
    if (!converter.loadZones()) {
        state.SkipWithError("no zones");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter.findZoneEpsg(kPoints[i][0], kPoints[i][1]));
        i = (i + 1) % kPointCount;
    }
}
BENCHMARK(BM_FindZoneEpsg);

// One GEOSContains of a point against a square of 1000 vertices.
void BM_GeosContainsOnce(benchmark::State& state)
{
    GEOSContextHandle_t handle = GEOS_init_r();
    constexpr unsigned kVertices = 1000;
    GEOSCoordSequence* ring = GEOSCoordSeq_create_r(handle, kVertices + 1, 2);
    for (unsigned k = 0; k <= kVertices; ++k) {
        const double t = 4.0 * (k % kVertices) / kVertices;
        const double x = t < 1 ? t : t < 2 ? 1 : t < 3 ? 3 - t : 0;
        const double y = t < 1 ? 0 : t < 2 ? t - 1 : t < 3 ? 1 : 4 - t;
        GEOSCoordSeq_setXY_r(handle, ring, k, x, y);
    }
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(handle, GEOSGeom_createLinearRing_r(handle, ring), nullptr, 0);
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(handle, 0.5, 0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(GEOSContains_r(handle, polygon, point));
    GEOSGeom_destroy_r(handle, point);
    GEOSGeom_destroy_r(handle, polygon);
    GEOS_finish_r(handle);
}
BENCHMARK(BM_GeosContainsOnce);

void BM_ConvertToStatePlane(benchmark::State& state)
{
    StatePlaneConverter& converter = StatePlaneConverter::instance();
    double easting = 0.0;
    double northing = 0.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.toStatePlane("26961", -155.5, 19.5, true, easting, northing));
}
BENCHMARK(BM_ConvertToStatePlane)->Unit(benchmark::kMillisecond);

void BM_ProjTransOnAKeptTransformation(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* created = proj_create_crs_to_crs(context, "EPSG:4269", "EPSG:26961", nullptr);
    PJ* transformation = proj_normalize_for_visualization(context, created);
    proj_destroy(created);
    for (auto _ : state)
        benchmark::DoNotOptimize(proj_trans(transformation, PJ_FWD, proj_coord(-155.5, 19.5, 0, 0)));
    proj_destroy(transformation);
    proj_context_destroy(context);
}
BENCHMARK(BM_ProjTransOnAKeptTransformation);

} // namespace
