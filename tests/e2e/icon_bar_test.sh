#!/usr/bin/env bash
# The icon bar: a strip at the top centre, always on top, showing its normal
# picture; a hovered button lights up for a while; a click runs its command (seen
# in the image windows' geometry); the force-layout buttons act while held; keys
# typed on the bar act on the top image window; a drag moves the bar with its
# top snapping to the screen's edge; a right click minimises it.
source "$(dirname "$0")/lib.sh"

bar_strip="$e2e_root/resources/bar.gif"
bar_x=$(((1280 - 349) / 2))
# Button columns, left inclusive and right exclusive, in button order.
lefts=(0 19 44 67 85 101 128 159 183 198 208 218 228 238 248 258 268 326)
rights=(18 43 66 84 100 127 158 182 197 207 217 227 237 247 257 267 280 347)
REPEL=0 ATTRACT=1 SPREAD_TOP_RIGHT=2 SPREAD_ACROSS=3 STACK=4 SHRINK=5 SINK=6 TRANSPARENCY=7
FULL_SIZE=8 FACTOR_4=11 FACTOR_9=16
grip_x=$((bar_x + 300))

# picture NAME WIDTHxHEIGHT "BOX": a green GIF with a red box.
picture() {
  convert -size "$2" xc:'rgb(30,160,40)' -fill 'rgb(200,50,60)' -draw "rectangle $3" "$e2e_scratch/$1.gif"
}
picture a 300x200 "60,40 240,160"
picture b 200x120 "40,30 160,90"

button_x() { echo $((bar_x + (lefts[$1] + rights[$1]) / 2)); }

# Parks the pointer on the grip: over the bar, on no button, so no highlight stays.
park() { xdotool mousemove "$grip_x" 8; sleep 0.2; }

press() {  # press BUTTON: one click on the button
  xdotool mousemove "$(button_x "$1")" 8; sleep 0.2
  xdotool click 1; sleep 0.4
  park
}

hold() {  # hold BUTTON SECONDS
  xdotool mousemove "$(button_x "$1")" 8; sleep 0.2
  xdotool mousedown 1; sleep "$2"; xdotool mouseup 1; sleep 0.3
  park
}

size_of() { local x y w h; read -r x y w h <<<"$(e2e_geometry "$1")"; echo "$w $h"; }
centre_of() { local x y w h; read -r x y w h <<<"$(e2e_geometry "$1")"; echo "$((x + w / 2)) $((y + h / 2))"; }

expect_sizes() {  # expect_sizes "W H" "W H": sizes of A and B
  local tries=0
  while [ "$(size_of "$win_a")|$(size_of "$win_b")" != "$1|$2" ]; do
    [ $tries -lt 30 ] || fail "sizes are $(size_of "$win_a") and $(size_of "$win_b"), expected $1 and $2"
    sleep 0.1; tries=$((tries + 1))
  done
}

expect_centre_in() {  # expect_centre_in WINDOW XMIN XMAX YMIN YMAX
  local cx cy
  read -r cx cy <<<"$(centre_of "$1")"
  [ "$cx" -ge "$2" ] && [ "$cx" -le "$3" ] && [ "$cy" -ge "$4" ] && [ "$cy" -le "$5" ] ||
    fail "centre ($cx, $cy) is outside [$2, $3] x [$4, $5]"
}

# The bar's area of a fresh screenshot shows exactly the picture.
bar_shows() {  # bar_shows PICTURE [X Y]
  e2e_screenshot "$e2e_scratch/shot.png"
  e2e_same_pixels "$e2e_scratch/shot.png" "${2:-$bar_x} ${3:-0} 349 16" "$1"
}

button_shows() {  # button_shows BUTTON STRIP: the button's area shows that strip's
  local w=$((rights[$1] - lefts[$1]))
  convert "$e2e_root/resources/$2.gif" -crop "${w}x14+${lefts[$1]}+1" +repage "$e2e_scratch/button.png"
  e2e_screenshot "$e2e_scratch/shot.png"
  e2e_same_pixels "$e2e_scratch/shot.png" "$((bar_x + lefts[$1])) 1 $w 14" "$e2e_scratch/button.png"
}

