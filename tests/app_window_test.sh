#!/usr/bin/env bash
# The real program under the test display: its window shows the start-up attractor (not just the clear
# colour), and ESC ends it with status 0.
set -u
quorrin=$1
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

"$quorrin" >log 2>&1 </dev/null &
pid=$!
for _ in $(seq 600); do
    grep -q "msec/frame" log && break
    kill -0 "$pid" 2>/dev/null || { echo "quorrin ended early:"; tail -20 log; exit 1; }
    sleep 0.1
done
grep -q "msec/frame" log || { echo "no frame within 60 s"; exit 1; }

window=$(xdotool search --sync --name '^Quorrin$' | head -1)
import -window "$window" shot.png
# The start-up preset draws a light attractor on black: some pixels bright, most dark, few of the
# sky-blue clear colour.
bright=$(convert shot.png -colorspace gray -threshold 40% -format '%[fx:mean]' info:)
clear=$(convert shot.png -fill white -opaque 'rgb(77,128,179)' -fill black +opaque white -format '%[fx:mean]' info:)
echo "bright fraction $bright, clear-colour fraction $clear"
awk -v b="$bright" -v c="$clear" 'BEGIN { exit !(b > 0.005 && b < 0.5 && c < 0.5) }' ||
    { echo "the window does not show the attractor"; cp shot.png /tmp/quorrin-failed-shot.png; exit 1; }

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
echo "exit status $status"
[ "$status" -eq 0 ]
