#!/usr/bin/env bash
# The view and the console as a user meets them: "-q" keeps the shaders off the console, "r" brings back
# the start-up view after flying, the wheel moves the eye, "h" hides and shows the panel, a tuning run
# lets the window draw and stops when unticked or at a tap of ESC (which then does not quit), and a map
# that a zero weight above switches off is drawn dimmed.
set -u
quorrin=$1
reference_tool=$2
source "$(dirname "$0")/window_log.sh"
source "$(dirname "$0")/panel_rows.sh"
inWorkFolder window-view

"$quorrin" -q --no-refine >log 2>&1 </dev/null &
pid=$!
waitFor "msec/frame" 0
grep -q "per-pixel inverse\|Shader map GLSL" log && fail "-q printed the shaders"
lines=$(wc -l <log)
echo "start-up lines with -q: $lines"
[ "$lines" -lt 10 ] || fail "-q left $lines lines"

window=$(xdotool search --sync --name '^Quorrin$' | head -1)
picture() { import -window "$window" -crop 700x800+300+0 +repage "$1"; }
differ() { compare -metric AE "$1" "$2" null: 2>&1; }
xdotool mousemove --window "$window" 600 400
settle
# The first frames swing the view down onto the plane; "r" gives that view settled.
xdotool key r
settle
picture start.png

# Fly, then "r": the start-up picture again.
xdotool keydown s
sleep 1
xdotool keyup s
settle
picture flown.png
[ "$(differ start.png flown.png)" != "0" ] || fail "flying did not move the view"
xdotool key r
settle
picture reset.png
echo "pixels that differ from the start-up view after r: $(differ start.png reset.png)"
[ "$(differ start.png reset.png)" = "0" ] || fail "r did not bring back the start-up view"

# The wheel over the picture moves the eye.
xdotool click 5
settle
picture wheeled.png
[ "$(differ start.png wheeled.png)" != "0" ] || fail "the wheel did not move the eye"
xdotool key r
settle

# "h" hides the panel: its corner shows the picture's black, not the panel's grey; "h" shows it again.
corner() { import -window "$window" -crop 1x1+2+400 -format '%[fx:int(255*r)]' info:; }
[ "$(corner)" = "16" ] || fail "no panel at the start"
xdotool key h
settle
[ "$(corner)" != "16" ] || fail "h did not hide the panel"
xdotool key h
settle
sleep 1
[ "$(corner)" = "16" ] || fail "h did not show the panel again"

# "Tune SNR" with a reference: frames go on while it runs, and unticking stops it.
"$reference_tool" --size 100x80 --spp 5 --threads 2 -o reference.ppm >/dev/null 2>&1 || fail "no reference"
m=$(mark)
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
click $BOX_X "$(row $TUNE_SNR)"
waitFor "Major Step" "$m"
sleep 4
during=$(tail -c +"$((m + 1))" log | grep -c "msec/frame")
evaluations=$(tail -c +"$((m + 1))" log | grep -c "^SNR=")
echo "frames drawn in the first seconds of tuning: $during, evaluations: $evaluations"
[ "$during" -ge 3 ] || fail "the window did not draw while tuning"
stopAt=$(date +%s.%N)
click $BOX_X "$(row $TUNE_SNR)"
waitFor "Tuning stopped after" "$m"
awk -v a="$stopAt" -v b="$(date +%s.%N)" 'BEGIN { printf "untick to stop: %.2f s\n", b - a }'
xdotool mousemove --window "$window" 262 790
settle

# A tap of ESC during a run stops it and keeps the program; only a second ESC would quit.
m=$(mark)
click $BOX_X "$(row $TUNE_SNR)"
waitFor "Major Step" "$m"
xdotool mousemove --window "$window" 600 400 key Escape
waitFor "Tuning stopped by ESC; the best settings stay. ESC again quits." "$m"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "ESC during a tuning run quit the program"
xdotool mousemove --window "$window" 262 790
settle

