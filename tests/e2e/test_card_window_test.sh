#!/usr/bin/env bash
# The window shows the built-in test card at its own size, centred in the work
# area, every pixel as drawn; a right click closes it and ends the program.
source "$(dirname "$0")/lib.sh"

e2e_launch
window="$(e2e_wait_window vemlo)"
read -r x y width height <<<"$(e2e_geometry "$window")"
[ "$width $height" = "203 121" ] || fail "window is ${width}x${height}, not 203x121"
[ "$x $y" = "538 451" ] || fail "window at $x,$y, not centred at 538,451"

sleep 0.3
e2e_screenshot "$e2e_scratch/screen.png"
# Pixel (x, y) of the card is red x, green 2y, blue 200 or 40 in a 16-pixel checkerboard.
mismatches="$(e2e_pixels "$e2e_scratch/screen.png" "$x" "$y" "$width" "$height" | awk '
  { blue = ((int($1 / 16) + int($2 / 16)) % 2) ? 200 : 40
    if ($3 != $1 % 256 || $4 != (2 * $2) % 256 || $5 != blue) bad++ ; n++ }
  END { print (n == 203 * 121) ? bad + 0 : "missing pixels: " n }')"
[ "$mismatches" = 0 ] || fail "screenshot differs from the test card: $mismatches"

xdotool mousemove $((x + 20)) $((y + 20)) click 3
for _ in $(seq 50); do e2e_process_gone "$e2e_pid" && break; sleep 0.1; done
e2e_process_gone "$e2e_pid" || fail "the program did not end after the right click"
echo "ok"
