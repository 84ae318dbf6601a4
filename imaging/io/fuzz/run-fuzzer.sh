#!/usr/bin/env bash
# Builds the image-loading fuzzer with clang in its own build folder and runs it on a
# copy of its seed files. Not part of CI.
#
#   imaging/io/fuzz/run-fuzzer.sh [seconds] [build folder]
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/fuzz-common.sh"
orbex_run_fuzzer imaging_io_fuzzer imaging/io/imaging_io_fuzzer imaging/io/fuzz/seeds ORBEX_FUZZ "$@"
