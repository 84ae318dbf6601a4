// One pick's search for measurement targets in a large scan: 1,000
// annotations (points, photos, planes, cylinders), 200 control targets and a
// key frame's chess corners and AprilTags; beside it a plain nearest-point
// loop over the same points, the yardstick of the search's overhead.

#include <benchmark/benchmark.h>

#include <array>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "scene/measure/MeasurementTargets.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

namespace targets = measurement_targets;

// Holds the search's input twice: sorted by kind for the target search, and flattened into
// allPoints for the plain loop. Whatever is added to one of the kinds must also go into allPoints,
// or the two benchmarks no longer handle equal numbers; now that is 1000 + 200 + 100 + 20 = 1320
// points.
struct Fixture {
    SceneAnnotationSet annotations;
    std::vector<std::array<double, 3>> controlTargets;
    std::vector<targets::PixelPoint> corners;
    std::vector<std::pair<int, targets::PixelPoint>> tags;
    std::vector<TooN::Vector<3, double>> allPoints;

    Fixture()
    {
        // The fixed seed repeats the same scene on every run. All the loops below draw from this
        // one generator, so an extra draw in one of them shifts every position made after it.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> metres(-5000.0, 5000.0);
        std::uniform_real_distribution<float> pixels(0.0f, 640.0f);
        for (int i = 0; i < 1000; ++i) {
            const TooN::Vector<3, double> at = TooN::makeVector(metres(random), metres(random), metres(random));
            allPoints.push_back(at);
            // Of each twenty annotations the first is a plane, the second a cylinder and the rest
            // are plain points: 40 is a plane, 41 a cylinder, 42 to 59 points. That makes 50, 50
            // and 900.
            if (i % 20 == 0) {
                DetectedPlane plane;
                plane.valid = true;
                plane.point = at;
                plane.normal = TooN::makeVector(0.0, 0.0, 1.0);
                annotations.annotations.push_back(std::make_shared<ScenePrimitivePlane>(i, plane, at));
            } else if (i % 20 == 1) {
                DetectedCylinder cylinder;
                cylinder.valid = true;
                cylinder.axisPoint = at;
                cylinder.axisDirection = TooN::makeVector(0.0, 0.0, 1.0);
                cylinder.radius = 100.0;
                annotations.annotations.push_back(std::make_shared<ScenePrimitiveCylinder>(i, cylinder, at));
            } else {
                annotations.annotations.push_back(std::make_shared<SceneAnnotation>(at));
            }
        }
        for (int i = 0; i < 200; ++i) {
            controlTargets.push_back({metres(random), metres(random), metres(random)});
            allPoints.push_back(TooN::makeVector(controlTargets.back()[0], controlTargets.back()[1],
                                                 controlTargets.back()[2]));
        }
        for (int i = 0; i < 100; ++i) {
            corners.push_back({pixels(random), pixels(random)});
            // Pixel positions go in with z = 0 only to keep the count equal; their distance to
            // kPick mixes units and means nothing.
            allPoints.push_back(TooN::makeVector<double>(corners.back()[0], corners.back()[1], 0.0));
        }
        for (int i = 0; i < 20; ++i) {
            tags.push_back({i, {pixels(random), pixels(random)}});
            allPoints.push_back(TooN::makeVector<double>(tags.back().second[0], tags.back().second[1], 0.0));
        }
    }
};

// Built at the first call and then shared. Both benchmarks call it before their timed loop, so the
// building is not measured.
const Fixture& fixture()
{
    static const Fixture f;
    return f;
}

const TooN::Vector<3, double> kPick = TooN::makeVector(120.0, -340.0, 80.0);
const targets::PixelPoint kPixel{320.0f, 240.0f};

// Runs the three searches a pick needs: annotations, control targets, then the key frame's corners
// and tags, the last by pixel instead of by position.
void BM_MeasurementTargetSearch(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        const targets::NearestOfEachKind annotations = targets::findNearestOfEachType(f.annotations, kPick, 1, true);
        // The sum of rows, indices and ids has no meaning of its own; it makes every search's
        // result count towards the value given to DoNotOptimize, so that none of the searches can
        // be dropped as unused.
        int found = annotations.point.row + annotations.photo.row + annotations.plane.row + annotations.cylinder.row;
        found += targets::nearestControlTarget(f.controlTargets, kPick);
        const targets::KeyFrameTargets keyFrame = targets::nearestKeyFrameTargets(f.corners, f.tags, kPixel);
        benchmark::DoNotOptimize(found + keyFrame.cornerIndex + keyFrame.tagId);
    }
}
BENCHMARK(BM_MeasurementTargetSearch)->Unit(benchmark::kMicrosecond);

// The same number of points, each looked at once for its distance.
void BM_PlainNearestPointLoop(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        // Starting at infinity lets the first point replace it without a special case.
        double best = std::numeric_limits<double>::infinity();
        for (const auto& p : f.allPoints)
            best = std::min(best, norm(p - kPick));
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PlainNearestPointLoop)->Unit(benchmark::kMicrosecond);

} // namespace
