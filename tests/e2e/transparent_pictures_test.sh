#!/usr/bin/env bash
# A PNG with its own transparency opens at its size over a checkerboard; a
# Ctrl-click cuts the window to its opaque parts, so the desktop shows through
# the transparent ones.  A WebP opens at its size and reduces with a click.
source "$(dirname "$0")/lib.sh"

# 200 × 120, transparent but for a card at (40, 20)-(159, 99) with a
# transparent window at (80, 45)-(119, 74).
convert -size 200x120 xc:none -fill 'rgb(200,40,30)' -draw 'rectangle 40,20 159,99' \
  -region 40x30+80+45 -alpha transparent +region "PNG32:$e2e_scratch/sticker.png"
convert -size 240x160 gradient:yellow-blue "$e2e_scratch/gradient.png"
cwebp -quiet -q 90 "$e2e_scratch/gradient.png" -o "$e2e_scratch/gradient.webp"

e2e_launch "$(e2e_windows_path "$e2e_scratch/sticker.png")"
window="$(e2e_wait_window vemlo)"
x=$(((1280 - 200) / 2)); y=$(((1024 - 120) / 2))
e2e_wait_geometry "$window" "$x $y 200 120"
sleep 0.3
e2e_screenshot "$e2e_scratch/before.png"
[ "$(e2e_pixel "$e2e_scratch/before.png" $((x + 1)) $((y + 1)))" = "255 255 255" ] &&
  [ "$(e2e_pixel "$e2e_scratch/before.png" $((x + 9)) $((y + 1)))" = "204 204 204" ] ||
  fail "the transparent parts are not shown over the checkerboard"
[ "$(e2e_pixel "$e2e_scratch/before.png" $((x + 50)) $((y + 30)))" = "200 40 30" ] || fail "the card is not shown"

xdotool mousemove $((x + 50)) $((y + 30)) keydown ctrl click 1 keyup ctrl
sleep 0.5
e2e_probe_line "$x" "$y" | grep -q " shaped " || fail "Ctrl-click did not shape the window"
e2e_screenshot "$e2e_scratch/after.png"
desktop="$(e2e_pixel "$e2e_scratch/after.png" $((x - 5)) $((y + 60)))"  # beside the window
for point in "1 1" "195 115" "100 60"; do
  read -r px py <<<"$point"
  [ "$(e2e_pixel "$e2e_scratch/after.png" $((x + px)) $((y + py)))" = "$desktop" ] ||
    fail "the transparent pixel ($px, $py) does not show the desktop"
done
for point in "50 30" "150 90" "70 60"; do
  read -r px py <<<"$point"
  [ "$(e2e_pixel "$e2e_scratch/after.png" $((x + px)) $((y + py)))" = "200 40 30" ] ||
    fail "the opaque pixel ($px, $py) lost its colour"
done
xdotool mousemove $((x + 50)) $((y + 30)) sleep 0.2 click 3
e2e_wait_gone "$e2e_pid"

e2e_launch "$(e2e_windows_path "$e2e_scratch/gradient.webp")"
window="$(e2e_wait_window vemlo)"
x=$(((1280 - 240) / 2)); y=$(((1024 - 160) / 2))
e2e_wait_geometry "$window" "$x $y 240 160"
# A click at (x + 80, y + 40) reduces to 30 × 20 at factor 8 keeping that point.
xdotool mousemove $((x + 80)) $((y + 40)) click 1
e2e_wait_geometry "$window" "$((x + 80 - 10)) $((y + 40 - 5)) 30 20"
xdotool mousemove $((x + 75)) $((y + 38)) sleep 0.2 click 3
e2e_wait_gone "$e2e_pid"
echo ok
