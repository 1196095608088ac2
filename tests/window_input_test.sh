#!/usr/bin/env bash
# The real window under input that once froze it or was lost: quick clicks and keys while frames
# render, a key released over the panel or in another window, a huge resize, a huge "iter/level",
# and ESC after all that.
set -u
quorrin=$1
source "$(dirname "$0")/window_log.sh"
source "$(dirname "$0")/panel_rows.sh"
inWorkFolder window-input

"$quorrin" --no-refine >log 2>&1 </dev/null &
pid=$!
waitFor "msec/frame" 0
window=$(xdotool search --sync --name '^Quorrin$' | head -1)
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
typeInto() { # $1 row, $2 text; no pauses, as a quick user types
    xdotool mousemove --window "$window" $FIELD_X "$(row "$1")" click 1 key ctrl+a type --delay 20 "$2"
    xdotool key Return
}
# Whether the field at row $1 shows $2: its picture is the same as after typing $2 slowly.
fieldShows() {
    settle
    xdotool mousemove --window "$window" 262 790
    sleep 0.5
    import -window "$window" -crop "130x19+8+$(($(row "$1") - 9))" +repage a.png
    xdotool mousemove --window "$window" $FIELD_X "$(row "$1")" click 1
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 100 "$2"
    xdotool key Return
    settle
    xdotool mousemove --window "$window" 262 790
    sleep 0.5
    import -window "$window" -crop "130x19+8+$(($(row "$1") - 9))" +repage b.png
    [ "$(compare -metric AE a.png b.png null: 2>&1)" = "0" ]
}

# A heavier frame, so that input arrives while one renders.
typeInto $LASTLEVEL 12
settle

# 20 quick clicks on "vertices" +, each starting a frame: all 20 count (50 becomes 70).
xdotool mousemove --window "$window" $PLUS_X "$(row $VERTICES)" click --repeat 20 --delay 40 1
fieldShows $VERTICES 70 || fail "20 quick clicks did not add 20 vertices"

# A click that starts a frame and a value typed at once after it: the Enter is not lost.
click $PLUS_X "$(row $PRESET)"
typeInto $PRESET 1
fieldShows $PRESET 1 || fail "the typed preset after a click was lost"

# A key held over the picture and let go over the panel: the camera stops and so do the frames.
xdotool mousemove --window "$window" 600 400 keydown w
sleep 1
xdotool mousemove --window "$window" 100 400
sleep 0.3
xdotool keyup w
settle

# A key held over the picture and let go while another window has the keyboard (the pointer never
# leaves the picture): the release goes to that window, and the frames still stop.
xmessage -name other -geometry 200x100+1050+0 "another window" &
other_pid=$!
other=$(xdotool search --sync --classname '^other$' | head -1)
xdotool mousemove --window "$window" 600 400 keydown w
sleep 1
xdotool windowfocus --sync "$other"
xdotool keyup --window "$other" w
sleep 1
n=$(frames)
sleep 2
m=$(frames)
kill "$other_pid" 2>/dev/null
echo "frames in 2 s after w was let go in another window: $((m - n))"
[ $((m - n)) -le 2 ] || fail "a key let go in another window stays held ($((m - n)) frames in 2 s)"
xdotool windowfocus --sync "$window"

# A resize beyond what GL can draw is clamped to its limit (the window was never drawn at the size
# asked for); the program lives on.
xdotool windowsize "$window" 20000 300
settle
size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
echo "window after asking for 20000x300: $size"
[ "$size" = "16384x300" ] || fail "the window was not clamped to 16384"
xdotool windowsize "$window" 1000 800
settle

# "iter/level" typed 100000 stops at its limit: the frame ends, and ESC still ends the program.
typeInto $ITER 100000
m=$(mark)
waitFor "msec/frame" "$m" 120
xdotool mousemove --window "$window" 600 400 key Escape
for _ in $(seq 1200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "ESC did not end the program"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "glutGetModifiers() called outside" log && fail "GLUT was called outside its input callbacks"

# Asked for at start through GLUT's -geometry, a size beyond X's reach once aborted inside the X library.
"$quorrin" --no-refine -geometry 32767x32767 >log 2>&1 </dev/null &
pid=$!
waitFor "msec/frame" 0 120
window=$(xdotool search --sync --name '^Quorrin$' | head -1)
size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
echo "window asked for with -geometry 32767x32767: $size"
[ "$size" = "16384x16384" ] || fail "-geometry was not clamped"
kill "$pid"
echo ok
