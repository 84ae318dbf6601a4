#!/bin/sh
# Runs the primitive detection benchmark and its yardstick (Open3D's RANSAC
# plane segmentation on the samples of the benchmark's wall pick) back to back
# on the same two cores, and prints the ratios of the wall's plane fit and of
# the whole wall detection to Open3D's time. Usage: bench/run_primitive_detection_bench.sh [build-dir]
set -eu
build=${1:-build}
here=$(dirname "$0")
python=/usr/bin/python3
[ -x "$python" ] || python=python3
points=$(mktemp)
trap 'rm -f "$points"' EXIT
report=$(ORBEX_PRIMITIVE_POINTS="$points" taskset -c 0,1 "$build/bench/primitive_detection_bench" 2>/dev/null |
         tee /dev/stderr)
ours=$(echo "$report" | sed -n 's/^BM_DetectPlaneOnAWall *\([0-9.]*\) ms.*/\1/p')
fit=$(echo "$report" | sed -n 's/^BM_FitPlaneToWallSamples *\([0-9.]*\) ms.*/\1/p')
theirs=$(taskset -c 0,1 "$python" "$here/open3d_segment_plane.py" "$points" | tee /dev/stderr |
         sed -n 's/.* \([0-9.]*\) ms$/\1/p')
ratio() { echo "$1 $2" | awk '{printf "%.2f", $1 / $2}'; }
echo "Wall plane fit on the same samples: ours $fit ms, Open3D segment_plane $theirs ms, ratio $(ratio "$fit" "$theirs")"
echo "Whole wall detection (samples, fit, extent, mesh): $ours ms, ratio to segment_plane $(ratio "$ours" "$theirs")"
