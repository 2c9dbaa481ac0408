#!/usr/bin/env bash
# An animated GIF plays: its solid-colour frames show in order, each for its
# delay, round and round; P pauses it and ] steps it a frame on.  A Ctrl-click
# on an animated sticker cuts its window to each frame's own outline, so the
# desktop shows through whatever each frame leaves transparent.
source "$(dirname "$0")/lib.sh"

watch="$e2e_tools/first-pixel"

# Red, green and blue for half a second each, for ever.
convert -delay 50 -size 120x80 xc:red xc:lime xc:blue -loop 0 "$e2e_scratch/colours.gif"
# 120 × 80, transparent but for a white square in the middle in both frames
# and a red one at the left in the first, at the right in the second (large
# enough together to make a shape); each frame's rectangle cleared before the next.
convert -dispose Background -delay 100 \
  \( -size 120x80 xc:none -fill white -draw 'rectangle 45,25 74,54' -fill red -draw 'rectangle 5,25 34,54' \) \
  \( -size 120x80 xc:none -fill white -draw 'rectangle 45,25 74,54' -fill red -draw 'rectangle 85,25 114,54' \) \
  -loop 0 "$e2e_scratch/sticker.gif"

# activate: a started program's window is not active under Wine without a
# window manager, and keys reach the active one: a drag of 20 pixels
# activates it (and moves x along).
activate() {
  xdotool mousemove $((x + 60)) $((y + 40)) mousedown 1 mousemove $((x + 80)) $((y + 40)) mouseup 1
  x=$((x + 20))
  e2e_wait_geometry "$window" "$x $y 120 80"
  e2e_wait_until "the dragged window in the foreground" e2e_probe_line "$x" "$y" " foreground "
}

# close_window: a right click on the window closes it and ends the program.
close_window() {
  xdotool mousemove $((x + 60)) $((y + 40)) click 3
  e2e_wait_gone "$e2e_pid"
}

e2e_open_centred "$e2e_scratch/colours.gif" 120 80
"$watch" $((x + 60)) $((y + 40)) --watch 4000 >"$e2e_scratch/shown.txt"
# Each change of colour: the next frame's colour, half a second after the last
# change (the pixel is read every millisecond; the bounds allow for a loaded
# machine's late timers, not for a frame skipped or shown twice as long).
awk 'BEGIN { next_of["ff0000"] = "00ff00"; next_of["00ff00"] = "0000ff"; next_of["0000ff"] = "ff0000" }
     NR > 1 && ($2 in next_of) {
       if (shown != "" && $2 != next_of[shown]) { print "after " shown " came " $2 " at " $1 " ms"; bad = 1 }
       if (shown != "" && seen && ($1 - since < 300 || $1 - since > 800)) {
         print shown " lasted " $1 - since " ms"; bad = 1 }
       seen = shown != ""; shown = $2; since = $1; changes++ }
     END { if (changes < 6) { print "only " changes " frames shown in 4 s"; bad = 1 }; exit bad }' \
  "$e2e_scratch/shown.txt" || fail "the frames did not show in order at their delays: $(tr '\n' ' ' <"$e2e_scratch/shown.txt")"

# Paused, the frame stays; ] shows the next one, and it stays too.
activate
e2e_key "$window" p
shown_colour() { "$watch" $((x + 60)) $((y + 40)); }
paused="$(shown_colour)"
"$watch" $((x + 60)) $((y + 40)) --watch 1500 >"$e2e_scratch/paused.txt"
[ "$(wc -l <"$e2e_scratch/paused.txt")" = 1 ] || fail "the paused animation went on: $(tr '\n' ' ' <"$e2e_scratch/paused.txt")"
declare -A after=([ff0000]=00ff00 [00ff00]=0000ff [0000ff]=ff0000)
e2e_key "$window" bracketright
e2e_wait_until "] to show the frame after $paused" e2e_prints "${after[$paused]}" shown_colour
"$watch" $((x + 60)) $((y + 40)) --watch 1500 >"$e2e_scratch/stepped.txt"
[ "$(wc -l <"$e2e_scratch/stepped.txt")" = 1 ] || fail "the stepped animation went on: $(tr '\n' ' ' <"$e2e_scratch/stepped.txt")"
close_window

e2e_open_centred "$e2e_scratch/sticker.gif" 120 80
xdotool mousemove $((x + 60)) $((y + 40)) keydown ctrl click 1 keyup ctrl
e2e_wait_until "Ctrl-click to shape the sticker" e2e_probe_line "$x" "$y" " shaped "
# Each frame shows its own red square and the desktop where the other's was.
left_frame=("15 40 255 0 0" "100 40 desktop" "60 40 255 255 255" "40 40 desktop")
right_frame=("15 40 desktop" "100 40 255 0 0" "60 40 255 255 255" "80 40 desktop")
e2e_wait_until "the first frame cut to its outline" e2e_pixels_are "${left_frame[@]}"
e2e_wait_until "the second frame cut to its outline" e2e_pixels_are "${right_frame[@]}"
e2e_wait_until "the first frame cut to its outline again" e2e_pixels_are "${left_frame[@]}"
close_window
