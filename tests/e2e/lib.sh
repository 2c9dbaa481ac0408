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
  local status=$? pid
  # What the program said tells a failure apart from a program that did not start.
  if [ "$status" != 0 ] && [ -s "$e2e_scratch/vemlo.log" ]; then
    echo "vemlo.log:" >&2
    tail -20 "$e2e_scratch/vemlo.log" >&2
  fi
  for pid in "${e2e_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  # Closing a window ends the program; give Wine time to end its own processes.
  [ -z "${e2e_own_session:-}" ] || session_stop
  rm -rf "$e2e_scratch"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every wait returns as soon as its condition holds, so its deadline costs
# nothing on a quiet machine; it is generous for a loaded one, where a first
# Wine start alone can take many seconds.
e2e_wait_seconds="${VEMLO_E2E_WAIT_SECONDS:-60}"

# e2e_wait_until WHAT COMMAND...: runs the command until it succeeds, for up to
# e2e_wait_seconds; its last output (what it saw) stays in e2e_seen and names
# the failure, with WHAT, when the wait gives up.  The command must not call fail.
e2e_wait_until() {
  local what="$1" deadline=$((SECONDS + e2e_wait_seconds))
  shift
  until e2e_seen="$("$@" 2>&1)"; do
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "waited ${e2e_wait_seconds} s for $what; saw: ${e2e_seen:-nothing}"
    sleep 0.1
  done
}

# e2e_prints EXPECTED COMMAND...: prints the command's output; true when it is EXPECTED.
e2e_prints() {
  local output
  output="$("${@:2}")"
  echo "$output"
  [ "$output" = "$1" ]
}

# e2e_settle: the pause before checking that something did NOT happen.  Where
# the test can, it first waits for a positive sign that the program has taken
# the input, so that only a wrong extra effect could still be on its way.
e2e_settle() { sleep 1; }

# e2e_launch ARGS...: starts vemlo.exe with the arguments; its pid goes to e2e_pid.
e2e_launch() {
  # The start would hand its arguments to any image window still there (of a
  # program still ending, or left by a failed test), and show nothing itself.
  e2e_wait_until "no image window before a new start" e2e_prints "" e2e_probe
  wine "$e2e_exe" "$@" >>"$e2e_scratch/vemlo.log" 2>&1 &
  e2e_pid=$!
  e2e_pids+=("$e2e_pid")
}

# e2e_hand_over ARGS...: a second start of vemlo.exe, which hands its arguments
# to the running program and ends; fails when it does not end or fails.
e2e_hand_over() {
  local pid status=0
  wine "$e2e_exe" "$@" >>"$e2e_scratch/vemlo.log" 2>&1 &
  pid=$!
  e2e_pids+=("$pid")
  e2e_wait_gone "$pid"
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "the second start with '$*' ended with status $status"
}

# e2e_windows_titled TITLE COUNT: prints the X ids of the visible windows with
# that exact title; true when there are at least COUNT.
e2e_windows_titled() {
  local ids
  ids="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)"
  echo "$ids"
  [ -n "$ids" ] && [ "$(wc -l <<<"$ids")" -ge "$2" ]
}

# e2e_wait_window TITLE [COUNT]: waits for COUNT (1) visible windows with that
# exact title and prints their X ids.
e2e_wait_window() {
  e2e_wait_until "${2:-1} visible window(s) titled '$1'" e2e_windows_titled "$1" "${2:-1}"
  echo "$e2e_seen"
}

# e2e_geometry XID: prints "X Y WIDTH HEIGHT" of the window on the screen.
e2e_geometry() {
  # Without an id xwininfo would wait for a mouse click forever.
  [ -n "$1" ] && [ "$1" != 0 ] || { echo "e2e_geometry: no window id" >&2; return 1; }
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

# e2e_process_gone PID: true when the process has ended (a zombie counts as
# ended); otherwise prints its state and command.
e2e_process_gone() {
  local state stat
  state="$(ps -o stat=,args= -p "$1" 2>/dev/null)" || return 0
  read -r stat _ <<<"$state"
  case "$stat" in ""|Z*) return 0 ;; esac
  echo "still running: $state"
  return 1
}

# e2e_windows_path FILE: the path as the program sees it under Wine (Z:\...).
e2e_windows_path() { winepath -w "$1" 2>/dev/null; }

# e2e_wait_gone PID: waits for the process to end.
e2e_wait_gone() { e2e_wait_until "process $1 to end" e2e_process_gone "$1"; }

# e2e_wait_geometry XID "X Y W H": waits until the window has that geometry.
e2e_wait_geometry() {
  e2e_wait_until "window $1 at '$2' (X Y W H)" e2e_prints "$2" e2e_geometry "$1"
}

