#!/usr/bin/env bash
# Builds the NMEA line fuzzer with clang in its own build folder and runs it on a
# copy of its seed files. Not part of CI.
#
#   geo/fuzz/run-fuzzer.sh [seconds] [build folder]
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/fuzz-common.sh"
orbex_run_fuzzer geo_fuzzer geo/geo_fuzzer geo/fuzz/seeds ORBEX_FUZZ_GEO "$@"
