#!/bin/sh
# Runs the point-cloud export benchmark and its yardstick (Open3D's binary PLY
# writer on the same points) back to back on the same two cores, and prints
# the ratio of the two PLY rates. Usage: bench/run_point_cloud_export_bench.sh [build-dir]
set -eu
build=${1:-build}
here=$(dirname "$0")
python=/usr/bin/python3
[ -x "$python" ] || python=python3
ours=$(taskset -c 0,1 "$build/bench/point_cloud_export_bench" 2>/dev/null | tee /dev/stderr |
       sed -n 's/^BM_BinaryPly10M.*items_per_second=\([0-9.]*\)M\/s.*/\1/p')
theirs=$(taskset -c 0,1 "$python" "$here/open3d_ply_write.py" | tee /dev/stderr |
         sed -n 's/.* \([0-9.]*\) M points\/s/\1/p')
echo "PLY: ours $ours M/s, Open3D $theirs M/s, ratio $(echo "$ours $theirs" | awk '{printf "%.2f", $1 / $2}')"
