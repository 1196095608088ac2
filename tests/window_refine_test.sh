#!/usr/bin/env bash
# Refinement as a user meets it: a window held still is refined by the chaos game, and a move of the
# camera or an edit of the design (the next preset) brings the texture iteration back in the next frame;
# held still again, it is refined again.
set -u
quorrin=$1
source "$(dirname "$0")/window_log.sh"
source "$(dirname "$0")/panel_rows.sh"
inWorkFolder window-refine
# The lines after byte offset $1 up to the first one matching $2.
upTo() { tail -c +"$(($1 + 1))" log | sed "/$2/q"; }

"$quorrin" -q >log 2>&1 </dev/null &
pid=$!
waitFor "On screen: refined" 0 120
echo "$(grep -m1 "On screen: refined" log)"
window=$(xdotool search --sync --name '^Quorrin$' | head -1)
xdotool mousemove --window "$window" 600 400 # over the picture, where the keys fly the camera
# The frames that ended after offset $1 and before the texture iteration came back: at most the one
# under way when the change came.
backInOneFrame() {
    waitFor "On screen: texture iteration" "$1" 20
    local late
    late=$(upTo "$1" "On screen: texture iteration" | grep -c "msec/frame")
    echo "$2: frames with the refined picture after it: $late; the frame that brought the texture" \
        "iteration back: $(tail -c +"$(($1 + 1))" log | sed -n '/On screen: texture/,$p' | grep -m1 "msec/frame")"
    [ "$late" -le 1 ] || fail "$late frames showed the refined picture after $2"
}

m=$(mark)
xdotool keydown w
backInOneFrame "$m" "the camera moved"
xdotool keyup w
m=$(mark)
waitFor "On screen: refined" "$m" 120
echo "refined again once still"

m=$(mark)
xdotool mousemove --window "$window" $PLUS_X "$(row $PRESET)" click 1
backInOneFrame "$m" "the next preset"
m=$(mark)
waitFor "On screen: refined" "$m" 120
echo "the next preset refined once still"
