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
park() { xdotool mousemove "$grip_x" 8; }

press() {  # press BUTTON: one click on the button, then the pointer parked
  xdotool mousemove "$(button_x "$1")" 8 click 1
  park
}

hold() {  # hold BUTTON SECONDS: the button held that long from when it shows pressed
  xdotool mousemove "$(button_x "$1")" 8 mousedown 1
  e2e_wait_until "button $1 to show pressed" button_shows "$1" barmd
  sleep "$2"  # the input itself: the button acts for as long as it is held
  xdotool mouseup 1
  park
  e2e_wait_until "the bar to take the release of button $1" bar_shows "$bar_strip"
}

stack() {  # stack: the stack button, then both windows centred
  press $STACK
  e2e_wait_geometry "$win_a" "490 412 300 200"
  e2e_wait_geometry "$win_b" "540 452 200 120"
}

centre_of() { local x y w h; read -r x y w h <<<"$(e2e_geometry "$1")"; echo "$((x + w / 2)) $((y + h / 2))"; }
sizes() { echo "$(e2e_size "$win_a") and $(e2e_size "$win_b")"; }
geometries() { echo "$(e2e_geometry "$win_a") and $(e2e_geometry "$win_b")"; }

expect_sizes() {  # expect_sizes "W H" "W H": waits for these sizes of A and B
  e2e_wait_until "sizes $1 and $2" e2e_prints "$1 and $2" sizes
}

centre_in() {  # centre_in WINDOW XMIN XMAX YMIN YMAX: prints the centre; true when inside
  local cx cy
  read -r cx cy <<<"$(centre_of "$1")"
  echo "centre ($cx, $cy)"
  [ "$cx" -ge "$2" ] && [ "$cx" -le "$3" ] && [ "$cy" -ge "$4" ] && [ "$cy" -le "$5" ]
}
expect_centre_in() {  # expect_centre_in WINDOW XMIN XMAX YMIN YMAX: waits for it
  e2e_wait_until "the centre of $1 in [$2, $3] x [$4, $5]" centre_in "$@"
}

moved_from() {  # moved_from GEOMETRIES: true once A or B is elsewhere
  local now
  now="$(geometries)"
  echo "$now"
  [ "$now" != "$1" ]
}

# The bar's area of a fresh screenshot shows exactly the picture.
bar_shows() {  # bar_shows PICTURE
  e2e_screen_shows "$bar_x 0 349 16" "$1"
}

button_shows() {  # button_shows BUTTON STRIP: the button's area shows that strip's
  local w=$((rights[$1] - lefts[$1]))
  convert "$e2e_root/resources/$2.gif" -crop "${w}x14+${lefts[$1]}+1" +repage "$e2e_scratch/button.png"
  e2e_screen_shows "$((bar_x + lefts[$1])) 1 $w 14" "$e2e_scratch/button.png"
}

drag_window() {  # drag_window WINDOW LEFT TOP: moves the window by a left drag, halfway first
  local x y w h mid_x mid_y
  read -r x y w h <<<"$(e2e_geometry "$1")"
  mid_x=$(((x + $2) / 2)) mid_y=$(((y + $3) / 2))
  xdotool mousemove $((x + 5)) $((y + 5)) mousedown 1 mousemove $((mid_x + 5)) $((mid_y + 5))
  e2e_wait_geometry "$1" "$mid_x $mid_y $w $h"
  xdotool mousemove $(($2 + 5)) $(($3 + 5)) mouseup 1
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
# shaped WINDOW, unshaped WINDOW: print the window's probe line; true when it is (not) shaped.
shaped() {
  local line
  line="$(probe_of "$1")"
  echo "$line"
  [[ "$line" == *" shaped "* ]]
}
unshaped() { ! shaped "$1"; }
# on_top WINDOW: prints the top image window's line; true when it is the window's.
on_top() {
  local top
  top="$(e2e_probe | sed -n 1p)"
  echo "$top"
  [ "$top" = "$(probe_of "$1")" ]
}
# bar_in_front: prints the image windows in the foreground; true when there are none.
bar_in_front() { ! e2e_probe | grep " foreground "; }
# bar_iconic: prints the bar's window manager hints; true when it is minimised.
bar_iconic() {
  local hints
  hints="$(xprop -id "$bar" WM_HINTS)"
  echo "$hints"
  [[ "$hints" == *"Iconic State"* ]]
}

# picture_windows: prints the X ids of A and B, told apart by their sizes; true
# when both are there.
picture_windows() {
  local id a="" b=""
  for id in $(xdotool search --onlyvisible --name '^vemlo$' 2>/dev/null); do
    case "$(e2e_size "$id")" in "300 200") a=$id ;; "200 120") b=$id ;; esac
  done
  echo "$a $b"
  [ -n "$a" ] && [ -n "$b" ]
}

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
e2e_hand_over "$(e2e_windows_path "$e2e_scratch/b.gif")"
e2e_wait_until "the two image windows" picture_windows
read -r win_a win_b <<<"$e2e_seen"
park
e2e_wait_until "the bar in its normal strip" bar_shows "$bar_strip"

