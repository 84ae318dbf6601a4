// Distance maps of the design comparison: the octree of design samples and
// its cursor search against a k-d tree (nanoflann) over the same samples.
//
// A room-sized box (4 x 3 x 2.5 m) tessellated into 100,000 triangles is the
// design; 40 key frames at level 2 of 640 x 480 (160 x 120) look at its
// inside from cameras near its middle. BM_DistanceMapsOctree is the whole
// computation of the maps on two threads (sampling, octree, searches);
// BM_NearestSearch compares the per-pixel search of the octree with the
// k-d tree's nearest-neighbour search over the same samples and points.

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include "scene/design/DesignSampleCloud.h"

namespace {

constexpr int kKeyFrames = 40;
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr float kFocal = 525.0f / 4.0f;
constexpr double kHalfExtent[3] = {2000.0, 1500.0, 1250.0};

// A box's six faces as grids of triangles, about `triangles` in all.
PrimitiveDetectionResult tessellatedBox(int triangles)
{
    PrimitiveDetectionResult mesh;
    const double area = 2.0 * (4.0 * 3.0 + 4.0 * 2.5 + 3.0 * 2.5) * 1e6;
    const double cell = std::sqrt(2.0 * area / triangles);
    for (int axis = 0; axis < 3; ++axis)
        for (const double side : {-1.0, 1.0}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const int nu = std::max(1, int(std::lround(2.0 * kHalfExtent[u] / cell)));
            const int nv = std::max(1, int(std::lround(2.0 * kHalfExtent[v] / cell)));
            const auto base = static_cast<std::uint32_t>(mesh.vertexCount());
            for (int j = 0; j <= nv; ++j)
                for (int i = 0; i <= nu; ++i) {
                    float p[3];
                    p[axis] = float(side * kHalfExtent[axis]);
                    p[u] = float(-kHalfExtent[u] + 2.0 * kHalfExtent[u] * i / nu);
                    p[v] = float(-kHalfExtent[v] + 2.0 * kHalfExtent[v] * j / nv);
                    mesh.vertices.insert(mesh.vertices.end(), p, p + 3);
                }
            for (int j = 0; j < nv; ++j)
                for (int i = 0; i < nu; ++i) {
                    const std::uint32_t a = base + std::uint32_t(j * (nu + 1) + i);
                    const std::uint32_t b = a + 1, c = a + std::uint32_t(nu + 1), d = c + 1;
                    mesh.faceIndices.insert(mesh.faceIndices.end(), {a, b, d, a, d, c});
                }
        }
    mesh.updateBounds();
    return mesh;
}

struct KeyFrameView {
    CVD::Image<std::uint16_t> depth;
    TooN::SIM3<double> cameraToDesign;
};

// Depth of the box's inside seen from a camera near its middle.
KeyFrameView keyFrame(int index, const CVD::Image<TooN::Vector<2, float>>& rays)
{
    KeyFrameView view;
    const double yaw = 2.0 * M_PI * index / kKeyFrames;
    const TooN::SO3<double> rotation(TooN::makeVector(0.0, yaw, 0.0));
    const TooN::Vector<3, double> centre = TooN::makeVector(300.0 * std::cos(yaw), 200.0 * std::sin(yaw), 0.0);
    view.cameraToDesign = TooN::SIM3<double>(rotation, centre, 1.0);
    view.depth = CVD::Image<std::uint16_t>(rays.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const TooN::Vector<2, float>& r = rays[CVD::ImageRef(x, y)];
            const TooN::Vector<3, double> direction = rotation * TooN::makeVector(double(r[0]), double(r[1]), 1.0);
            double z = std::numeric_limits<double>::infinity();
            for (int axis = 0; axis < 3; ++axis)
                if (direction[axis] != 0.0) {
                    const double wall = direction[axis] > 0 ? kHalfExtent[axis] : -kHalfExtent[axis];
                    z = std::min(z, (wall - centre[axis]) / direction[axis]);
                }
            view.depth[CVD::ImageRef(x, y)] = static_cast<std::uint16_t>(std::min(z, 65535.0));
        }
    return view;
}

CVD::Image<TooN::Vector<2, float>> pinholeRays()
{
    CVD::Image<TooN::Vector<2, float>> rays(CVD::ImageRef(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            rays[CVD::ImageRef(x, y)] =
                TooN::makeVector((x - kWidth / 2.0f + 0.5f) / kFocal, (y - kHeight / 2.0f + 0.5f) / kFocal);
    return rays;
}

struct BenchData {
    PrimitiveDetectionResult mesh = tessellatedBox(100000);
    CVD::Image<TooN::Vector<2, float>> rays = pinholeRays();
    std::vector<KeyFrameView> views;
    BenchData()
    {
        for (int k = 0; k < kKeyFrames; ++k)
            views.push_back(keyFrame(k, rays));
    }
};

const BenchData& benchData()
{
    static const BenchData data;
    return data;
}

void buildCloud(const PrimitiveDetectionResult& mesh, DesignSampleCloud& cloud)
{
    cloud.init(*mesh.boxMin - TooN::makeVector(15.0f, 15.0f, 15.0f), *mesh.boxMax + TooN::makeVector(15.0f, 15.0f, 15.0f));
    sampleDesignSurface(mesh, cloud, 2);
    cloud.finalise();
}

void BM_DistanceMapsOctree(benchmark::State& state)
{
    const BenchData& data = benchData();
    state.counters["triangles"] = double(data.mesh.faceIndices.size() / 3);
    for (auto _ : state) {
        DesignSampleCloud cloud;
        buildCloud(data.mesh, cloud);
        std::vector<CVD::Image<std::uint16_t>> maps(kKeyFrames);
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                for (int k = t; k < kKeyFrames; k += 2) {
                    maps[k] = CVD::Image<std::uint16_t>(data.views[k].depth.size());
                    computeDistanceMap(data.views[k].depth, data.rays, data.views[k].cameraToDesign, cloud, maps[k]);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        benchmark::DoNotOptimize(maps.front().data());
        state.counters["samples"] = double(cloud.samples.size());
    }
}
BENCHMARK(BM_DistanceMapsOctree)->Unit(benchmark::kMillisecond)->UseRealTime();

struct SampleAdaptor {
    const std::vector<TooN::Vector<3, float>>& samples;
    std::size_t kdtree_get_point_count() const { return samples.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return samples[i][int(dim)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};
using KdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, SampleAdaptor>, SampleAdaptor, 3>;

// The scan points of every key frame in design coordinates, in pixel order.
std::vector<TooN::Vector<3, float>> scanPoints(const BenchData& data)
{
    std::vector<TooN::Vector<3, float>> points;
    for (const KeyFrameView& view : data.views)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double z = view.depth[CVD::ImageRef(x, y)];
                const TooN::Vector<2, float>& r = data.rays[CVD::ImageRef(x, y)];
                const TooN::Vector<3, double> p = view.cameraToDesign * TooN::makeVector(z * r[0], z * r[1], z);
                points.push_back(TooN::makeVector(float(p[0]), float(p[1]), float(p[2])));
            }
    return points;
}

// Argument 0: the octree's cursor search, bounded by the previous pixel as
// in the maps; 1: nanoflann's nearest neighbour.
void BM_NearestSearch(benchmark::State& state)
{
    const BenchData& data = benchData();
    DesignSampleCloud cloud;
    buildCloud(data.mesh, cloud);
    const std::vector<TooN::Vector<3, float>> points = scanPoints(data);
    SampleAdaptor adaptor{cloud.samples};
    KdTree tree(3, adaptor, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    DesignPointOctree::Cursor cursor(&cloud.octree);
    for (auto _ : state) {
        double sum = 0.0;
        if (state.range(0) == 0) {
            TooN::Vector<3, float> previous = points.front();
            float distance = std::sqrt(
                cloud.nearestSquaredDistance(cursor, previous, std::numeric_limits<float>::infinity()));
            for (const auto& p : points) {
                const TooN::Vector<3, float> step = p - previous;
                const float reach = std::sqrt(step * step) + distance;
                distance = std::sqrt(cloud.nearestSquaredDistance(cursor, p, reach * reach));
                previous = p;
                sum += distance;
            }
        } else {
            for (const auto& p : points) {
                unsigned int index = 0;
                float squared = 0.0f;
                const float query[3] = {p[0], p[1], p[2]};
                tree.knnSearch(query, 1, &index, &squared);
                sum += std::sqrt(squared);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_NearestSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
