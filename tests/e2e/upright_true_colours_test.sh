#!/usr/bin/env bash
# Pictures on screen stand upright and show in the display's colours: an Adobe
# RGB photo shows as Pillow converts it to sRGB, a photo stored on its side
# stands upright and the C key turns its window about its centre, and on a
# display whose profile is Adobe RGB an sRGB photo shows converted to it.
source "$(dirname "$0")/lib.sh"

adobe=/usr/share/color/icc/compatibleWithAdobeRGB1998.icc
pillow_colour="$e2e_root/tests/unit/support/pillow_colour.py"
sideways="$e2e_root/tests/fixtures/jpeg/sideways.jpg"

# close_window XID: a right click on the window closes it and ends the program.
close_window() {
  local x y w h
  read -r x y w h <<<"$(e2e_geometry "$1")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
  e2e_wait_gone "$e2e_pid"
}

# converted SOURCE DESTINATION OUT.png: the photo's decoded samples as Pillow's
# ImageCms converts them between the profiles ("sRGB" for its own).
converted() {
  /usr/bin/python3 "$pillow_colour" RGB 120 80 "$e2e_scratch/samples" "$1" "$2"
  convert -size 120x80 -depth 8 "rgb:$e2e_scratch/samples.rgb" "$3"
}

# A photo with the Adobe RGB profile embedded as it is, its samples unchanged.
convert -size 120x80 -seed 11 plasma:fractal -sampling-factor 1x1 -quality 95 "$e2e_scratch/plain.jpg"
exiftool -q "-ICC_Profile<=$adobe" -o "$e2e_scratch/adobe.jpg" "$e2e_scratch/plain.jpg"
convert "$e2e_scratch/plain.jpg" -depth 8 "rgb:$e2e_scratch/samples"
convert "$e2e_scratch/plain.jpg" "$e2e_scratch/plain.png"
converted "$adobe" sRGB "$e2e_scratch/adobe-on-srgb.png"
converted sRGB "$adobe" "$e2e_scratch/srgb-on-adobe.png"
# The conversions must change the photo, or an ignored profile would pass.
for reference in adobe-on-srgb srgb-on-adobe; do
  [ "$(e2e_peak_difference "$e2e_scratch/plain.png" "$e2e_scratch/$reference.png")" -gt 8 ] ||
    fail "$reference hardly differs from the photo as stored"
done

e2e_open_centred "$e2e_scratch/adobe.jpg" 120 80
e2e_wait_until "the Adobe RGB photo in sRGB within 2" \
  e2e_screen_shows "$x $y 120 80" "$e2e_scratch/adobe-on-srgb.png" 2
close_window "$window"

# ImageMagick's -auto-orient is the independent reading of the orientation.
convert "$sideways" -auto-orient "$e2e_scratch/upright.png"
convert "$sideways" -auto-orient -rotate 90 "$e2e_scratch/turned.png"
e2e_open_centred "$sideways" 48 64
e2e_wait_until "the sideways photo upright" e2e_screen_shows "$x $y 48 64" "$e2e_scratch/upright.png" 2
# A started program's window is not active under Wine without a window
# manager, and keys reach the active one: a drag of 20 pixels activates it.
xdotool mousemove $((x + 24)) $((y + 32)) mousedown 1 mousemove $((x + 44)) $((y + 32)) mouseup 1
x=$((x + 20))
e2e_wait_geometry "$window" "$x $y 48 64"
e2e_wait_until "the dragged window in the foreground" e2e_probe_line "$x" "$y" " foreground "
# C turns it a quarter clockwise about its centre.
e2e_key "$window" c
e2e_wait_geometry "$window" "$((x - 8)) $((y + 8)) 64 48"
e2e_wait_until "the photo turned clockwise" e2e_screen_shows "$((x - 8)) $((y + 8)) 64 48" "$e2e_scratch/turned.png" 2
close_window "$window"

# The last check, since the profile belongs to the whole screen until taken away.
"$e2e_tools/x-display-profile" "$adobe" &
profile_pid=$!
e2e_pids+=("$profile_pid")
e2e_wait_until "the screen's display profile" bash -c 'xprop -root _ICC_PROFILE | grep -q CARDINAL'
e2e_open_centred "$e2e_scratch/plain.jpg" 120 80
e2e_wait_until "the sRGB photo in the display's Adobe RGB within 2" \
  e2e_screen_shows "$x $y 120 80" "$e2e_scratch/srgb-on-adobe.png" 2
close_window "$window"
kill -TERM "$profile_pid"
e2e_wait_gone "$profile_pid"
echo ok
