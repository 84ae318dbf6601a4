#!/usr/bin/env bash
# Builds the scale-bar text fuzzer with clang in its own build folder and runs
# it on a copy of its seed files. Not part of CI.
#
#   scene/fuzz/run-fuzzer.sh [seconds] [build folder]
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/fuzz-common.sh"
orbex_run_fuzzer scene_scale_bar_fuzzer scene/scene_scale_bar_fuzzer scene/fuzz/seeds ORBEX_FUZZ_SCENE "$@"
