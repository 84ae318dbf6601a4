#!/usr/bin/env bash
# Builds the scan-file fuzzer with clang in its own build folder and runs it on a
# copy of its seed files. Not part of CI.
#
#   scene/io/fuzz/run-fuzzer.sh [seconds] [build folder]
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/fuzz-common.sh"
orbex_run_fuzzer scene_io_fuzzer scene/io/scene_io_fuzzer scene/io/fuzz/seeds ORBEX_FUZZ_SCENE_IO "$@"
