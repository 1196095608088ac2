#!/usr/bin/env bash
# The plot tool turns a benchmark file into a PNG, and says so plainly when there is nothing to plot.
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'defaults\t0\t0.0500\t20.10\t20.10\nsingle6\t1\t0.0010\t5.00\t5.00\nsingle6\t2\t0.0020\t7.00\t7.00\nmg4-11\t8\t0.0500\t12.00\t12.00\n' >"$work/bench"
bash "$tool" "$work/bench" "$work/bench.png"
[ "$(head -c 8 "$work/bench.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]
[ "$(stat -c %s "$work/bench.png")" -gt 10000 ] # axes, key and curves, not an empty canvas
if bash "$tool" "$work/missing" "$work/x.png" 2>"$work/err"; then exit 1; fi
grep -q "No benchmark file" "$work/err"
