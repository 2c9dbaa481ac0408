#!/usr/bin/env bash
# A second start hands its path to the running instance and ends; files dropped
# from a file manager replace a picture or open new windows; an unreadable file
# gives the error image; holding Esc closes every window and ends the program.
source "$(dirname "$0")/lib.sh"

convert -size 300x200 xc:orange "$e2e_scratch/first picture.gif"
convert -size 120x80 xc:navy "$e2e_scratch/small.gif"
convert -size 90x60 gradient:white-black -quality 95 "$e2e_scratch/with blanks.jpg"
echo "not a picture" >"$e2e_scratch/notes.txt"

e2e_launch "$(e2e_windows_path "$e2e_scratch/first picture.gif")"
first="$(e2e_wait_window vemlo)"
e2e_wait_geometry "$first" "490 412 300 200"
running_pid="$(e2e_probe | awk '{print $NF}')"

# A second start with a path opens it in the running instance and ends.
e2e_hand_over "$(e2e_windows_path "$e2e_scratch/small.gif")"
e2e_wait_count 2
[ "$(e2e_probe | awk '{print $NF}' | sort -u)" = "$running_pid" ] || fail "a second process shows windows"
# foreground_size: the size of the image window in the foreground.
foreground_size() { e2e_probe | awk '$7 == "foreground" {print $4 - $2, $5 - $3}'; }
e2e_wait_until "the handed-over picture in the foreground" e2e_prints "120 80" foreground_size

# Without a path it opens another logo; an unreadable file gives the error image.
e2e_hand_over
e2e_wait_count 3
e2e_hand_over "$(e2e_windows_path "$e2e_scratch/notes.txt")"
e2e_wait_count 4
# shaped_logo_and_error: true when a shaped logo and a shaped error image are visible.
shaped_logo_and_error() {
  local windows
  windows="$(e2e_probe | awk '$6 == "visible" {print $4 - $2, $5 - $3, $8}')"
  echo "$windows"
  grep -qx "156 156 shaped" <<<"$windows" && grep -qx "173 186 shaped" <<<"$windows"
}
e2e_wait_until "a shaped logo and a shaped error image" shaped_logo_and_error
# Right clicks on their visible parts (the dot of the question mark, the
# card's lower-right arm) close the error image and the logo.
# corner_of_width WIDTH: prints "X Y" of a visible window that wide.
corner_of_width() {
  local id x y w h
  for id in $(xdotool search --onlyvisible --name '^vemlo$'); do
    read -r x y w h <<<"$(e2e_geometry "$id")"
    [ "$w" = "$1" ] && { echo "$x $y"; return 0; }
  done
  return 1
}
e2e_wait_until "the error image on X" corner_of_width 173
read -r ex ey <<<"$e2e_seen"
xdotool mousemove $((ex + 82)) $((ey + 165)) click 3
e2e_wait_count 3
e2e_wait_until "the logo on X" corner_of_width 156
read -r lx ly <<<"$e2e_seen"
xdotool mousemove $((lx + 120)) $((ly + 120)) click 3
e2e_wait_count 2
xdotool search --onlyvisible --name '^vemlo$' | grep -qx "$first" || fail "the wrong window closed"

# One file dropped on the lower-right quarter of a full-size window replaces its
# picture, keeping that corner; the path has blanks.
read -r x y w h <<<"$(e2e_geometry "$first")"
e2e_drop "$first" $((x + w - 20)) $((y + h - 20)) "$e2e_scratch/with blanks.jpg"
e2e_wait_geometry "$first" "$((x + w - 90)) $((y + h - 60)) 90 60"
e2e_wait_count 2

# One file dropped on a reduced window opens a new window and leaves it alone.
xdotool mousemove $((x + w - 45)) $((y + h - 30)) click 1
e2e_wait_until "a click to reduce the window to 16 × 16" e2e_prints "16 16" e2e_size "$first"
read -r rx ry _ _ <<<"$(e2e_geometry "$first")"
e2e_drop "$first" $((rx + 5)) $((ry + 5)) "$e2e_scratch/small.gif"
e2e_wait_count 3
e2e_wait_geometry "$first" "$rx $ry 16 16"

# Several files dropped on any window open a new window each.
other="$(e2e_wait_window vemlo 2 | grep -vx "$first" | head -1)"
read -r ox oy _ _ <<<"$(e2e_geometry "$other")"
e2e_drop "$other" $((ox + 10)) $((oy + 10)) "$e2e_scratch/small.gif" "$e2e_scratch/with blanks.jpg"
e2e_wait_count 5

# Home stacks them in the centre; holding Esc there closes them one by one and
# the program ends.
# stacked: prints the centres of the visible image windows; true when every one
# is the screen's centre (to the rounding of an odd size).
stacked() {
  e2e_probe | awk '$6 == "visible" {cx = int(($2 + $4) / 2); cy = int(($3 + $5) / 2); print cx, cy
                                     if (cx < 639 || cx > 640 || cy < 511 || cy > 512) off = 1}
                   END {exit off}'
}
e2e_key "$other" Home
e2e_wait_until "Home to stack the windows in the centre" stacked
xdotool mousemove 640 512 keydown Escape
# The key goes up whatever the wait finds: it would repeat into later tests.
status=0
(e2e_wait_gone "$e2e_pid") || status=$?
xdotool keyup Escape
[ $status = 0 ] || exit $status
echo ok
