#!/usr/bin/env bash
# Mouse and keys on one picture window: drag, a jittery click, arrows, digits,
# shaping with Ctrl-click and T, sinking with S and Shift-click, then Esc.
source "$(dirname "$0")/lib.sh"

convert -size 160x120 xc:'rgb(30,160,40)' -fill 'rgb(200,50,60)' -draw 'rectangle 30,20 129,99' \
  "$e2e_scratch/box.gif"
convert -size 100x100 xc:navy "$e2e_scratch/under.gif"
e2e_launch "$(e2e_windows_path "$e2e_scratch/under.gif")"
under="$(e2e_wait_window vemlo)"
e2e_hand_over "$(e2e_windows_path "$e2e_scratch/box.gif")"
window="$(e2e_wait_window vemlo 2 | grep -vx "$under")"
e2e_wait_geometry "$window" "560 452 160 120"

# A drag of 40 × 30 in two steps moves the window by as much; waiting for the
# first step keeps Wine from merging the two moves into one.
xdotool mousemove 600 480 mousedown 1 mousemove 620 495
e2e_wait_geometry "$window" "580 467 160 120"
xdotool mousemove 640 510 mouseup 1
e2e_wait_geometry "$window" "600 482 160 120"

# A press and release 3 pixels apart is still a click: the window reduces to
# 20 × 16 at factor 8, keeping the release point (653, 523) in place.
xdotool mousemove 650 520 mousedown 1 mousemove 653 523 mouseup 1
e2e_wait_geometry "$window" "647 518 20 16"
xdotool mousemove 650 520 click 1
e2e_wait_geometry "$window" "626 505 160 120"

# Arrows move by 16 pixels.
e2e_key "$window" Left Up
e2e_wait_geometry "$window" "610 489 160 120"
e2e_key "$window" Right Right Down
e2e_wait_geometry "$window" "642 505 160 120"

# Digit 4 reduces every window at factor 4 around its centre; 1 returns them.
e2e_key "$window" 4
e2e_wait_geometry "$window" "702 550 40 30"
e2e_key "$window" 1
e2e_wait_geometry "$window" "642 505 160 120"

# Ctrl-click shapes the window to the box; T takes the shape off again.
xdotool mousemove 700 540 keydown ctrl click 1 keyup ctrl
e2e_wait_until "Ctrl-click to shape the window" e2e_probe_line 642 505 " shaped "
e2e_key "$window" t
e2e_wait_until "T to take the shape off" e2e_probe_line 642 505 " - [0-9]+$"

# S sinks the window below the other; Tab on the other brings it back to the
# foreground; Shift-click sinks it again without changing its size (both would
# come from the one click, so the rectangle is checked with the sink).
# rect_at ROW: the rectangle of the image window at that place in the Z order.
rect_at() { e2e_probe | sed -n "$1p" | awk '{print $2, $3, $4, $5}'; }
e2e_key "$window" s
e2e_wait_until "S to sink the window" e2e_prints "642 505 802 625" rect_at '$'
e2e_key "$under" Tab
e2e_wait_until "Tab to bring the next window forward" e2e_prints "642 505 802 625" rect_at 1
xdotool mousemove 700 540 keydown shift click 1 keyup shift
e2e_wait_until "Shift-click to sink the window at its size" e2e_prints "642 505 802 625" rect_at '$'

e2e_key "$window" Escape
e2e_wait_count 1
e2e_key "$under" Escape
e2e_wait_gone "$e2e_pid"
echo ok