# e2e_open_centred FILE WIDTH HEIGHT: starts vemlo on FILE and waits for its
# window at its size, centred on the 1280 × 1024 screen; sets window, x and y
# (the caller's locals, when it has them).
e2e_open_centred() {
  e2e_launch "$(e2e_windows_path "$1")"
  window="$(e2e_wait_window vemlo)"
  x=$(((1280 - $2) / 2)); y=$(((1024 - $3) / 2))
  e2e_wait_geometry "$window" "$x $y $2 $3"
}

# e2e_size XID: prints "WIDTH HEIGHT" of the window.
e2e_size() { local x y w h; read -r x y w h <<<"$(e2e_geometry "$1")"; echo "$w $h"; }

# e2e_screen_shows "X Y W H" PICTURE [TOLERANCE]: true when the area of a fresh
# screenshot shows exactly the picture's pixels, or with TOLERANCE each channel
# of each pixel within that many levels; otherwise says how far they differ.
e2e_screen_shows() {
  local x y w h differing
  read -r x y w h <<<"$1"
  e2e_screenshot "$e2e_scratch/shot.png"
  convert "$e2e_scratch/shot.png" -crop "${w}x${h}+${x}+${y}" +repage "$e2e_scratch/area.png"
  if [ -n "${3:-}" ]; then
    differing="$(e2e_peak_difference "$e2e_scratch/area.png" "$2")"
    [ "$differing" -le "$3" ] || { echo "a channel differs by $differing levels" >&2; return 1; }
    return 0
  fi
  differing="$(compare -metric AE "$e2e_scratch/area.png" "$2" null: 2>&1 || true)"
  [ "$differing" = 0 ] || { echo "$differing pixels differ" >&2; return 1; }
}

# e2e_peak_difference PICTURE PICTURE: prints the largest difference of any
# channel of any pixel, in 8-bit levels (ImageMagick counts in 16-bit ones);
# 255 for pictures of different sizes, which compare would search one in the other.
e2e_peak_difference() {
  if [ "$(identify -format '%w %h\n' "$1" "$2" | sort -u | wc -l)" != 1 ]; then echo 255; return; fi
  compare -metric PAE "$1" "$2" null: 2>&1 | awk '{ printf "%d\n", $1 / 257 + 0.5 }' || true
}

# e2e_pixel SCREENSHOT X Y: prints "r g b" of one screen pixel.
e2e_pixel() {
  e2e_pixels "$1" "$2" "$3" 1 1 | awk '{print $3, $4, $5}'
}

# e2e_pixels_are "DX DY COLOUR"...: on a fresh screenshot, each pixel at the
# offset from the window's corner (the caller's x and y) has that colour ("R G
# B", or "desktop" for the colour just left of the window); otherwise prints
# the first that differs.
e2e_pixels_are() {
  local shot="$e2e_scratch/shot.png" point dx dy colour seen desktop
  e2e_screenshot "$shot"
  desktop="$(e2e_pixel "$shot" $((x - 5)) $((y + 10)))"
  for point in "$@"; do
    read -r dx dy colour <<<"$point"
    [ "$colour" = desktop ] && colour="$desktop"
    seen="$(e2e_pixel "$shot" $((x + dx)) $((y + dy)))"
    [ "$seen" = "$colour" ] || { echo "($dx, $dy) is $seen, not $colour"; return 1; }
  done
}

e2e_tools="${VEMLO_TOOLS_DIR:-$e2e_root/build/native/tools}"

# e2e_probe: the viewer's image windows as Win32 sees them, top of the Z order
# first: "HWND LEFT TOP RIGHT BOTTOM visible|hidden foreground|- shaped|- PID".
e2e_probe() { wine "$(dirname "$e2e_exe")/vemlo-probe.exe" 2>/dev/null | tr -d '\r'; }

# e2e_probe_count: how many visible image windows there are.
e2e_probe_count() { e2e_probe | grep -c " visible " || true; }

# e2e_wait_count N: waits until exactly N image windows are visible.
e2e_wait_count() { e2e_wait_until "$1 visible image windows" e2e_prints "$1" e2e_probe_count; }

# e2e_probe_line X Y REGEX: prints the probe's line of the image window whose
# top-left corner is (X, Y); true when it matches the regular expression.
e2e_probe_line() {
  local line
  line="$(e2e_probe | awk -v x="$1" -v y="$2" '$2 == x && $3 == y')"
  echo "${line:-no image window at ($1, $2)}"
  [[ "$line" =~ $3 ]]
}

# e2e_drop XID X Y FILE...: drops the files on the window at the screen point, as a file manager does.
e2e_drop() { "$e2e_tools/xdnd-drop" "$@" || fail "the drop on $1 was not taken"; }

# e2e_key XID KEYS...: types the keys with the pointer over the window (X sends
# keys to the window under the pointer; X takes the move before the keys).
e2e_key() {
  local xid="$1" x y w h
  shift
  read -r x y w h <<<"$(e2e_geometry "$xid")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) key --clearmodifiers "$@"
}
