# Shared by the fuzzers' run scripts: builds one libFuzzer program with clang
# (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in a build
# folder of its own and runs it on a copy of its seed files. Not part of CI.
# Source it; do not run it.

# orbex_run_fuzzer <target> <program path in the build> <seed folder> <cmake option> [seconds] [build folder]
orbex_run_fuzzer() {
  set -euo pipefail
  local target=$1 program=$2 seeds=$3 option=$4
  local seconds=${5:-300}
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  local build=${6:-$root/build-fuzz-$target}

  if ! command -v clang++ >/dev/null; then
    echo "run-fuzzer: clang++ is needed (Debian packages clang and libclang-rt-14-dev)" >&2
    return 1
  fi

  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja "-D$option=ON" -DORBEX_SANITIZE=ON \
    -DORBEX_BUILD_TESTS=OFF -DORBEX_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j "${ORBEX_FUZZ_JOBS:-3}" --target "$target"

  local corpus="$build/fuzz-corpus"
  mkdir -p "$corpus"
  cp -n "$root/$seeds"/* "$corpus"/
  # Allocations beyond 2 GiB count as findings: sizes in an input must not
  # make a reader reserve memory for data that is not there.
  "$build/$program" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2560 \
    -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1
}
