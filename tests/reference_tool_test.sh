#!/usr/bin/env bash
# quorrin-reference as a user types it: a small reference, its summary, and clear refusals.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

"$tool" --size 40x30 --spp 5 --threads 2 >out 2>err || fail "a plain run failed: $(cat err)"
grep -q "Wrote reference.ppm: preset 3, 40x30" out || fail "no summary: $(cat out)"
grep -q "M samples/s per thread on 2 threads" out || fail "no per-thread rate: $(cat out)"
head -c 64 reference.ppm | grep -aq "# CREATOR: GIMP PNM Filter Version 1.1" || fail "header"

"$tool" --preset 0 --size 4x3 --spp 1 -o neg.ppm >/dev/null 2>&1 || fail "preset 0"
"$tool" --help | grep -q -- "--spp" || fail "--help"

for args in "--preset 7" "--preset x" "--size 40" "--size 0x10" "--spp -1" "--threads 0" "--bogus" "-o"; do
    # shellcheck disable=SC2086
    "$tool" $args >/dev/null 2>err
    status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with $status, not 2"
    grep -q "quorrin-reference: " err || fail "'$args' said nothing"
done

"$tool" --size 4x3 --spp 1 -o /nonexistent-folder/r.ppm >/dev/null 2>err && fail "an unwritable file succeeded"
grep -q "cannot write '/nonexistent-folder/r.ppm'" err || fail "unwritable: $(cat err)"
echo ok
