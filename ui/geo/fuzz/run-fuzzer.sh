#!/usr/bin/env bash
# Builds the NMEA line fuzzer with clang in its own build folder and runs it on a
# copy of its seed files. Not part of CI.
#
#   ui/geo/fuzz/run-fuzzer.sh [seconds] [build folder]
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/fuzz-common.sh"
orbex_run_fuzzer ui_geo_fuzzer ui/geo/ui_geo_fuzzer ui/geo/fuzz/seeds ORBEX_FUZZ_UI_GEO "$@"
