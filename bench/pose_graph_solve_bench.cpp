// The relative-pose solve of the scene optimisation on graphs of 50 and 200
// key frames: a camera walking two laps round a room, its key frames
// chained by noisy measured relative poses, plus loop edges between the two
// laps where the camera passes the same place. The key frames start where
// the noisy chain puts them (the drift of dead reckoning); the solve runs
// the driver's 5 steps. Counters give the error against the true poses
// before and after (RMS over the key frames, millimetres and degrees).
//
// Each graph also goes to a text file in the temporary folder
// (orbex-pose-graph-50.txt, orbex-pose-graph-200.txt) so that the yardstick,
// Open3D's global_optimization, solves the very same graph in the same run:
//   bench/run_pose_graph_bench.sh [build-dir]
// Run alone, pinned: taskset -c 0,1 build/bench/pose_graph_solve_bench

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/optimisation/PoseGraphSolve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRoomRadiusMm = 1500.0;
// Measurement noise of every edge, per axis (standard deviation).
constexpr double kEdgeNoiseMm = 2.0;
constexpr double kEdgeNoiseDegrees = 0.15;
// The driver's steps per pose-graph level.
constexpr int kSolveSteps = 5;

// World to camera of the true path: two laps round the room's centre,
// looking inwards, bobbing up and down a little.
TooN::SE3<double> truePose(int index, int count)
{
    const double angle = 2.0 * 2.0 * kPi * index / count;
    const TooN::Vector<3, double> centre =
        TooN::makeVector(kRoomRadiusMm * std::cos(angle), kRoomRadiusMm * std::sin(angle), 100.0 * std::sin(5.0 * angle));
    // Camera axes: z towards the room's centre, y down (world z up), x right.
    const TooN::Vector<3, double> forward = TooN::makeVector(-std::cos(angle), -std::sin(angle), 0.0);
    const TooN::Vector<3, double> down = TooN::makeVector(0.0, 0.0, -1.0);
    const TooN::Vector<3, double> right = down ^ forward;
    TooN::Matrix<3, 3, double> worldToCamera;
    worldToCamera[0] = right;
    worldToCamera[1] = down;
    worldToCamera[2] = forward;
    const TooN::SO3<double> rotation(worldToCamera);
    return TooN::SE3<double>(rotation, -(rotation * centre));
}

struct GraphEdge {
    int a = 0, b = 0;
    bool loop = false;
    TooN::SE3<double> measured; // b's camera into a's camera
};

struct PoseGraph {
    std::vector<TooN::SE3<double>> truth; // world to camera
    std::vector<TooN::SE3<double>> start;
    std::vector<GraphEdge> edges;
};

TooN::SE3<double> noisy(const TooN::SE3<double>& exact, std::mt19937_64& random)
{
    std::normal_distribution<double> normal(0.0, 1.0);
    const double radians = kEdgeNoiseDegrees * kPi / 180.0;
    const TooN::Vector<6, double> error =
        TooN::makeVector(kEdgeNoiseMm * normal(random), kEdgeNoiseMm * normal(random), kEdgeNoiseMm * normal(random),
                         radians * normal(random), radians * normal(random), radians * normal(random));
    return TooN::SE3<double>::exp(error) * exact;
}

// The chain i -> i + 1, the closing edge of the second lap, and every
// second key frame of the first lap tied to its twin of the second.
PoseGraph makeGraph(int count)
{
    std::mt19937_64 random(20240 + static_cast<unsigned>(count));
    PoseGraph graph;
    for (int i = 0; i < count; ++i)
        graph.truth.push_back(truePose(i, count));
    const auto measure = [&](int a, int b, bool loop) {
        graph.edges.push_back({a, b, loop, noisy(graph.truth[a] * graph.truth[b].inverse(), random)});
    };
    for (int i = 0; i + 1 < count; ++i)
        measure(i, i + 1, false);
    measure(count - 1, 0, true);
    for (int i = 0; i < count / 2; i += 2)
        measure(i, i + count / 2, true);
    // Dead reckoning along the chain from the true first pose.
    graph.start.push_back(graph.truth[0]);
    for (int i = 0; i + 1 < count; ++i)
        graph.start.push_back(graph.edges[static_cast<std::size_t>(i)].measured.inverse() * graph.start.back());
    return graph;
}

// Camera to world in metres, as three rows of a 3 x 4 matrix.
void writeMatrix(std::ostream& out, const TooN::SE3<double>& worldToCamera)
{
    const TooN::SE3<double> cameraToWorld = worldToCamera.inverse();
    const TooN::Matrix<3, 3, double> r = cameraToWorld.get_rotation().get_matrix();
    const TooN::Vector<3, double> t = cameraToWorld.get_translation() / 1000.0;
    for (int row = 0; row < 3; ++row)
        out << ' ' << r(row, 0) << ' ' << r(row, 1) << ' ' << r(row, 2) << ' ' << t[row];
}

