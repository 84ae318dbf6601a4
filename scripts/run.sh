#!/usr/bin/env bash
# Installs what is missing, builds Orbex and starts it.
set -euo pipefail
source "$(dirname "$0")/common.sh"

orbex_build "$orbex_root/build"
program="$orbex_root/build/app/Orbex"
if [ ! -x "$program" ]; then
  echo "Orbex cannot start yet: the application shell is not part of this build." >&2
  exit 1
fi
# With no camera attached the RealSense driver finds the playback camera over
# the default synthetic sequence, so a scan starts at once. An empty value
# turns the playback camera off. It plays without its clock, at the pace the
# program takes its frames: with software GL a frame may take longer than the
# sequence's frame period, and skipped frames would lose tracking. Set
# ORBEX_PLAYBACK_REAL_TIME=1 for the recorded rate.
export ORBEX_PLAYBACK_SEQUENCE="${ORBEX_PLAYBACK_SEQUENCE-$orbex_root/build/sequences/room-default}"
export ORBEX_PLAYBACK_REAL_TIME="${ORBEX_PLAYBACK_REAL_TIME-0}"
exec "$program" "$@"
