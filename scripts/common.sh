# Shared by the build, run and test scripts: install what is missing, then
# configure and build one build folder. Source it; do not run it.

orbex_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A compiler cache keyed relative to the checkout, so that a fresh clone in
# another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR="$orbex_root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

# orbex_build <build-dir> [cmake options...]
orbex_build() {
  local dir=$1; shift
  bash "$orbex_root/scripts/install-deps.sh"
  cmake -S "$orbex_root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -- -j "$(nproc)"
}

# Starts Xvfb on a free display unless one is set; the display is stopped when
# the calling shell exits.
orbex_ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -maxclients 512 >/dev/null 2>&1 &
  orbex_xvfb_pid=$!
  trap 'kill "$orbex_xvfb_pid" 2>/dev/null || true' EXIT
  local i
  for i in $(seq 1 100); do
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    if ! kill -0 "$orbex_xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "error: Xvfb did not start on display :$n; GUI and GL tests need it" >&2
  return 1
}