drag_window() {  # drag_window WINDOW LEFT TOP: moves the window by a left drag
  local x y w h
  read -r x y w h <<<"$(e2e_geometry "$1")"
  xdotool mousemove $((x + 5)) $((y + 5)); sleep 0.1
  xdotool mousedown 1
  xdotool mousemove $(((x + 5 + $2 + 5) / 2)) $(((y + 5 + $3 + 5) / 2)); sleep 0.1
  xdotool mousemove $(($2 + 5)) $(($3 + 5)); sleep 0.1
  xdotool mouseup 1; sleep 0.2
  e2e_wait_geometry "$1" "$2 $3 $w $h"
}

# probe_of WINDOW: the probe's line (Win32's view) for the image window at the
# X window's place.
probe_of() {
  local x y w h
  read -r x y w h <<<"$(e2e_geometry "$1")"
  e2e_probe | awk -v l="$x" -v t="$y" -v r=$((x + w)) -v b=$((y + h)) \
    '$2 == l && $3 == t && $4 == r && $5 == b'
}
shaped() { probe_of "$1" | grep -q " shaped "; }
# True when the window is the image window highest in the Z order.
on_top() { [ "$(e2e_probe | head -1)" = "$(probe_of "$1")" ]; }

distance2() {  # squared distance between the centres of A and B
  local ax ay bx by
  read -r ax ay <<<"$(centre_of "$win_a")"; read -r bx by <<<"$(centre_of "$win_b")"
  echo $(((ax - bx) * (ax - bx) + (ay - by) * (ay - by)))
}

# --- The bar appears at the top centre, always on top, in its normal picture.
e2e_launch "$(e2e_windows_path "$e2e_scratch/a.gif")"
bar="$(e2e_wait_window 'vemlo icon bar')"
e2e_wait_geometry "$bar" "$bar_x 0 349 16"
# Without a window manager X keeps windows in the order they were mapped, so
# the screen cannot show the bar staying above later windows; the hint a window
# manager keeps it on top by must be there.
xprop -id "$bar" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the bar is not always on top"
wine "$e2e_exe" "$(e2e_windows_path "$e2e_scratch/b.gif")"  # handed to the running program
for id in $(e2e_wait_window vemlo 2); do
  case "$(size_of "$id")" in "300 200") win_a=$id ;; "200 120") win_b=$id ;; esac
done
[ -n "${win_a:-}" ] && [ -n "${win_b:-}" ] || fail "the two image windows did not open"
park
sleep 0.3
bar_shows "$bar_strip" || fail "the bar does not show its normal strip"

# --- Hovering highlights the button, for a limited time.
xdotool mousemove "$(button_x $STACK)" 8; sleep 0.3
button_shows $STACK barmo || fail "the hovered button is not highlighted"
button_shows $SINK bar || fail "a button not hovered is highlighted"
for _ in $(seq 50); do bar_shows "$bar_strip" 2>/dev/null && break; sleep 0.1; done
bar_shows "$bar_strip" || fail "the highlight did not end"
park

# --- Clicks run the arrangements.
press $STACK
e2e_wait_geometry "$win_a" "490 412 300 200"
e2e_wait_geometry "$win_b" "540 452 200 120"
press $SPREAD_ACROSS
expect_centre_in "$win_a" 16 1264 16 1008
expect_centre_in "$win_b" 16 1264 16 1008
press $SPREAD_TOP_RIGHT
expect_centre_in "$win_a" 1024 1264 16 256
expect_centre_in "$win_b" 1024 1264 16 256
press $SHRINK
expect_sizes "38 25" "25 16"
expect_centre_in "$win_a" 1247 1249 31 33
press $FULL_SIZE
expect_sizes "300 200" "200 120"
press $FACTOR_4
expect_sizes "75 50" "50 30"
press $FACTOR_9
expect_sizes "34 23" "23 16"
press $FULL_SIZE
expect_sizes "300 200" "200 120"

