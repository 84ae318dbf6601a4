#!/usr/bin/env bash
# Builds the calibration-file fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in its own build folder and runs it on a copy of
# the seed files. Not part of CI.
#
#   sensors/calibration/fuzz/run-fuzzer.sh [seconds] [build folder]
set -euo pipefail

seconds=${1:-300}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=${2:-$root/build-fuzz}

if ! command -v clang++ >/dev/null; then
  echo "run-fuzzer: clang++ is needed (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DORBEX_FUZZ=ON -DORBEX_SANITIZE=ON \
  -DORBEX_BUILD_TESTS=OFF -DORBEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target calibration_file_fuzzer

corpus="$build/calibration-fuzz-corpus"
mkdir -p "$corpus"
cp -n "$root"/sensors/calibration/fuzz/seeds/* "$corpus"/
# Allocations beyond 2 GiB count as findings: sizes in a file must not make
# the reader reserve memory for data that is not there.
"$build/sensors/calibration/processing/calibration_file_fuzzer" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2560 \
  -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1
