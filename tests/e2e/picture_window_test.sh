#!/usr/bin/env bash
# A GIF and a JPEG open at their own size, centred, showing their decoded
# pixels; a click reduces at factor 8 around the clicked point and a second
# click returns; a right click closes and the program ends.
source "$(dirname "$0")/lib.sh"

convert -size 203x121 -seed 7 plasma:fractal -colors 200 "$e2e_scratch/plasma.gif"
convert -size 320x200 gradient:red-blue -quality 95 "$e2e_scratch/gradient.jpg"
convert "$e2e_scratch/gradient.jpg" "$e2e_scratch/gradient-decoded.png"

check_picture() {  # check_picture FILE REFERENCE WIDTH HEIGHT
  local window x y
  e2e_open_centred "$1" "$3" "$4"
  e2e_wait_until "$1 to show as decoded" e2e_screen_shows "$x $y $3 $4" "$2"

  # A click at (x + 80, y + 40) reduces to ceil(w / 8) × ceil(h / 8) keeping that point.
  local cx=$((x + 80)) cy=$((y + 40)) rw=$((($3 + 7) / 8)) rh=$((($4 + 7) / 8))
  xdotool mousemove $cx $cy click 1
  e2e_wait_geometry "$window" "$((cx - 80 * rw / $3)) $((cy - 40 * rh / $4)) $rw $rh"
  xdotool mousemove $((cx - 80 * rw / $3 + 2)) $((cy - 40 * rh / $4 + 2)) click 1
  e2e_wait_until "a click on the reduced window to return to full size" \
    e2e_prints "$3 $4" e2e_size "$window"

  local w h
  read -r x y w h <<<"$(e2e_geometry "$window")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
  e2e_wait_gone "$e2e_pid"
}

check_picture "$e2e_scratch/plasma.gif" "$e2e_scratch/plasma.gif" 203 121
check_picture "$e2e_scratch/gradient.jpg" "$e2e_scratch/gradient-decoded.png" 320 200
echo ok