# A zero weight in map 0 switches off the maps below it: their group headers are drawn dimmed. The
# rows below are those of a folded "Rendering".
click 100 "$(row $RENDERING)"
xdotool mousemove --window "$window" 262 790
settle
# The header names the map's variation: typed 18 (cosine), the header changes; Ctrl+Z puts it back.
# A shot of a panel row: WIDTH pixels of row ROW from the panel's left, then import's own arguments.
rowShot() {
    local width=$1 r=$2
    shift 2
    import -window "$window" -crop "${width}x19+8+$(($(row "$r") - 9))" +repage "$@"
}
headerShot() { rowShot 200 "$(mapRow 0 $HEADER folded)" "$1"; }
headerShot header-swirl.png
xdotool mousemove --window "$window" $FIELD_X "$(row "$(mapRow 0 $VARIATION folded)")" click 1
sleep 0.3
xdotool key ctrl+a type --delay 50 18
xdotool key Return
xdotool mousemove --window "$window" 262 790
settle
headerShot header-cosine.png
[ "$(differ header-swirl.png header-cosine.png)" != "0" ] || fail "the header does not follow the variation"
xdotool mousemove --window "$window" 600 400 key ctrl+z
xdotool mousemove --window "$window" 262 790
settle
headerShot header-back.png
[ "$(differ header-swirl.png header-back.png)" = "0" ] || fail "Ctrl+Z did not bring back swirl's header"

bright() { rowShot 200 "$(mapRow 1 $HEADER folded)" -colorspace gray -format '%[fx:mean]' info:; }
before=$(bright)
xdotool mousemove --window "$window" $FIELD_X "$(row "$(mapRow 0 $WEIGHT folded)")" click --repeat 2 --delay 80 1 # a double click types
sleep 0.3
xdotool key ctrl+a type --delay 50 0
xdotool key Return
xdotool mousemove --window "$window" 262 790
settle
after=$(bright)
echo "map 1 header brightness: $before, then $after after map 0's weight became 0"
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a < 0.75 * b) }' || fail "the switched-off map is not dimmed"

# Ctrl+Z over the picture undoes the typed weight, Ctrl+Y does it again.
xdotool mousemove --window "$window" 600 400 key ctrl+z
settle
[ "$(bright)" = "$before" ] || fail "Ctrl+Z did not undo the typed weight: $(bright)"
xdotool key ctrl+y
settle
[ "$(bright)" = "$after" ] || fail "Ctrl+Y did not redo it: $(bright)"

# A preset switch is one step: Ctrl+Z brings back the preset field as it was.
field() { rowShot 130 $PRESET "$1"; }
xdotool mousemove --window "$window" 262 790
sleep 0.5
field preset-before.png
click $PLUS_X "$(row $PRESET)"
xdotool mousemove --window "$window" 262 790
settle
field preset-after.png
[ "$(differ preset-before.png preset-after.png)" != "0" ] || fail "the preset did not change"
xdotool mousemove --window "$window" 600 400 key ctrl+z
xdotool mousemove --window "$window" 262 790
settle
field preset-undone.png
[ "$(differ preset-before.png preset-undone.png)" = "0" ] || fail "Ctrl+Z did not undo the preset switch"

# A drag on a value is one step too.
field2() { rowShot 130 "$(mapRow 0 $SCALE folded)" "$1"; }
field2 undragged-before.png
xdotool mousemove --window "$window" 120 "$(row "$(mapRow 0 $SCALE folded)")" mousedown 1 mousemove_relative 40 0 mousemove_relative 40 0 mouseup 1
xdotool mousemove --window "$window" 262 790
settle
field2 dragged.png
[ "$(differ undragged-before.png dragged.png)" != "0" ] || fail "the drag did not change the value"
xdotool mousemove --window "$window" 600 400 key ctrl+z
xdotool mousemove --window "$window" 262 790
settle
field2 undragged.png
[ "$(differ dragged.png undragged.png)" != "0" ] || fail "Ctrl+Z did not undo the drag"
xdotool mousemove --window "$window" 600 400 key ctrl+y
xdotool mousemove --window "$window" 262 790
settle
field2 redragged.png
[ "$(differ dragged.png redragged.png)" = "0" ] || fail "Ctrl+Y did not redo the drag in one step"
# Made smaller, the window is drawn whole at its new size: no band of the clear colour (sky blue) at the
# top, where the plane covers the view.
xdotool windowsize "$window" 900 700
settle
top=$(import -window "$window" -crop 1x1+800+3 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)
echo "top right pixel after the resize: $top"
[ "$top" != "77,128,179" ] || fail "a band of the clear colour stayed after the resize"
echo ok
