#!/usr/bin/env bash
# A second start hands its path to the running instance and ends; files dropped
# from a file manager replace a picture or open new windows; an unreadable file
# gives the error image; holding Esc closes every window and ends the program.
source "$(dirname "$0")/lib.sh"

convert -size 300x200 xc:orange "$e2e_scratch/first picture.gif"
convert -size 120x80 xc:navy "$e2e_scratch/small.gif"
convert -size 90x60 gradient:white-black -quality 95 "$e2e_scratch/with blanks.jpg"
echo "not a picture" >"$e2e_scratch/notes.txt"

e2e_launch "$(e2e_windows_path "$e2e_scratch/first picture.gif")"
first="$(e2e_wait_window vemlo)"
e2e_wait_geometry "$first" "490 412 300 200"
running_pid="$(e2e_probe | awk '{print $NF}')"

# A second start with a path opens it in the running instance and ends at once.
start=$SECONDS
wine "$e2e_exe" "$(e2e_windows_path "$e2e_scratch/small.gif")" >/dev/null 2>&1 ||
  fail "the second start failed"
[ $((SECONDS - start)) -le 5 ] || fail "the second start took $((SECONDS - start)) s"
e2e_wait_count 2
[ "$(e2e_probe | awk '{print $NF}' | sort -u)" = "$running_pid" ] || fail "a second process shows windows"
[ "$(e2e_probe | awk '$7 == "foreground" {print $4 - $2, $5 - $3}')" = "120 80" ] ||
  fail "the handed-over picture is not in the foreground"

# Without a path it opens another logo; an unreadable file gives the error image.
wine "$e2e_exe" >/dev/null 2>&1
e2e_wait_count 3
wine "$e2e_exe" "$(e2e_windows_path "$e2e_scratch/notes.txt")" >/dev/null 2>&1
e2e_wait_count 4
e2e_probe | awk '{print $4 - $2, $5 - $3, $8}' | grep -qx "156 156 shaped" || fail "no shaped logo"
e2e_probe | awk '{print $4 - $2, $5 - $3, $8}' | grep -qx "173 186 shaped" || fail "no shaped error image"
# Right clicks on their visible parts (the dot of the question mark, the
# card's lower-right arm) close the error image and the logo.
window_of_width() {
  for id in $(xdotool search --onlyvisible --name '^vemlo$'); do
    [ "$(e2e_geometry "$id" | awk '{print $3}')" = "$1" ] && echo "$id"
  done | head -1
}
read -r ex ey _ _ <<<"$(e2e_geometry "$(window_of_width 173)")"
xdotool mousemove $((ex + 82)) $((ey + 165)) sleep 0.2 click 3
e2e_wait_count 3
read -r lx ly _ _ <<<"$(e2e_geometry "$(window_of_width 156)")"
xdotool mousemove $((lx + 120)) $((ly + 120)) sleep 0.2 click 3
e2e_wait_count 2
xdotool search --onlyvisible --name '^vemlo$' | grep -qx "$first" || fail "the wrong window closed"

# One file dropped on the lower-right quarter of a full-size window replaces its
# picture, keeping that corner; the path has blanks.
read -r x y w h <<<"$(e2e_geometry "$first")"
e2e_drop "$first" $((x + w - 20)) $((y + h - 20)) "$e2e_scratch/with blanks.jpg"
e2e_wait_geometry "$first" "$((x + w - 90)) $((y + h - 60)) 90 60"
e2e_wait_count 2

# One file dropped on a reduced window opens a new window and leaves it alone.
xdotool mousemove $((x + w - 45)) $((y + h - 30)) click 1
read -r rx ry rw rh <<<"$(e2e_geometry "$first")"
[ "$rw $rh" = "16 16" ] || fail "the window did not reduce ($rw x $rh)"
e2e_drop "$first" $((rx + 5)) $((ry + 5)) "$e2e_scratch/small.gif"
e2e_wait_count 3
e2e_wait_geometry "$first" "$rx $ry 16 16"

# Several files dropped on any window open a new window each.
other="$(xdotool search --onlyvisible --name '^vemlo$' | grep -vx "$first" | head -1)"
read -r ox oy _ _ <<<"$(e2e_geometry "$other")"
e2e_drop "$other" $((ox + 10)) $((oy + 10)) "$e2e_scratch/small.gif" "$e2e_scratch/with blanks.jpg"
e2e_wait_count 5

# Home stacks them in the centre; holding Esc there closes them one by one and
# the program ends.
e2e_key "$other" Home
sleep 0.5
xdotool mousemove 640 512 sleep 0.2 keydown Escape
for _ in $(seq 100); do e2e_process_gone "$e2e_pid" && break; sleep 0.1; done
xdotool keyup Escape
e2e_wait_gone "$e2e_pid"
echo ok
