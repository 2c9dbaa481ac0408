# Sourced by every end-to-end test: start vemlo.exe under Wine on the test
# session's display, find its windows, read geometry and pixels, and end every
# process the test started when it exits, pass or fail.
# Runs inside the session of scripts/test (DISPLAY and WINEPREFIX set), or
# starts its own when run alone.
set -euo pipefail
e2e_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_exe="$e2e_root/build/win64/vemlo.exe"
e2e_pids=()
e2e_scratch="$(mktemp -d)"

if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  source "$e2e_root/scripts/lib/session.sh"
  session_start
  e2e_own_session=1
fi

e2e_cleanup() {
  local pid
  for pid in "${e2e_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  # Closing a window ends the program; give Wine time to end its own processes.
  [ -z "${e2e_own_session:-}" ] || session_stop
  rm -rf "$e2e_scratch"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# e2e_launch ARGS...: starts vemlo.exe with the arguments; its pid goes to e2e_pid.
e2e_launch() {
  wine "$e2e_exe" "$@" >>"$e2e_scratch/vemlo.log" 2>&1 &
  e2e_pid=$!
  e2e_pids+=("$e2e_pid")
}

# e2e_wait_window TITLE [COUNT]: waits up to 15 s for COUNT (1) visible windows
# with that exact title and prints their X ids.
e2e_wait_window() {
  local title="$1" count="${2:-1}" tries=0 ids
  while [ $tries -lt 150 ]; do
    ids="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true)"
    if [ -n "$ids" ] && [ "$(wc -l <<<"$ids")" -ge "$count" ]; then echo "$ids"; return 0; fi
    sleep 0.1; tries=$((tries + 1))
  done
  fail "no window titled '$title' appeared"
}

# e2e_geometry XID: prints "X Y WIDTH HEIGHT" of the window on the screen.
e2e_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                          /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# e2e_screenshot FILE: the whole screen as a PNG.
e2e_screenshot() { import -window root "$1"; }

# e2e_pixels FILE X Y W H: prints "x y r g b" per pixel of the area, in rows.
e2e_pixels() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p'
}

# e2e_process_gone PID: true when the process has ended (a zombie counts as ended).
e2e_process_gone() {
  case "$(ps -o stat= -p "$1" 2>/dev/null)" in ""|Z*) return 0 ;; *) return 1 ;; esac
}
