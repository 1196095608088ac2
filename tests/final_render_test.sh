#!/usr/bin/env bash
# The final render, quorrin-render --quality: the chaos game's picture, equal pixel for pixel to
# quorrin-reference's of the same design (a preset at the start-up view, a flame of another program in
# colour), named as such in the PNG; supersampled at the asked size; nothing left when it is stopped or
# refused.
set -u
bin=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
render() { "$bin/quorrin-render" "$@" >out 2>err || fail "quorrin-render $*: $(tail -2 err)"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ] || fail "$3: $1 and $2 differ"; }

render "$source/presets/preset3.flame" --quality 20 --size 200x160 --threads 2 --estimate 9 -o preset.png
"$bin/quorrin-reference" --flame "$source/presets/preset3.flame" --spp 20 --size 200x160 --threads 2 \
    --estimate 9 -o preset.ppm >/dev/null 2>&1 || fail "quorrin-reference of preset 3"
same preset.png preset.ppm "preset 3 at the start-up view"
grep -aq "chaos game: 20 samples a pixel" preset.png || fail "the PNG does not name the chaos game"
grep -q "s left" err || fail "no progress on standard error: $(cat err)"

# By default the density estimate is the one the ground truth will choose: none for the crisp preset 3,
# whose picture then comes far nearer its truth than with the widest, and the widest for the hazy 4.
"$bin/quorrin-reference" --flame "$source/presets/preset3.flame" --size 250x200 --threads 4 -o truth.ppm \
    >/dev/null 2>&1 || fail "the ground truth of preset 3"
snr() { convert "$1" -depth 8 picture.ppm && "$bin/picture_compare" truth.ppm picture.ppm | cut -f1; }
for p in 3 4; do
    render "$source/presets/preset$p.flame" --quality 64 --size 250x200 --threads 2 -o foreseen$p.png
done
grep -aq "density estimate 0 pixels (foreseen)" foreseen3.png || fail "preset 3's estimate: $(tail -1 err)"
grep -aq "density estimate 9 pixels (foreseen)" foreseen4.png || fail "preset 4's estimate: $(tail -1 err)"
render "$source/presets/preset3.flame" --quality 64 --size 250x200 --threads 2 --estimate 9 -o widest.png
foreseen=$(snr foreseen3.png) widest=$(snr widest.png)
echo "preset 3 at 64 samples a pixel against its truth: $foreseen dB foreseen, $widest dB with the widest"
awk -v a="$foreseen" -v b="$widest" 'BEGIN { exit !(a > b + 6) }' || fail "the foreseen estimate is not the nearer"

pal='<color index="0" rgb="255 40 0"/><color index="255" rgb="0 80 255"/>'
echo "<flames><flame size=\"120 96\" center=\"0 0\" scale=\"30\" filter=\"1\">
  <xform weight=\"1\" coefs=\"0.5 0 0 0.5 -0.5 -0.3\" linear=\"1\" color=\"0\"/>
  <xform weight=\"1\" coefs=\"0.5 0 0 0.5 0.5 -0.3\" linear=\"1\" color=\"1\"/>
  <xform weight=\"1\" coefs=\"0.6 0.2 -0.2 0.6 0 0.3\" spherical=\"0.5\" swirl=\"0.5\"/>$pal</flame></flames>" >field.flam3
render field.flam3 --quality 50 --threads 2 -o field.png
"$bin/quorrin-reference" --flame field.flam3 --spp 50 --threads 2 -o field.ppm >/dev/null 2>&1 || fail "reference"
same field.png field.ppm "another program's flame in colour"
grep -aq "the field's colour and tone" field.png || fail "the PNG does not say the field's tone"
render field.flam3 -o gpu.png --size 120x96
grep -aq "texture iteration" gpu.png || fail "the texture iteration's PNG does not name it"

# 16 bits a channel: the same picture, each byte the 16-bit value's top within one step.
render field.flam3 --quality 50 --threads 2 --16bit -o deep.png
[ "$(identify -format %z deep.png)" = 16 ] || fail "--16bit wrote $(identify -format %z deep.png) bits"
convert deep.png -depth 8 deep.ppm
step=$(compare -metric PAE field.ppm deep.ppm null: 2>&1 | cut -d' ' -f1)
[ "${step%.*}" -le 257 ] || fail "the 16-bit picture is not the 8-bit one ($step)"
"$bin/quorrin-render" "$source/presets/preset3.flame" --quality 2 --16bit -o x.png >/dev/null 2>err &&
    fail "a 16-bit render of Quorrin's grey tone was not refused"
grep -q "8-bit grey" err || fail "16 bits of a preset: $(cat err)"

render field.flam3 --quality 20 --supersample 2 --size 60x48 --threads 2 -o small.png
[ "$(identify -format %wx%h small.png)" = 60x48 ] || fail "supersampled picture of the wrong size"

# Stopped while it draws: no picture and no partial file.
"$bin/quorrin-render" field.flam3 --quality 1000000 --threads 2 -o stopped.png >/dev/null 2>&1 &
sleep 1
kill -TERM $! 2>/dev/null
wait $! 2>/dev/null
[ -z "$(ls -A | grep stopped)" ] || fail "a stopped render left $(ls -A | grep stopped)"

"$bin/quorrin-render" field.flam3 --quality 1 --size 16384x16384 --supersample 4 --threads 1024 -o big.png \
    >/dev/null 2>err && fail "a render beyond the memory was started"
grep -q "MB are free; use fewer --threads, a smaller --size or less --supersample" err || fail "memory: $(cat err)"
for args in "--quality 0" "--quality x" "--supersample 5" "--threads 0" "--16bit" "--estimate 3" \
    "--quality 4 --estimate -1"; do
    # shellcheck disable=SC2086
    "$bin/quorrin-render" field.flam3 -o x.png $args >/dev/null 2>&1
    [ $? -eq 2 ] || fail "'$args' was not refused as a bad option"
done
echo "final render: as expected"
