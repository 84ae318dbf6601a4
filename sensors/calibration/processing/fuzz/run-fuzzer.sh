#!/usr/bin/env bash
# Builds the calibration-file fuzzer with clang in its own build folder and runs it on a
# copy of its seed files. Not part of CI.
#
#   sensors/calibration/processing/fuzz/run-fuzzer.sh [seconds] [build folder]
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/fuzz-common.sh"
orbex_run_fuzzer calibration_file_fuzzer sensors/calibration/processing/calibration_file_fuzzer sensors/calibration/processing/fuzz/seeds ORBEX_FUZZ "$@"
