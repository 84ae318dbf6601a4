#!/usr/bin/env bash
# Builds the annotation-body fuzzer with clang in its own build folder and runs
# it on a copy of its seed files. Not part of CI.
#
#   scene/io/fuzz/run-annotation-fuzzer.sh [seconds] [build folder]
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/fuzz-common.sh"
orbex_run_fuzzer annotation_body_fuzzer scene/io/annotation_body_fuzzer scene/io/fuzz/annotation-seeds \
  ORBEX_FUZZ_SCENE_IO "$@"
