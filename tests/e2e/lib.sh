# Sourced by every end-to-end test: start vemlo.exe under Wine on the test
# session's display, find its windows, read geometry and pixels, and end every
# process the test started when it exits, pass or fail.
# Runs inside the session of scripts/test (DISPLAY and WINEPREFIX set), or
# starts its own when run alone.
set -euo pipefail
e2e_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_exe="${VEMLO_EXE:-$e2e_root/build/win64/vemlo.exe}"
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

# e2e_windows_path FILE: the path as the program sees it under Wine (Z:\...).
e2e_windows_path() { winepath -w "$1" 2>/dev/null; }

# e2e_wait_gone PID: waits up to 10 s for the process to end; fails otherwise.
e2e_wait_gone() {
  for _ in $(seq 100); do e2e_process_gone "$1" && return 0; sleep 0.1; done
  fail "process $1 is still running"
}

# e2e_wait_geometry XID "X Y W H": waits up to 5 s until the window has that geometry.
e2e_wait_geometry() {
  local now
  for _ in $(seq 50); do
    now="$(e2e_geometry "$1")"
    [ "$now" = "$2" ] && return 0
    sleep 0.1
  done
  fail "window geometry is '$now', expected '$2'"
}

# e2e_same_pixels SCREENSHOT "X Y W H" PICTURE: true when the screen area shows
# exactly the picture's pixels.
e2e_same_pixels() {
  local x y w h differing
  read -r x y w h <<<"$2"
  convert "$1" -crop "${w}x${h}+${x}+${y}" +repage "$e2e_scratch/area.png"
  differing="$(compare -metric AE "$e2e_scratch/area.png" "$3" null: 2>&1 || true)"
  [ "$differing" = 0 ] || { echo "$differing pixels differ" >&2; return 1; }
}

# e2e_pixel SCREENSHOT X Y: prints "r g b" of one screen pixel.
e2e_pixel() {
  e2e_pixels "$1" "$2" "$3" 1 1 | awk '{print $3, $4, $5}'
}

e2e_tools="${VEMLO_TOOLS_DIR:-$e2e_root/build/native/tools}"

# e2e_probe: the viewer's image windows as Win32 sees them, top of the Z order
# first: "HWND LEFT TOP RIGHT BOTTOM visible|hidden foreground|- shaped|- PID".
e2e_probe() { wine "$(dirname "$e2e_exe")/vemlo-probe.exe" 2>/dev/null | tr -d '\r'; }

# e2e_probe_count: how many visible image windows there are.
e2e_probe_count() { e2e_probe | grep -c " visible " || true; }

# e2e_wait_count N: waits up to 10 s until exactly N image windows are visible.
e2e_wait_count() {
  local now
  for _ in $(seq 50); do
    now="$(e2e_probe_count)"
    [ "$now" = "$1" ] && return 0
    sleep 0.2
  done
  fail "$now image windows are visible, expected $1"
}

# e2e_probe_line X Y: the probe's line of the window whose top-left corner is (X, Y).
e2e_probe_line() { e2e_probe | awk -v x="$1" -v y="$2" '$2 == x && $3 == y'; }

# e2e_drop XID X Y FILE...: drops the files on the window at the screen point, as a file manager does.
e2e_drop() { "$e2e_tools/xdnd-drop" "$@" || fail "the drop on $1 was not taken"; }

# e2e_key XID KEYS...: types the keys with the pointer over the window (X sends
# keys to the window under the pointer).
e2e_key() {
  local xid="$1" x y w h
  shift
  read -r x y w h <<<"$(e2e_geometry "$xid")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.1 key --clearmodifiers "$@"
}