# --- Hovering highlights the button, for a limited time.
xdotool mousemove "$(button_x $STACK)" 8
e2e_wait_until "the hovered button to light up" button_shows $STACK barmo
button_shows $SINK bar || fail "a button not hovered is highlighted"
e2e_wait_until "the highlight to end" bar_shows "$bar_strip"
park

# --- Clicks run the arrangements; each wait first sees the windows move, as a
# random place may happen to meet the range checked.
stack
before="$(geometries)"
press $SPREAD_ACROSS
e2e_wait_until "spread across to move the windows" moved_from "$before"
expect_centre_in "$win_a" 16 1264 16 1008
expect_centre_in "$win_b" 16 1264 16 1008
before="$(geometries)"
press $SPREAD_TOP_RIGHT
e2e_wait_until "spread to the top right to move the windows" moved_from "$before"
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
stack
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
resting="$(geometries)"
e2e_settle
[ "$(geometries)" = "$resting" ] || fail "windows moved after the release"

# --- Transparency and sink act on the top image window.
stack
if on_top "$win_a" >/dev/null; then first=$win_a second=$win_b; else first=$win_b second=$win_a; fi
on_top "$first" >/dev/null || fail "neither image window is on top"
unshaped "$win_a" >/dev/null && unshaped "$win_b" >/dev/null || fail "a window is shaped before any toggle"
press $TRANSPARENCY
e2e_wait_until "the transparency button to shape the top image window" shaped "$first"
unshaped "$second" >/dev/null || fail "the transparency button shaped another window too"
before="$(geometries)"
press $SINK
e2e_wait_until "the sink button to sink the top image window" on_top "$second"
[ "$(geometries)" = "$before" ] || fail "sinking moved a window"
press $TRANSPARENCY
e2e_wait_until "the transparency button to shape the new top window after sinking" shaped "$second"
shaped "$first" >/dev/null || fail "after sinking, the transparency button acted on the sunk window"

# --- Keys typed on the bar go to the top image window.  The click that gives
# the bar the focus is away from where the drag below starts, so that the two
# presses never make a double click.
xdotool mousemove $((grip_x - 10)) 8 click 1
e2e_wait_until "the bar to take the focus" bar_in_front
xdotool key t
e2e_wait_until "the key t typed on the bar to reach the top image window" unshaped "$second"
shaped "$first" >/dev/null || fail "the key t typed on the bar acted on another window"
xdotool key 4
expect_sizes "75 50" "50 30"
xdotool key 1
expect_sizes "300 200" "200 120"

# --- A drag on the grip moves the bar; its top snaps to 0 below 5.
xdotool mousemove "$grip_x" 8 mousedown 1 mousemove $((grip_x + 50)) 108
e2e_wait_geometry "$bar" "$((bar_x + 50)) 100 349 16"
xdotool mousemove $((grip_x + 50)) 11
e2e_wait_geometry "$bar" "$((bar_x + 50)) 0 349 16"
xdotool mousemove $((grip_x + 50)) 13
e2e_wait_geometry "$bar" "$((bar_x + 50)) 5 349 16"
xdotool mousemove $((grip_x + 40)) 2
e2e_wait_geometry "$bar" "$((bar_x + 40)) 0 349 16"
# The release itself shows nothing: a command it ran would have had the settle's time.
xdotool mouseup 1
e2e_settle
[ "$(sizes)" = "300 200 and 200 120" ] || fail "dragging the bar ran a command"

# --- A right click minimises the bar; its buttons then run nothing (a click on
# the minimised bar shows nothing either, so the check settles).
bar_x=$((bar_x + 40)) grip_x=$((grip_x + 40))
xdotool mousemove "$(button_x $STACK)" 8 click 3
e2e_wait_until "a right click to minimise the bar" bar_iconic
before="$(geometries)"
xdotool mousemove "$(button_x $FACTOR_4)" 8 click 1
e2e_settle
[ "$(geometries)" = "$before" ] || fail "the minimised bar still runs commands"
echo ok
