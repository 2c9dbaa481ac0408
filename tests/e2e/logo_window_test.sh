#!/usr/bin/env bash
# Started without a path the program shows the logo, cut to the card's L shape,
# vertically centred beside the hidden help dialog; a click opens the help.
# A file that is not a picture shows the error image cut to its question mark.
source "$(dirname "$0")/lib.sh"

e2e_launch
window="$(e2e_wait_window vemlo)"
read -r x y width height <<<"$(e2e_geometry "$window")"
[ "$width $height $y" = "156 156 434" ] || fail "logo at $x,$y size ${width}x${height}"

sleep 0.3
e2e_screenshot "$e2e_scratch/logo.png"
# The cut-away quarter shows the bare root window (black); the card does not.
[ "$(e2e_pixel "$e2e_scratch/logo.png" $((x + 10)) $((y + 10)))" = "0 0 0" ] ||
  fail "the top-left quarter of the logo is not cut away"
for corner in "$((x + 140)) $((y + 140))" "$((x + 20)) $((y + 140))" "$((x + 140)) $((y + 20))"; do
  [ "$(e2e_pixel "$e2e_scratch/logo.png" $corner)" != "0 0 0" ] || fail "card missing at $corner"
done

xdotool mousemove $((x + 120)) $((y + 120)) click 1
help_window=""
for _ in $(seq 50); do
  for id in $(xdotool search --onlyvisible --class vemlo.exe 2>/dev/null); do
    [ "$id" = "$window" ] && continue
    read -r _ _ w h <<<"$(e2e_geometry "$id")"
    [ "$h" -gt 300 ] && help_window="$id"  # not the icon bar, a 16-pixel strip
  done
  [ -n "$help_window" ] && break
  sleep 0.1
done
[ -n "$help_window" ] || fail "the help dialog did not show"
read -r hx _ hw _ <<<"$(e2e_geometry "$help_window")"
# The logo's right edge lies 32 pixels right of the dialog's (frame included).
[ $((x + 156 - 32 - hx - hw)) -ge 0 ] && [ $((x + 156 - 32 - hx - hw)) -le 8 ] ||
  fail "logo right edge $((x + 156)) is not 32 pixels right of the help dialog ($((hx + hw)))"

xdotool mousemove $((x + 120)) $((y + 120)) click 3
e2e_wait_gone "$e2e_pid"

echo "not a picture" >"$e2e_scratch/notes.txt"
e2e_launch "$(e2e_windows_path "$e2e_scratch/notes.txt")"
window="$(e2e_wait_window vemlo)"
e2e_wait_geometry "$window" "553 419 173 186"
sleep 0.3
e2e_screenshot "$e2e_scratch/error.png"
# The green surround is cut away (pinholes inside the letters, filled by the
# mask's clean-up, may keep a few pixels of it), ERROR shows green letters in
# its top band, and the dot of the question mark is black.
area="$(e2e_pixels "$e2e_scratch/error.png" 553 419 173 186)"
[ "$(awk '$3 == 0 && $4 == 192 && $5 == 0' <<<"$area" | wc -l)" -lt 20 ] || fail "the surround is not cut away"
[ "$(awk '$2 < 60 && $4 > $3 + 40 && $4 > $5 + 40' <<<"$area" | wc -l)" -gt 300 ] ||
  fail "no green ERROR letters"
read -r r g b <<<"$(e2e_pixel "$e2e_scratch/error.png" $((553 + 82)) $((419 + 165)))"
[ "$r" -lt 80 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ] || fail "the question mark's dot is $r $g $b"
xdotool mousemove $((553 + 82)) $((419 + 165)) click 3
e2e_wait_gone "$e2e_pid"
echo ok
