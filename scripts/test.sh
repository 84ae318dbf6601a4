#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh             normal build (build/)
#   scripts/test.sh --sanitize  AddressSanitizer + UBSan build (build-asan/)
#   scripts/test.sh --tsan      ThreadSanitizer build (build-tsan/)
# Extra arguments after the mode go to ctest (for example -L core).
set -euo pipefail
source "$(dirname "$0")/common.sh"

dir="$orbex_root/build"
mode=normal
options=()
case "${1:-}" in
  --sanitize) mode=asan; dir="$orbex_root/build-asan"; options=(-DORBEX_SANITIZE=ON -DORBEX_BUILD_BENCH=OFF); shift ;;
  --tsan) mode=tsan; dir="$orbex_root/build-tsan"; options=(-DORBEX_TSAN=ON -DORBEX_BUILD_BENCH=OFF); shift ;;
esac

# CI builds from a cold cache on two cores: no debug information there, no
# benchmarks, which CI never runs (every other build of this script and
# scripts/run.sh still compiles them), and batches of 32 files, which parse
# the shared headers a quarter as often as eight (sixteen took a fifth less
# compile time than eight, 32 another twentieth); an edit there would rebuild
# four times as much, which only a cold build never pays.
if [ "${CI:-}" = true ]; then
  options+=(-DORBEX_DEBUG_INFO=OFF -DORBEX_BUILD_BENCH=OFF -DORBEX_UNITY_BATCH_SIZE=32)
fi
orbex_build "$dir" "${options[@]}"
orbex_ensure_display
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
# One test more than there are cores: scans wait for the playback camera's
# frames and some tests for a peer's time limit, and the extra test fills
# those waits (on two cores the program tests took a fifth less time). The
# costliest tests (cmake/tests/TestCosts.cmake) share one slot per core, so
# the extra test is always a light one.
cores=$(nproc)
# Tests that show the program's window each take a display (the resource
# "displays"). Normally each starts one of its own, so there are as many as
# tests run. The sanitizers slow the whole program several times over, and
# many such programs side by side starve each other until input meets pages
# not yet laid out: there they share a few displays, one per two cores
# (ORBEX_TEST_DISPLAYS overrides), and take turns on each.
displays="{\"id\": \"own\", \"slots\": $((cores + 1))}"
if [ "$mode" != normal ]; then
  export ORBEX_TEST_SHARED_DISPLAY=1
  displays=""
  for _ in $(seq 1 "${ORBEX_TEST_DISPLAYS:-$(( cores / 2 > 1 ? cores / 2 : 1 ))}"); do
    orbex_start_xvfb
    displays+="${displays:+, }{\"id\": \"display_${orbex_xvfb_display#:}\", \"slots\": 1}"
  done
fi
resources="$dir/test-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"heavy": [{"id": "cores", "slots": %d}], "displays": [%s]}]}\n' \
  "$cores" "$displays" > "$resources"
ctest_jobs=$((cores + 1))
run_ctest() {
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$ctest_jobs" \
    --resource-spec-file "$resources" "$@"
}
# A sanitised program with a display keeps about two cores busy (its own
# threads, the renderer's, the checker's); a test per core beside it loaded
# 15 cores to 35 and scans missed their generous bounds: the GUI tests of
# those builds run one per two cores.
gui_jobs=$ctest_jobs
[ "$mode" = normal ] || gui_jobs=$(( cores / 2 > 1 ? cores / 2 + 1 : 2 ))
# The failed tests of the last ctest run whose process could not open its
# display ("could not connect to display", now and then under load) and whose
# output carries no sanitizer's report: one name a line.
display_misses() {
  local logs="$dir/Testing/Temporary"
  [ -f "$logs/LastTestsFailed.log" ] || return 0
  awk -v reports='(WARNING|ERROR|SUMMARY): [A-Za-z]*Sanitizer' '
    FNR == NR { sub(/^[0-9]+:/, ""); failed[$0] = 1; next }
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
    /could not connect to display/ { display[name] = 1 }
    $0 ~ reports { report[name] = 1 }
    END { for (name in failed) if (display[name] && !report[name]) print name }
  ' "$logs/LastTestsFailed.log" "$logs/LastTest.log"
}
# The GUI tests. One that missed its display runs once more; that is the only
# retry: a test that fails on its own merits, or whose process reports a race
# or an error under a sanitizer, stays failed at once.
run_gui_tests() {
  run_ctest -L gui "$@" && return 0
  local failed missed names=()
  failed=$(grep -c . "$dir/Testing/Temporary/LastTestsFailed.log" || true)
  missed=$(display_misses)
  [ -n "$missed" ] || return 1
  while IFS= read -r name; do
    names+=("$(printf '%s' "$name" | sed 's/[][\.*^$(){}?+|]/\\&/g')")
  done <<< "$missed"
  echo "Running again the ${#names[@]} GUI test(s) that could not reach their display."
  local status=0
  run_ctest -L gui "$@" -R "^($(IFS='|'; echo "${names[*]}"))\$" || status=$?
  [ "${#names[@]}" -eq "$failed" ] || status=1
  return "$status"
}
if [ "$mode" = asan ]; then
  # The display stack (D-Bus, fontconfig, Mesa) keeps caches for the life of
  # the process that LeakSanitizer reports as leaks and, with fast unwinding,
  # cannot tell apart from ours: GUI tests run with leak detection off, every
  # other test with it on.
  status=0
  run_ctest -LE gui "$@" || status=$?
  ctest_jobs=$gui_jobs ASAN_OPTIONS=detect_leaks=0 run_gui_tests "$@" || status=$?
  exit "$status"
fi
if [ "$mode" = tsan ]; then
  # Qt and GLib are not built for the thread checker: the accesses they make
  # through intercepted calls are ignored, and the reports left that only
  # their invisible locks order are named one by one, each with its reason.
  export TSAN_OPTIONS="ignore_noninstrumented_modules=1 suppressions=$orbex_root/scripts/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
  # The software renderer's own threads (swrast_dri) lock mutexes that the
  # checker's lock-order detector loses track of: it then stops the program
  # with an internal CHECK ("sanitizer_deadlock_detector1.cpp:166"), not a
  # report, in a display test now and then. Those tests run without the
  # lock-order detector, races are still reported there; every test without
  # a display keeps it.
  status=0
  run_ctest -LE gui "$@" || status=$?
  ctest_jobs=$gui_jobs TSAN_OPTIONS="$TSAN_OPTIONS detect_deadlocks=0" run_gui_tests "$@" || status=$?
  exit "$status"
fi
status=0
run_ctest -LE gui "$@" || status=$?
run_gui_tests "$@" || status=$?
exit "$status"
