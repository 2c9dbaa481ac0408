#!/usr/bin/env bash
# A PNG or AVIF with its own transparency opens at its size over a
# checkerboard; a Ctrl-click cuts the window to its opaque parts, so the
# desktop shows through the transparent ones.  A WebP or HEIC photo opens at
# its size and reduces with a click.
source "$(dirname "$0")/lib.sh"

# 200 × 120, transparent but for a card at (40, 20)-(159, 99) with a
# transparent window at (80, 45)-(119, 74).
convert -size 200x120 xc:none -fill 'rgb(200,40,30)' -draw 'rectangle 40,20 159,99' \
  -region 40x30+80+45 -alpha transparent +region "PNG32:$e2e_scratch/sticker.png"
avifenc --lossless "$e2e_scratch/sticker.png" "$e2e_scratch/sticker.avif" >/dev/null
convert -size 240x160 gradient:yellow-blue "$e2e_scratch/gradient.png"
cwebp -quiet -q 90 "$e2e_scratch/gradient.png" -o "$e2e_scratch/gradient.webp"
heif-enc -q 80 "$e2e_scratch/gradient.png" -o "$e2e_scratch/gradient.heic" >/dev/null

for sticker in sticker.png sticker.avif; do
  e2e_open_centred "$e2e_scratch/$sticker" 200 120
  e2e_wait_until "$sticker: the card over the checkerboard" \
    e2e_pixels_are "1 1 255 255 255" "9 1 204 204 204" "50 30 200 40 30"

  # Cut to its opaque parts, the window shows the desktop through the transparent ones.
  xdotool mousemove $((x + 50)) $((y + 30)) keydown ctrl click 1 keyup ctrl
  e2e_wait_until "$sticker: Ctrl-click to shape the window" e2e_probe_line "$x" "$y" " shaped "
  e2e_wait_until "$sticker: the desktop through the transparent parts" \
    e2e_pixels_are "1 1 desktop" "195 115 desktop" "100 60 desktop" \
    "50 30 200 40 30" "150 90 200 40 30" "70 60 200 40 30"
  xdotool mousemove $((x + 50)) $((y + 30)) click 3
  e2e_wait_gone "$e2e_pid"
done

for photo in gradient.webp gradient.heic; do
  e2e_open_centred "$e2e_scratch/$photo" 240 160
  # A click at (x + 80, y + 40) reduces to 30 × 20 at factor 8 keeping that point.
  xdotool mousemove $((x + 80)) $((y + 40)) click 1
  e2e_wait_geometry "$window" "$((x + 80 - 10)) $((y + 40 - 5)) 30 20"
  xdotool mousemove $((x + 75)) $((y + 38)) click 3
  e2e_wait_gone "$e2e_pid"
done
echo ok
