#!/usr/bin/env bash
# quorrin-reference as a user types it: a small reference, its summary, and clear refusals.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

"$tool" --size 40x30 --spp 5 --threads 2 >out 2>err || fail "a plain run failed: $(cat err)"
grep -q "^Density estimate: .*(noise ceiling about .* dB)" out || fail "no estimate line: $(cat out)"
grep -q "Wrote reference.ppm: preset 3, 40x30" out || fail "no summary: $(cat out)"
grep -q "M samples/s per thread on 2 threads" out || fail "no per-thread rate: $(cat out)"
head -c 64 reference.ppm | grep -aq "# CREATOR: GIMP PNM Filter Version 1.1" || fail "header"
grep -q "More samples" out && fail "more samples than --spp asked for: $(cat out)"

# Without --spp a faint picture gets more samples until its noise ceiling is reached: preset 4 at
# 80 x 60 on two threads needs 4000 a pixel.
"$tool" --preset 4 --size 80x60 --threads 2 -o faint.ppm >out 2>err || fail "a faint run failed: $(cat err)"
grep -q "^More samples: 4000 per pixel" out || fail "no more samples: $(cat out)"
grep -q "faint.ppm: preset 4, 80x60; 19200000 samples" out || fail "not 4000 a pixel: $(cat out)"

"$tool" --preset 0 --size 4x3 --spp 1 -o neg.ppm >/dev/null 2>&1 || fail "preset 0"
"$tool" --help | grep -q -- "--spp" || fail "--help"

for args in "--preset 7" "--preset x" "--size 40" "--size 0x10" "--spp -1" "--threads 0" "--estimate -1" \
    "--estimate wide" "--bogus" "-o"; do
    # shellcheck disable=SC2086
    "$tool" $args >/dev/null 2>err
    status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with $status, not 2"
    grep -q "quorrin-reference: " err || fail "'$args' said nothing"
done
timeout 10 "$tool" --spp 100000 -o '' >/dev/null 2>err
[ $? -eq 2 ] || fail "an empty -o was not refused at once"
# Under a taskset the default threads are the cores allowed, not the machine's.
taskset -c 0 "$tool" --size 4x3 --spp 1 -o one.ppm >out 2>&1 || fail "under taskset"
grep -q "on 1 threads; [0-9.]* s CPU in all$" out || fail "not one thread under taskset -c 0: $(cat out)"

"$tool" --size 4x3 --spp 1 -o /nonexistent-folder/r.ppm >/dev/null 2>err && fail "an unwritable file succeeded"
grep -q "cannot write '/nonexistent-folder/r.ppm'" err || fail "unwritable: $(cat err)"
# The output is checked before the run: an unwritable one fails at once, not after the chaos game.
timeout 10 "$tool" --spp 100000 -o /nonexistent-folder/r.ppm >/dev/null 2>err
[ $? -eq 1 ] || fail "an unwritable output was not refused before the run"

# A disk that fills up: the good reference stays as it was and no partial file is left beside it.
cp reference.ppm good.ppm
(trap '' XFSZ; ulimit -f 16; exec "$tool" --size 200x200 --spp 1 -o reference.ppm) >/dev/null 2>err &&
    fail "a write that could not finish succeeded"
grep -q "cannot write 'reference.ppm': File too large" err || fail "full disk: $(cat err)"
cmp -s reference.ppm good.ppm || fail "the good reference was damaged"
[ -z "$(ls -A | grep partial)" ] || fail "a partial file was left: $(ls -A)"

# A run the machine cannot hold is refused with its figure and a way out.
"$tool" --threads 1024 --size 16384x16384 >/dev/null 2>err && fail "1 TB of counts was not refused"
grep -q "needs [0-9]* MB, but only [0-9]* MB are free; use fewer --threads or a smaller --size" err ||
    fail "memory: $(cat err)"
echo ok
