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

# orbex_start_xvfb: starts Xvfb on a free display and sets orbex_xvfb_display
# to its name (":N"); every display started so is stopped when the calling
# shell exits. The server picks the number itself and names it once it
# accepts connections (-displayfd): a number picked here from the sockets in
# /tmp could be taken by another run starting at the same moment, and both
# runs' programs would then share one screen. A server resets once its last
# client goes (between two tests); Xvfb did not always live through that, so
# it never resets.
orbex_xvfb_pids=()
orbex_start_xvfb() {
  local named
  named=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -maxclients 512 -noreset 3>"$named" >/dev/null 2>&1 &
  local pid=$!
  orbex_xvfb_pids+=("$pid")
  trap 'kill "${orbex_xvfb_pids[@]}" 2>/dev/null || true' EXIT
  local i number
  for i in $(seq 1 200); do
    number=$(sed -n '1{/^[0-9][0-9]*$/p}' "$named")
    if [ -n "$number" ] && [ "$(wc -l < "$named")" -ge 1 ]; then
      rm -f "$named"
      orbex_xvfb_display=":$number"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  rm -f "$named"
  echo "error: Xvfb did not start; GUI and GL tests need it" >&2
  return 1
}

# Starts Xvfb on a free display unless one is set.
orbex_ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  orbex_start_xvfb || return 1
  export DISPLAY=$orbex_xvfb_display
}
