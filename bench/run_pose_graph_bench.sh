#!/bin/sh
# Runs the relative-pose solve benchmark and its yardstick (Open3D's
# global_optimization on the same graphs, which the benchmark writes to the
# temporary folder) back to back on the same two cores, and prints both
# times, their ratio and both errors against the true poses.
# Usage: bench/run_pose_graph_bench.sh [build-dir]
set -eu
build=${1:-build}
here=$(dirname "$0")
python=/usr/bin/python3
[ -x "$python" ] || python=python3
tmp=${TMPDIR:-/tmp}
json=$(mktemp "$tmp/orbex-pose-graph-bench.XXXXXX")
trap 'rm -f "$json"' EXIT
taskset -c 0,1 "$build/bench/pose_graph_solve_bench" --benchmark_out="$json" --benchmark_out_format=json >&2
OMP_NUM_THREADS=2 taskset -c 0,1 "$python" "$here/open3d_pose_graph.py" --ours "$json" \
    "$tmp/orbex-pose-graph-50.txt" "$tmp/orbex-pose-graph-200.txt"
