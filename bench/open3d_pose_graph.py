#!/usr/bin/env python3
"""Yardstick for pose_graph_solve_bench: Open3D's global_optimization
(Levenberg-Marquardt) on the pose graphs the benchmark writes, timed, with
the error of the result against the graph's true poses measured as the
benchmark measures its own (RMS over the key frames of camera-centre
distance and rotation angle; the first key frame holds the graph).

Each edge weighs as the benchmark's relative-pose term does: four points
(the camera origin and one 0.5 m along each axis) compared after the
measured and the estimated relative pose, i.e. the information matrix
sum G^T G with G = [-[p]x | I]. Loop edges are marked uncertain, as Open3D's
reconstruction pipeline marks them.

Usage (pinned like the benchmark; bench/run_pose_graph_bench.sh does this):
  taskset -c 0,1 python3 bench/open3d_pose_graph.py [--ours BENCH.json] GRAPH.txt [GRAPH.txt ...]
With --ours (the benchmark's --benchmark_out JSON) each graph's line is
followed by the benchmark's figures and the ratio of the two times (wall
and CPU: on a busy machine the CPU times compare more fairly)."""
import copy
import json
import sys
import time

import numpy as np
import open3d as o3d

LEVER = 0.5  # metres, the benchmark's lever arm of the relative-pose term
RUNS = 3


def matrix(values):
    m = np.eye(4)
    m[:3, :] = np.array([float(v) for v in values]).reshape(3, 4)
    return m


def read_graph(path):
    truth, start, edges = {}, {}, []
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if fields[0] in ("truth", "start"):
                (truth if fields[0] == "truth" else start)[int(fields[1])] = matrix(fields[2:14])
            elif fields[0] == "edge":
                edges.append((int(fields[1]), int(fields[2]), fields[3] == "1", matrix(fields[4:16])))
    count = len(truth)
    return [truth[i] for i in range(count)], [start[i] for i in range(count)], edges


def skew(p):
    return np.array([[0.0, -p[2], p[1]], [p[2], 0.0, -p[0]], [-p[1], p[0], 0.0]])


def four_point_information():
    info = np.zeros((6, 6))
    for p in (np.zeros(3), LEVER * np.eye(3)[0], LEVER * np.eye(3)[1], LEVER * np.eye(3)[2]):
        g = np.hstack([-skew(p), np.eye(3)])
        info += g.T @ g
    return info


def build(start, edges):
    graph = o3d.pipelines.registration.PoseGraph()
    for pose in start:
        graph.nodes.append(o3d.pipelines.registration.PoseGraphNode(pose))
    info = four_point_information()
    for a, b, loop, measured in edges:
        # The measurement maps b's camera into a's: b is the source, a the target.
        graph.edges.append(o3d.pipelines.registration.PoseGraphEdge(b, a, measured, info, uncertain=loop))
    return graph


def errors(poses, truth):
    positions, angles = [], []
    for estimate, exact in zip(poses, truth):
        positions.append(np.linalg.norm(estimate[:3, 3] - exact[:3, 3]))
        r = estimate[:3, :3].T @ exact[:3, :3]
        angles.append(np.arccos(np.clip((np.trace(r) - 1.0) / 2.0, -1.0, 1.0)))
    return 1000.0 * np.sqrt(np.mean(np.square(positions))), np.degrees(np.sqrt(np.mean(np.square(angles))))


def solve(path):
    truth, start, edges = read_graph(path)
    graph = build(start, edges)
    option = o3d.pipelines.registration.GlobalOptimizationOption(
        max_correspondence_distance=0.075, edge_prune_threshold=0.25, preference_loop_closure=1.0, reference_node=0)
    best, best_cpu, result = None, None, None
    for _ in range(RUNS):
        work = copy.deepcopy(graph)
        began, began_cpu = time.perf_counter(), time.process_time()
        o3d.pipelines.registration.global_optimization(
            work, o3d.pipelines.registration.GlobalOptimizationLevenbergMarquardt(),
            o3d.pipelines.registration.GlobalOptimizationConvergenceCriteria(), option)
        elapsed, cpu = time.perf_counter() - began, time.process_time() - began_cpu
        if best is None or elapsed < best:
            best, result = elapsed, work
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    start_mm, start_deg = errors(start, truth)
    mm, deg = errors([node.pose for node in result.nodes], truth)
    print(f"open3d {len(truth):4d} key frames, {len(result.edges)} of {len(edges)} edges kept: "
          f"{best * 1000:9.3f} ms (cpu {best_cpu * 1000:9.3f} ms), start {start_mm:8.3f} mm {start_deg:7.4f} deg, "
          f"error {mm:7.3f} mm {deg:7.4f} deg")
    return len(truth), best * 1000.0, best_cpu * 1000.0


def our_runs(path):
    """Key-frame count -> the benchmark's run (real time in ms, counters)."""
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    runs = {}
    for run in report["benchmarks"]:
        if run.get("run_type", "iteration") == "iteration" and run["name"].startswith("BM_RelativePoseSolve/"):
            runs[int(run["name"].split("/")[1])] = run
    return runs


def main():
    args = sys.argv[1:]
    ours = {}
    if len(args) >= 2 and args[0] == "--ours":
        ours = our_runs(args[1])
        args = args[2:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Error)
    for path in args:
        count, theirs_ms, theirs_cpu_ms = solve(path)
        run = ours.get(count)
        if run is None:
            continue
        factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run.get("time_unit", "ns")]
        ours_ms, ours_cpu_ms = run["real_time"] * factor, run["cpu_time"] * factor
        print(f"orbex  {count:4d} key frames, {int(run['edges'])} edges:{' ' * 17}"
              f"{ours_ms:9.3f} ms (cpu {ours_cpu_ms:9.3f} ms), start {run['start_mm']:8.3f} mm "
              f"{run['start_deg']:7.4f} deg, error {run['error_mm']:7.3f} mm {run['error_deg']:7.4f} deg")
        print(f"time ratio (orbex / open3d) at {count} key frames: {ours_ms / theirs_ms:.2f} "
              f"(cpu time {ours_cpu_ms / theirs_cpu_ms:.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
