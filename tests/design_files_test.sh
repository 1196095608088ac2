#!/usr/bin/env bash
# Designs as files, as a user works with them: the presets ship as the program writes them, the headless
# renderer draws a design without any display, its PNG carries the design back bit for bit, another
# flame renderer (flam3-render) draws a Quorrin file as the same attractor in the same place, and the
# window opens a file and saves a picture that the headless renderer reproduces exactly.
set -u
bin=$1
source=$2
source "$source/tests/window_log.sh"
source "$source/tests/panel_rows.sh"
inWorkFolder design-files
render() { env -u DISPLAY "$bin/quorrin-render" "$@" >/dev/null 2>err; }

# The committed presets are what the program writes now.
mkdir presets
"$bin/write_presets" presets >/dev/null || fail "write_presets"
diff -r presets "$source/presets" >/dev/null || fail "presets/ differs from what write_presets writes"

# Headless, with no display at all; the PNG carries the design, and rendering it again gives the same
# bytes.
render "$source/presets/preset3.flame" -o r.png --size 250x200 || fail "headless render: $(cat err)"
grep -q "iterated in" err || fail "no progress on standard error"
file r.png | grep -q "PNG image data, 250 x 200, 8-bit/color RGB" || fail "not an RGB PNG: $(file r.png)"
for p in 0 1 2 3 4 5 6; do
    render "$source/presets/preset$p.flame" -o "r$p.png" --size 250x200 || fail "preset $p: $(cat err)"
    render "r$p.png" -o again.png --size 250x200 || fail "render from the PNG of preset $p: $(cat err)"
    [ "$(compare -metric AE "r$p.png" again.png null: 2>&1)" = "0" ] ||
        fail "the PNG's design does not give preset $p's picture again"
done

# A design has a ground truth: the reference of a preset's file is the preset's reference.
"$bin/quorrin-reference" --flame "$source/presets/preset3.flame" --size 40x30 --spp 5 --threads 2 -o a.ppm \
    >/dev/null 2>&1 || fail "quorrin-reference --flame"
"$bin/quorrin-reference" --preset 3 --size 40x30 --spp 5 --threads 2 -o b.ppm >/dev/null 2>&1
cmp -s a.ppm b.ppm || fail "the reference of preset3.flame is not preset 3's"

# Clear refusals.
"$bin/quorrin-render" --help | grep -q "^Usage: quorrin-render" || fail "--help"
for args in "" "r.png" "--size 0x10 r.png -o x.png" "--levels 5..3 r.png -o x.png" "--iter 99 r.png -o x.png" \
    "--bogus" "r.png -o x.jpg"; do
    # shellcheck disable=SC2086
    render $args
    [ $? -eq 2 ] || fail "'$args' did not end with status 2"
done
echo "<flames>" >broken.flame
render broken.flame -o x.png && fail "a broken file rendered"
grep -q "cannot open 'broken.flame': not an XML file" err || fail "broken: $(cat err)"
render r.png -o /nonexistent-folder/x.png && fail "an unwritable output rendered"
grep -q "cannot write '/nonexistent-folder/x.png'" err || fail "unwritable: $(cat err)"
# Settings beyond the window's limits are lowered as the window lowers them, and said so.
render r.png -o big.png --size 40x30 --levels 0..13 --iter 40 || fail "levels 0..13: $(cat err)"
grep -q '"iter/level" 40 is beyond its limits; lowered to 2 (the most for levels 0..13 in one frame)' err ||
    fail "the iterations were not limited: $(cat err)"

# Another renderer of the format draws the same attractor in the same place. Compared by shape, not
# tone, since the two renderers tone and filter differently. Measured: rank correlation 0.92 and 76 % of
# the lit pixels shared; mirrored in y the same pictures give -0.55 and 17 %, moved by 20 pixels -0.29
# and 34 %. So 0.7 and 60 % tell the same place from a wrong one, with room for sampling noise.
render "$source/presets/preset3.flame" -o q.png --size 500x400 || fail "render for flam3: $(cat err)"
sed 's/size="1000 800"/size="500 400"/; s/scale="200"/scale="100"/' "$source/presets/preset3.flame" >half.flame
env prefix=f3_ format=png flam3-render <half.flame >/dev/null 2>&1 || fail "flam3-render could not read the file"
convert q.png -colorspace gray q.pgm
convert f3_00000.png -alpha off -colorspace gray f.pgm
read -r rank shared < <(python3 "$source/tests/shape_compare.py" q.pgm f.pgm)
echo "against flam3-render: rank correlation $rank, lit pixels shared $shared"
awk -v r="$rank" -v s="$shared" 'BEGIN { exit !(r >= 0.7 && s >= 0.6) }' || fail "flam3-render draws another shape"

# A file the window cannot open ends it at start with the reason.
"$bin/quorrin" --no-refine broken.flame >log 2>&1 </dev/null && fail "the window started with a broken file"
grep -q "Could not open 'broken.flame': not an XML file" log || fail "no reason for the broken file: $(tail -1 log)"

# The window opens the file, and its "Save Image" picture is what the headless renderer draws.
"$bin/quorrin" --no-refine "$source/presets/preset3.flame" >log 2>&1 </dev/null &
pid=$!
waitFor "msec/frame" 0
grep -q "Opened '.*preset3.flame': 3 maps" log || fail "the window did not open the file"
window=$(xdotool search --sync --name '^Quorrin$' | head -1)
m=$(mark)
xdotool mousemove --window "$window" $BOX_X "$(row $SAVE_IMAGE)" click 1
waitFor "Saved PNG image with its design to 'image001.png'" "$m"
kill "$pid"
pid=
render image001.png -o headless.png --size 1000x800 || fail "render of the saved image: $(cat err)"
diff=$(compare -metric AE image001.png headless.png null: 2>&1)
echo "pixels that differ between the window's saved image and the headless render: $diff"
[ "$diff" = "0" ] || fail "the headless renderer does not draw what the window drew"
echo ok