// The graph for the yardstick: true and start poses of the key frames
// (camera to world), and each edge as the pose of b's camera in a's camera
// (so that a point of b's camera maps into a's).
void writeGraph(const PoseGraph& graph, const std::filesystem::path& path)
{
    std::ofstream out(path);
    out << std::setprecision(17);
    out << "# pose graph of " << graph.truth.size() << " key frames, " << graph.edges.size()
        << " edges; metres; 3 x 4 matrices row by row\n"
        << "# truth i m00..m23 (camera to world) / start i m00..m23 / edge a b loop m00..m23 (b's camera in a's)\n";
    for (std::size_t i = 0; i < graph.truth.size(); ++i) {
        out << "truth " << i;
        writeMatrix(out, graph.truth[i]);
        out << "\nstart " << i;
        writeMatrix(out, graph.start[i]);
        out << '\n';
    }
    for (const GraphEdge& e : graph.edges) {
        out << "edge " << e.a << ' ' << e.b << ' ' << (e.loop ? 1 : 0);
        // The edge's matrix is written as a camera-to-world pose would be:
        // pass its inverse, so the written matrix is the measurement itself.
        writeMatrix(out, e.measured.inverse());
        out << '\n';
    }
}

// A scene of bare key frames (no images) whose optimisation records hold the
// graph: start poses, edges and their measured relative poses.
std::unique_ptr<Scene> sceneOfGraph(const PoseGraph& graph)
{
    auto scene = std::make_unique<Scene>();
    for (const TooN::SE3<double>& pose : graph.start) {
        const TooN::SIM3<double> similarity(pose.get_rotation(), pose.get_translation(), 1.0);
        scene->mQuinces.push_back(new Quince(similarity));
    }
    for (const GraphEdge& e : graph.edges) {
        QuinceOptimizationState& state = scene->mQuinces[static_cast<std::size_t>(e.a)]->optimizationState();
        Quince* partner = scene->mQuinces[static_cast<std::size_t>(e.b)];
        state.neighbours.emplace_back(partner, 1.0f);
        state.relativePoses.emplace_back(
            partner, TooN::SIM3<double>(e.measured.get_rotation(), e.measured.get_translation(), 1.0));
    }
    return scene;
}

void resetToStart(Scene& scene, const PoseGraph& graph)
{
    for (std::size_t k = 0; k < graph.start.size(); ++k) {
        const TooN::SIM3<double> pose(graph.start[k].get_rotation(), graph.start[k].get_translation(), 1.0);
        QuinceOptimizationState& state = scene.mQuinces[k]->optimizationState();
        state.pose = pose;
        state.referencePose = pose;
    }
}

struct PoseErrors {
    double positionMm = 0.0;
    double rotationDegrees = 0.0;
};

// RMS over the key frames of the camera-centre distance and the rotation
// angle between each pose and the true one (the first key frame holds the
// graph in place, so no alignment is needed).
PoseErrors errors(const std::vector<TooN::SE3<double>>& poses, const PoseGraph& graph)
{
    double positions = 0.0, angles = 0.0;
    for (std::size_t k = 0; k < poses.size(); ++k) {
        const TooN::SE3<double> estimate = poses[k].inverse(), truth = graph.truth[k].inverse();
        const double gap = TooN::norm(estimate.get_translation() - truth.get_translation());
        const double angle = TooN::norm((estimate.get_rotation().inverse() * truth.get_rotation()).ln());
        positions += gap * gap;
        angles += angle * angle;
    }
    const double n = static_cast<double>(poses.size());
    return {std::sqrt(positions / n), std::sqrt(angles / n) * 180.0 / kPi};
}

std::vector<TooN::SE3<double>> optimisedPoses(const Scene& scene)
{
    std::vector<TooN::SE3<double>> poses;
    for (const Quince* q : scene.mQuinces) {
        const TooN::SIM3<double>& p = q->optimizationState().pose;
        poses.emplace_back(p.get_rotation(), p.get_translation());
    }
    return poses;
}

void BM_RelativePoseSolve(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const PoseGraph graph = makeGraph(count);
    writeGraph(graph, std::filesystem::temp_directory_path() / ("orbex-pose-graph-" + std::to_string(count) + ".txt"));
    const std::unique_ptr<Scene> scene = sceneOfGraph(graph);
    bool solved = true;
    for (auto _ : state) {
        state.PauseTiming();
        resetToStart(*scene, graph);
        state.ResumeTiming();
        solved = scene->optimizePoseGraph(PoseGraphInputs{}, TooN::SE3<double>(), false, false, true, false, false,
                                          nullptr, kSolveSteps) &&
                 solved;
    }
    if (!solved)
        state.SkipWithError("the solve made no step");
    const PoseErrors before = errors(graph.start, graph);
    const PoseErrors after = errors(optimisedPoses(*scene), graph);
    state.counters["edges"] = static_cast<double>(graph.edges.size());
    state.counters["start_mm"] = before.positionMm;
    state.counters["start_deg"] = before.rotationDegrees;
    state.counters["error_mm"] = after.positionMm;
    state.counters["error_deg"] = after.rotationDegrees;
}
BENCHMARK(BM_RelativePoseSolve)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
