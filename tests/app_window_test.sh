#!/usr/bin/env bash
# The real program under the test display: its window shows the start-up attractor (not just the clear
# colour), two launches show the same start-up picture (its measured SNR and the window's pixels), a
# reference drawn for another design is named as such, and ESC ends it with status 0.
set -u
quorrin=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
"$(dirname "$quorrin")/quorrin-reference" --size 100x80 --spp 5 --threads 2 -o reference.ppm >/dev/null 2>&1 ||
    { echo "no reference"; exit 1; }

# Starts the program, waits for its first frame, and shoots the window into $1.
launch() {
    "$quorrin" --no-refine >log 2>&1 </dev/null &
    pid=$!
    for _ in $(seq 600); do
        grep -q "msec/frame" log && break
        kill -0 "$pid" 2>/dev/null || { echo "quorrin ended early:"; tail -20 log; exit 1; }
        sleep 0.1
    done
    grep -q "msec/frame" log || { echo "no frame within 60 s"; exit 1; }
    window=$(xdotool search --sync --name '^Quorrin$' | head -1)
    sleep 2 # the panel's first frames
    import -window "$window" "$1"
}

launch first.png
firstSnr=$(grep -m1 "^SNR=" log)
kill "$pid"
wait "$pid" 2>/dev/null
launch shot.png
secondSnr=$(grep -m1 "^SNR=" log)
echo "start-up SNR of two launches: $firstSnr, $secondSnr"
[ -n "$firstSnr" ] && [ "$firstSnr" = "$secondSnr" ] || { echo "two launches measured different pictures"; exit 1; }
differ=$(compare -metric AE first.png shot.png null: 2>&1)
echo "pixels that differ between the two launches' windows: $differ"
[ "$differ" = "0" ] || { echo "two launches show different pictures"; cp first.png shot.png /tmp/; exit 1; }

# The start-up preset draws a light attractor on black: some pixels bright, most dark, few of the
# sky-blue clear colour.
bright=$(convert shot.png -colorspace gray -threshold 40% -format '%[fx:mean]' info:)
clear=$(convert shot.png -fill white -opaque 'rgb(77,128,179)' -fill black +opaque white -format '%[fx:mean]' info:)
echo "bright fraction $bright, clear-colour fraction $clear"
awk -v b="$bright" -v c="$clear" 'BEGIN { exit !(b > 0.005 && b < 0.5 && c < 0.5) }' ||
    { echo "the window does not show the attractor"; cp shot.png /tmp/quorrin-failed-shot.png; exit 1; }

# The SNR is measured against a reference drawn for preset 3: after a step to preset 4 the program
# says that the reference is another design's.
grep -q "drawn for another design" log && { echo "the start-up preset's own reference was called another's"; exit 1; }
source "$(dirname "$0")/panel_rows.sh"
xdotool mousemove --window "$window" $PLUS_X "$(row $PRESET)" click 1
for _ in $(seq 300); do
    grep -q "The reference was drawn for another design ('preset 3')" log && break
    sleep 0.1
done
grep -q "The reference was drawn for another design ('preset 3')" log ||
    { echo "the reference of another design was not named as such"; tail -5 log; exit 1; }

# Keys go to the window under the pointer (no window manager here).
xdotool mousemove --window "$window" 500 400
xdotool key Escape
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then echo "ESC did not end the program"; exit 1; fi
wait "$pid"
status=$?
pid=
echo "exit status $status"
[ "$status" -eq 0 ]