# --- The force-layout buttons act while held, and only then.
# Stacked, A's top-left corner is clear of B; once A has gone, B is clear too.
press $STACK
drag_window "$win_a" 200 400
drag_window "$win_b" 330 440
park
start=$(distance2)
hold $ATTRACT 1
together=$(distance2)
[ "$together" -lt "$start" ] || fail "attract did not pull the windows together ($start -> $together)"
hold $REPEL 1
apart=$(distance2)
[ "$apart" -gt "$together" ] || fail "repel did not push the windows apart ($together -> $apart)"
resting="$(e2e_geometry "$win_a") $(e2e_geometry "$win_b")"
sleep 0.5
[ "$(e2e_geometry "$win_a") $(e2e_geometry "$win_b")" = "$resting" ] || fail "windows moved after the release"

# --- Transparency and sink act on the top image window.
press $STACK
if on_top "$win_a"; then first=$win_a second=$win_b; else first=$win_b second=$win_a; fi
on_top "$first" || fail "neither image window is on top"
shaped "$win_a" || shaped "$win_b" && fail "a window is shaped before any toggle"
press $TRANSPARENCY
shaped "$first" || fail "the transparency button did not shape the top image window"
shaped "$second" && fail "the transparency button shaped another window too"
before="$(e2e_geometry "$win_a") $(e2e_geometry "$win_b")"
press $SINK
on_top "$second" || fail "the sink button did not sink the top image window"
[ "$(e2e_geometry "$win_a") $(e2e_geometry "$win_b")" = "$before" ] || fail "sinking moved a window"
press $TRANSPARENCY
shaped "$second" || fail "after sinking, the transparency button did not act on the new top window"
shaped "$first" || fail "after sinking, the transparency button acted on the sunk window"

# --- Keys typed on the bar go to the top image window.
xdotool mousemove "$grip_x" 8; sleep 0.2
xdotool click 1; sleep 0.3  # the bar takes the focus
xdotool key t; sleep 0.5
shaped "$second" && fail "the key t typed on the bar did not reach the top image window"
shaped "$first" || fail "the key t typed on the bar acted on another window"
xdotool key 4
expect_sizes "75 50" "50 30"
xdotool key 1
expect_sizes "300 200" "200 120"

# --- A drag on the grip moves the bar; its top snaps to 0 below 5.
xdotool mousemove "$grip_x" 8; sleep 0.1
xdotool mousedown 1
xdotool mousemove $((grip_x + 50)) 108; sleep 0.2
e2e_wait_geometry "$bar" "$((bar_x + 50)) 100 349 16"
xdotool mousemove $((grip_x + 50)) 11; sleep 0.2
e2e_wait_geometry "$bar" "$((bar_x + 50)) 0 349 16"
xdotool mousemove $((grip_x + 50)) 13; sleep 0.2
e2e_wait_geometry "$bar" "$((bar_x + 50)) 5 349 16"
xdotool mousemove $((grip_x + 40)) 2; sleep 0.2
e2e_wait_geometry "$bar" "$((bar_x + 40)) 0 349 16"
xdotool mouseup 1; sleep 0.2
[ "$(size_of "$win_a")|$(size_of "$win_b")" = "300 200|200 120" ] || fail "dragging the bar ran a command"

# --- A right click minimises the bar; its buttons then run nothing.
bar_x=$((bar_x + 40)) grip_x=$((grip_x + 40))
xdotool mousemove "$(button_x $STACK)" 8; sleep 0.2
xdotool click 3; sleep 0.5
xprop -id "$bar" WM_HINTS | grep -q "Iconic State" || fail "a right click did not minimise the bar"
before="$(e2e_geometry "$win_a") $(e2e_geometry "$win_b")"
xdotool mousemove "$(button_x $FACTOR_4)" 8; sleep 0.2
xdotool click 1; sleep 0.5
[ "$(e2e_geometry "$win_a") $(e2e_geometry "$win_b")" = "$before" ] || fail "the minimised bar still runs commands"
echo ok
