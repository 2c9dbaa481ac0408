#!/usr/bin/env bash
# Started without a path the program shows the logo, cut to the card's L shape,
# vertically centred beside the hidden help dialog; a click opens the help.
# A file that is not a picture shows the error image cut to its question mark.
source "$(dirname "$0")/lib.sh"

# logo_shown X Y: the logo is on the screen at (X, Y), its top-left quarter cut
# away to the bare root window (black), the card in the other three.
logo_shown() {
  local shot="$e2e_scratch/logo.png" corner dx dy
  e2e_screenshot "$shot"
  [ "$(e2e_pixel "$shot" $(($1 + 10)) $(($2 + 10)))" = "0 0 0" ] ||
    { echo "the top-left quarter is not cut away"; return 1; }
  for corner in "140 140" "20 140" "140 20"; do
    read -r dx dy <<<"$corner"
    [ "$(e2e_pixel "$shot" $(($1 + dx)) $(($2 + dy)))" != "0 0 0" ] ||
      { echo "no card at ($dx, $dy)"; return 1; }
  done
}

# size_and_top XID: prints "WIDTH HEIGHT TOP" of the window.
size_and_top() { local x y w h; read -r x y w h <<<"$(e2e_geometry "$1")"; echo "$w $h $y"; }

# help_dialog: prints the X id of the help dialog once it shows: a window of the
# program other than the logo, taller than the icon bar's 16 pixels.
help_dialog() {
  local id h
  for id in $(xdotool search --onlyvisible --class vemlo.exe 2>/dev/null); do
    [ "$id" = "$window" ] && continue
    read -r _ _ _ h <<<"$(e2e_geometry "$id" 2>/dev/null)"
    [ "${h:-0}" -gt 300 ] && { echo "$id"; return 0; }
  done
  return 1
}

# error_image_shown: the green surround of the error image at (553, 419) is cut
# away (pinholes inside the letters, filled by the mask's clean-up, may keep a
# few pixels of it), ERROR shows green letters in its top band, and the dot of
# the question mark is black.
error_image_shown() {
  local area r g b
  e2e_screenshot "$e2e_scratch/error.png"
  area="$(e2e_pixels "$e2e_scratch/error.png" 553 419 173 186)"
  [ "$(awk '$3 == 0 && $4 == 192 && $5 == 0' <<<"$area" | wc -l)" -lt 20 ] ||
    { echo "the surround is not cut away"; return 1; }
  [ "$(awk '$2 < 60 && $4 > $3 + 40 && $4 > $5 + 40' <<<"$area" | wc -l)" -gt 300 ] ||
    { echo "no green ERROR letters"; return 1; }
  read -r r g b <<<"$(e2e_pixel "$e2e_scratch/error.png" $((553 + 82)) $((419 + 165)))"
  [ "$r" -lt 80 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ] ||
    { echo "the question mark's dot is $r $g $b"; return 1; }
}

e2e_launch
window="$(e2e_wait_window vemlo)"
e2e_wait_until "the logo, 156 × 156 with its top at 434" \
  e2e_prints "156 156 434" size_and_top "$window"
read -r x y _ _ <<<"$(e2e_geometry "$window")"
e2e_wait_until "the logo cut to the card's L shape" logo_shown "$x" "$y"

xdotool mousemove $((x + 120)) $((y + 120)) click 1
e2e_wait_until "the help dialog to show" help_dialog
read -r hx _ hw _ <<<"$(e2e_geometry "$e2e_seen")"
# The logo's right edge lies 32 pixels right of the dialog's (frame included).
[ $((x + 156 - 32 - hx - hw)) -ge 0 ] && [ $((x + 156 - 32 - hx - hw)) -le 8 ] ||
  fail "logo right edge $((x + 156)) is not 32 pixels right of the help dialog ($((hx + hw)))"

xdotool mousemove $((x + 120)) $((y + 120)) click 3
e2e_wait_gone "$e2e_pid"

echo "not a picture" >"$e2e_scratch/notes.txt"
e2e_launch "$(e2e_windows_path "$e2e_scratch/notes.txt")"
window="$(e2e_wait_window vemlo)"
e2e_wait_geometry "$window" "553 419 173 186"
e2e_wait_until "the error image cut to its question mark" error_image_shown
xdotool mousemove $((553 + 82)) $((419 + 165)) click 3
e2e_wait_gone "$e2e_pid"
echo ok
