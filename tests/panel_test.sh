#!/usr/bin/env bash
# The panel driven as a user drives it, with synthetic clicks and keys on the test display: its labels
# show, "Fit texture to attractor" moves tex X, "Preset" + and a typed value switch presets (a typed 9
# clamps to 6), a map's "Variation" typed 18 makes that map cosine (drawn by the forward pass), "Save
# Image" writes the texture and the picture without replacing an earlier one and unticks, and the wheel
# scrolls the panel.
set -u
quorrin=$1
source "$(dirname "$0")/window_log.sh"
source "$(dirname "$0")/panel_rows.sh"
inWorkFolder panel
MAP0_VARIATION=$(mapRow 0 $VARIATION)

echo "an earlier run's picture" >image001.png
"$quorrin" --no-refine >log 2>&1 </dev/null &
pid=$!
waitFor "msec/frame" 0
window=$(xdotool search --sync --name '^Quorrin$' | head -1)
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
typeInto() { # replaces the text of the field at ($1, $2) and presses Enter
    click "$1" "$2"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 50 "$3"
    xdotool key Return
}
shot() { import -window "$window" "$1"; }

# Labels: light text on the panel's dark background in the label column, the drawing beside it.
shot start.png
text=$(convert start.png -crop 110x560+155+0 -colorspace gray -threshold 60% -format '%[fx:mean]' info:)
background=$(convert start.png -crop 1x1+2+400 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)
echo "label text fraction $text, panel background $background"
awk -v t="$text" 'BEGIN { exit !(t > 0.01 && t < 0.4) }' || fail "no labels in the panel"
[ "$background" = "16,16,16" ] || fail "no panel at the left: $background"

# "Fit texture to attractor" moves tex X of the start-up preset (0.4500 to the attractor's 0.7265).
field="130x19+8+$(($(row $TEX_X) - 9))"
convert start.png -crop "$field" +repage texx-before.png
click $FIELD_X "$(row $FIT)"
sleep 1
shot fitted.png
convert fitted.png -crop "$field" +repage texx-after.png
changed=$(compare -metric AE texx-before.png texx-after.png null: 2>&1 || true)
echo "pixels of the tex X field that changed on fitting: $changed"
[ "$changed" -gt 20 ] || fail "Fit texture to attractor did not move tex X"

# "Preset" +: preset 4, whose two linear maps need a new per-pixel program.
m=$(mark)
click $PLUS_X "$(row $PRESET)"
waitFor "per-pixel inverse" "$m"
waitFor "msec/frame" "$m"

# Typed 9 becomes 6: preset 6's spherical maps appear in the next program.
m=$(mark)
typeInto $FIELD_X "$(row $PRESET)" 9
waitFor "return f0(p/r2);" "$m"
waitFor "msec/frame" "$m"

# Map 0's variation typed 18: cosine has no inverse, so the forward pass builds its program.
m=$(mark)
typeInto $FIELD_X "$(row $MAP0_VARIATION)" 18
waitFor "per-vertex maps" "$m"
tail -c +"$((m + 1))" log | grep -q "cosh(t.y)" || fail "the forward program is not cosine's"

# "Save Image": the texture and the picture are written in the next frame, numbered after the earlier
# run's image001.png, which stays; the picture at the window's size; the box shows unticked again.
shot before.png
m=$(mark)
click $BOX_X "$(row $SAVE_IMAGE)"
waitFor "Saved PNG image with its design to 'image002.png'" "$m"
grep -q "Saved PPM image to 'tex002.ppm'" log || fail "no texture image"
[ "$(cat image001.png)" = "an earlier run's picture" ] || fail "the earlier image001.png was replaced"
[ "$(head -c 15 tex002.ppm | head -2 | tail -1)" = "2048 2048" ] || fail "tex002.ppm is not 2048 x 2048"
[ "$(head -c 15 image002.ppm | head -2 | tail -1)" = "1000 800" ] || fail "image002.ppm is not the window's 1000 x 800"
xdotool mousemove --window "$window" 262 790 # off the box, so it is not drawn hovered
sleep 1
shot after.png
box="19x19+8+$(($(row $SAVE_IMAGE) - 9))"
convert before.png -crop "$box" +repage box-before.png
convert after.png -crop "$box" +repage box-after.png
diff=$(compare -metric AE box-before.png box-after.png null: 2>&1 || true)
echo "pixels of the Save Image box that differ from before the click: $diff"
[ "$diff" = "0" ] || fail "the Save Image box does not show unticked"

# The ten maps do not fit: the mouse wheel scrolls the panel, so its top rows change.
for _ in 1 2 3 4 5; do xdotool click 5; sleep 0.2; done
sleep 1
shot scrolled.png
convert after.png -crop 250x200+0+0 +repage top-before.png
convert scrolled.png -crop 250x200+0+0 +repage top-after.png
moved=$(compare -metric AE top-before.png top-after.png null: 2>&1 || true)
echo "pixels of the panel's top that changed on scrolling: $moved"
[ "$moved" -gt 1000 ] || fail "the wheel does not scroll the panel"
echo ok
