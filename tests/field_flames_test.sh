#!/usr/bin/env bash
# Hand-written flames with one feature of the field's files each, drawn by quorrin-reference --flame and
# by flam3-render (the field's renderer, the oracle) at 100 x 80: the same shape in the same place, by
# the rank correlation of their pixels; then each of the field's variations that Quorrin draws; then
# colour: the two ends of a palette in the two halves of a square, and a flame of the field's generator
# in its own palette, by the colour difference against flam3-render beside flam3-render against itself.
set -u
bin=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

base='<xform weight="1" coefs="0.5 0 0 0.5 -0.5 -0.3" linear="1"/><xform weight="1" coefs="0.5 0 0 0.5 0.5 -0.3" linear="1"/>'
base="$base"'<xform weight="1" coefs="0.5 0 0 0.5 0 0.5" linear="1"/>'
view='size="100 80" center="0.1 0.1" scale="30" quality="2000" estimator_radius="0" filter="1"'
flame() { # $1 name, $2 root element, $3 flame attributes, $4 maps
    {
        echo "<$2><flame name=\"$1\" $view $3>$4"
        for i in $(seq 0 255); do echo "<color index=\"$i\" rgb=\"255 255 255\"/>"; done
        echo "</flame></$2>"
    } >"$1.flam3"
}
flame sum flames "" "$base"'<xform weight="1" coefs="0.6 0.2 -0.2 0.6 0 0" linear="0.4" spherical="0.3" swirl="0.3"/>'
flame post Flames "" "$base"'<xform weight="1" coefs="0.5 0 0 0.5 0 0" sinusoidal="1" post="0.8 0.5 -0.5 0.8 0.2 0.1"/>'
flame final pick "" "$base<finalxform spherical=\"1\" coefs=\"1 0 0 1 0.3 0.2\"/>"
flame rotate sequence 'rotate="40"' "$base"
flame zoom test 'zoom="0.7"' "$base"
flame xaos flames "" '<xform weight="1" coefs="0.5 0 0 0.5 -0.5 -0.3" linear="1" chaos="0 1 1"/><xform weight="1" coefs="0.5 0 0 0.5 0.5 -0.3" linear="1" chaos="1 0 1"/><xform weight="1" coefs="0.5 0 0 0.5 0 0.5" linear="1" chaos="1 1 0"/>'
flame waves flames "" "$base"'<xform weight="0.5" coefs="0.6 0.1 0.3 0.5 0.4 0.3" waves="1"/>'
flame popcorn flames "" "$base"'<xform weight="0.5" coefs="0.5 0 0 0.5 0.3 0.2" popcorn="1"/>'
flame julia flames "" "$base"'<xform weight="1" coefs="0.9 0 0 0.9 0.2 0" julia="1"/>'
flame julian flames "" "$base"'<xform weight="1" coefs="0.9 0 0 0.9 0.2 0" julian="1" julian_power="3" julian_dist="1"/>'
flame symmetry flames "" "$base"'<symmetry kind="-3"/>'
flame opacity flames "" "$base"'<xform weight="1" coefs="0.6 0.2 -0.2 0.6 0 0" spherical="1" opacity="0.2"/>'
echo "<flame name=\"bare\" $view>$base$(for i in $(seq 0 255); do echo "<color index=\"$i\" rgb=\"255 255 255\"/>"; done)</flame>" >bare.flam3

worst=1
for f in sum post final rotate zoom xaos waves popcorn julia julian symmetry opacity bare; do
    rm -f o*.ppm
    env format=ppm nthreads=2 isaac_seed=1 prefix=o flam3-render <"$f.flam3" >/dev/null 2>&1 || fail "flam3-render: $f"
    "$bin/quorrin-reference" --flame "$f.flam3" --spp 2000 --threads 2 -o q.ppm >/dev/null 2>err || fail "$f: $(cat err)"
    rank=$("$bin/picture_compare" o00000.ppm q.ppm | cut -f2)
    echo "$f: rank correlation with flam3-render $rank"
    awk -v r="$rank" 'BEGIN { exit !(r >= 0.9) }' || fail "$f is not drawn as flam3-render draws it ($rank)"
done

# The same files by the texture iteration (quorrin-render, with the settings it fits to another
# program's file), but xaos, which it does not draw.
for f in sum post final rotate zoom waves popcorn julia julian symmetry opacity bare; do
    rm -f o*.ppm
    env format=ppm nthreads=2 isaac_seed=1 prefix=o flam3-render <"$f.flam3" >/dev/null 2>&1 || fail "flam3-render: $f"
    "$bin/quorrin-render" "$f.flam3" --size 100x80 -o r.png >/dev/null 2>err || fail "$f: $(cat err)"
    convert r.png -depth 8 r.ppm
    rank=$("$bin/picture_compare" o00000.ppm r.ppm | cut -f2)
    echo "$f: the texture iteration's rank correlation with flam3-render $rank"
    awk -v r="$rank" 'BEGIN { exit !(r >= 0.8) }' || fail "the texture iteration does not draw $f as flam3-render does ($rank)"
done
grep -q "a render's settings: levels 5..12 and 4 million triangles (the window's: 5..11, 2)" err ||
    fail "a render does not draw finer than the window: $(cat err)"

# The options hold over the settings fitted to another program's file.
"$bin/quorrin-render" sum.flam3 --size 100x80 --levels 4..9 --iter 2 --vertex -o r.png >/dev/null 2>err ||
    fail "options: $(cat err)"
grep -q "levels 4..9 x 2, per-vertex" err || fail "the fitted settings replaced --levels, --iter and --vertex: $(cat err)"

# An attractor that is a single point is drawn, wherever it falls in a pixel, at any size.
for at in "0.3 0.2" "0.3333 0.25"; do
    echo "<flame name=\"point\" size=\"101 101\" center=\"0 0\" scale=\"20\"><xform weight=\"1\" coefs=\"0.5 0 0 0.5 $at\" linear=\"1\"/></flame>" >point.flam3
    for size in 101x101 200x200 500x400; do
        "$bin/quorrin-render" point.flam3 --size "$size" -o r.png >/dev/null 2>err || fail "point: $(cat err)"
        [ "$(convert r.png -format '%[fx:maxima]' info:)" != 0 ] || fail "the point at $at is blank at $size"
    done
done

# Odd and hostile files through the texture iteration: a picture or a refusal with its reason, each in
# a few seconds at the window's levels and triangles (a render's finer ones take a few times longer; the
# window's frames must not), never a crash or a hang.
# The field's 99 variations, in its order.
variations="linear sinusoidal spherical swirl horseshoe polar handkerchief heart disc spiral hyperbolic diamond ex julia
bent waves fisheye popcorn exponential power cosine rings fan blob pdj fan2 rings2 eyefish bubble cylinder perspective
noise julian juliascope blur gaussian_blur radial_blur pie ngon curl rectangles arch tangent square rays blade secant2
twintrian cross disc2 super_shape flower conic parabola bent2 bipolar boarders butterfly cell cpow curve edisc
elliptic escher foci lazysusan loonie pre_blur modulus oscilloscope polar2 popcorn2 scry separation split splits
stripes wedge wedge_julia wedge_sph whorl waves2 exp log sin cos tan sec csc cot sinh cosh tanh sech csch coth auger
flux mobius"

head='<flames><flame size="100 80" center="0 0" scale="20">'
all=$(for v in $variations; do printf '%s="0.02" ' "$v"; done)
odd() { echo "$head$2</flame></flames>" >"odd-$1.flam3"; }
odd every "$base<xform weight=\"1\" coefs=\"0.5 0.1 0 0.5 0 0.4\" $all/>"
odd huge "$base<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0 0.4\" julian=\"0.5\" julian_power=\"1e308\"/>"
odd nan "$base<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0 0.4\" blob=\"0.5\" blob_low=\"nan\"/>"
odd vast "$base<xform weight=\"1\" coefs=\"1e30 0 0 1e30 0 0\" spherical=\"1\" post=\"1e30 0 0 1e30 0 0\"/>"
odd expanding "$base<xform weight=\"1\" coefs=\"2 0 0 2 0 0\" exp=\"3\" cosh=\"2\"/>"
odd xaos '<xform weight="1" coefs="0.5 0 0 0.5 0 0" linear="1" chaos="0 0"/><xform weight="1" coefs="0.5 0 0 0.5 0.5 0" linear="1" chaos="0 0"/>'
odd unknown "$base<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0 0\" nosuchvariation=\"1\"/>"
odd final '<finalxform coefs="1 0 0 1 0 0" linear="1"/>'
for f in every huge nan vast expanding xaos unknown final; do
    start=$(date +%s)
    timeout 60 "$bin/quorrin-render" "odd-$f.flam3" --size 100x80 --levels 5..11 --triangles 2 -o odd.png >out 2>&1
    status=$?
    took=$(($(date +%s) - start))
    echo "odd file $f: status $status in $took s: $(grep -v 'levels\|iterated\|wrote\|fitted' out | head -1)"
    [ "$status" -le 1 ] || fail "quorrin-render ended with status $status on $f"
    [ "$took" -le 20 ] || fail "quorrin-render took $took s on $f"
    [ "$status" = 0 ] || grep -q "cannot open" out || fail "$f was refused without a reason"
done
grep -q "no map Quorrin can draw" out || fail "a file of only a final transform is not refused as such"

# Every variation the field's files may use that Quorrin draws, on a map beside the three above.
pal=$(for i in $(seq 0 255); do echo "<color index=\"$i\" rgb=\"255 255 255\"/>"; done)
for v in $variations; do
    echo "<flames><flame size=\"100 80\" center=\"0.1 0.1\" scale=\"20\" quality=\"1000\" estimator_radius=\"0\"
          filter=\"1\">$base<xform weight=\"1.5\" coefs=\"0.6 0.2 -0.2 0.6 0.1 0.2\" $v=\"0.8\"/>$pal</flame></flames>" >v.flam3
    rm -f o*.ppm
    env format=ppm nthreads=2 isaac_seed=1 prefix=o flam3-render <v.flam3 >/dev/null 2>&1 || fail "flam3-render: $v"
    "$bin/quorrin-reference" --flame v.flam3 --spp 1000 --threads 2 -o q.ppm >/dev/null 2>err || fail "$v: $(cat err)"
    grep -q "not one Quorrin has" err && fail "$v is not read"
    rank=$("$bin/picture_compare" o00000.ppm q.ppm | cut -f2)
    echo "variation $v: rank correlation with flam3-render $rank"
    awk -v r="$rank" 'BEGIN { exit !(r >= 0.95) }' || fail "$v is not drawn as flam3-render draws it ($rank)"
done

# Colour. A square of four maps, the left two of colour 0, the right two of colour 1, colour speed 1: a
# palette from red (entry 0) to blue (entry 255) shows red on the left and blue on the right.
halves='<xform weight="1" coefs="0.5 0 0 0.5 -0.5 -0.5" linear="1" color="0" color_speed="1"/>'
halves="$halves"'<xform weight="1" coefs="0.5 0 0 0.5 -0.5 0.5" linear="1" color="0" color_speed="1"/>'
halves="$halves"'<xform weight="1" coefs="0.5 0 0 0.5 0.5 -0.5" linear="1" color="1" color_speed="1"/>'
halves="$halves"'<xform weight="1" coefs="0.5 0 0 0.5 0.5 0.5" linear="1" color="1" color_speed="1"/>'
echo "<flames><flame size=\"100 80\" center=\"0 0\" scale=\"35\" quality=\"500\" estimator_radius=\"0\">$halves
      <color index=\"0\" rgb=\"255 0 0\"/><color index=\"255\" rgb=\"0 0 255\"/></flame></flames>" >halves.flam3
rm -f o*.ppm
env format=ppm nthreads=2 isaac_seed=1 prefix=o flam3-render <halves.flam3 >/dev/null 2>&1 || fail "flam3-render: halves"
"$bin/quorrin-reference" --flame halves.flam3 --spp 500 --threads 2 -o q.ppm >/dev/null 2>err || fail "halves: $(cat err)"
# The texture iteration carries the colour coordinate too.
"$bin/quorrin-render" halves.flam3 --size 100x80 -o t.png >/dev/null 2>err || fail "halves by the texture iteration: $(cat err)"
convert t.png -depth 8 t.ppm
for picture in o00000.ppm q.ppm t.ppm; do
    left=$(convert "$picture" -crop 30x60+20+10 +repage -format "%[fx:mean.r*255] %[fx:mean.b*255]" info:)
    right=$(convert "$picture" -crop 30x60+50+10 +repage -format "%[fx:mean.r*255] %[fx:mean.b*255]" info:)
    echo "$picture: left half red, blue $left; right half $right"
    echo "$left $right" | awk '{ exit !($1 > 100 && $2 < 10 && $3 < 10 && $4 > 100) }' ||
        fail "$picture does not show the palette's two ends in the two halves"
done

# A view hundreds of units wide (a scale of 0.3 pixels a unit) shows the plane's background about the
# attractor, not the clear colour beyond the far plane.
sed 's/scale="35"/scale="0.3"/' halves.flam3 >wide.flam3
"$bin/quorrin-render" wide.flam3 --size 100x80 -o t.png >/dev/null 2>err || fail "a wide view: $(cat err)"
corner=$(convert t.png -format '%[pixel:p{2,2}]' info:)
echo "a view 270 units high: corner $corner"
[ "$corner" = "srgb(0,0,0)" ] || [ "$corner" = "black" ] || fail "a wide view's corner is $corner, not the background"

# A skewed mix of colours in every pixel: the square's quadrants twice over, three parts of colour 0 to
# one of colour 1, colour speed 1, so each point has coordinate 0 or 1 at 3 : 1. Through a palette
# red, green, blue at 0, 1/2, 1, the mix is three parts red to one of blue, with no green.
mix=
for c in 0 1; do
    for o in "-0.5 -0.5" "-0.5 0.5" "0.5 -0.5" "0.5 0.5"; do
        mix="$mix<xform weight=\"$((3 - 2 * c))\" coefs=\"0.5 0 0 0.5 $o\" linear=\"1\" color=\"$c\" color_speed=\"1\"/>"
    done
done
echo "<flames><flame size=\"100 80\" center=\"0 0\" scale=\"35\" quality=\"500\" estimator_radius=\"0\">$mix
      <color index=\"0\" rgb=\"255 0 0\"/><color index=\"128\" rgb=\"0 255 0\"/><color index=\"255\" rgb=\"0 0 255\"/>
      </flame></flames>" >mix.flam3
"$bin/quorrin-reference" --flame mix.flam3 --spp 500 --threads 2 -o q.ppm >/dev/null 2>err || fail "mix: $(cat err)"
"$bin/quorrin-render" mix.flam3 --size 100x80 -o t.png >/dev/null 2>err || fail "mix by the texture iteration: $(cat err)"
convert t.png -depth 8 t.ppm
for picture in q.ppm t.ppm; do
    rgb=$(convert "$picture" -crop 60x60+20+10 +repage -format "%[fx:mean.r*255] %[fx:mean.g*255] %[fx:mean.b*255]" info:)
    echo "$picture: a 3 : 1 mix of red and blue shows red, green, blue $rgb"
    echo "$rgb" | awk '{ exit !($1 > 60 && $2 < 0.15 * $1 && $3 > 0.2 * $1 && $3 < $1) }' ||
        fail "$picture does not show the skewed mix of two colours without the colour between them"
done

# A flame of the field's generator in its own palette, with its density estimation.
env seed=1 isaac_seed=1 use_vars=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18 flam3-genome >g.flam3 2>/dev/null
python3 "$source/bench/prepare_flame.py" g.flam3 c.flam3 200 160 500 colour
rm -f o*.ppm p*.ppm
env format=ppm nthreads=2 isaac_seed=1 prefix=o flam3-render <c.flam3 >/dev/null 2>&1 || fail "flam3-render: g"
env format=ppm nthreads=2 isaac_seed=2 prefix=p flam3-render <c.flam3 >/dev/null 2>&1 || fail "flam3-render: g"
"$bin/quorrin-reference" --flame c.flam3 --spp 500 --threads 2 -o q.ppm >/dev/null 2>err || fail "g: $(cat err)"
ours=$("$bin/colour_compare" o00000.ppm q.ppm)
theirs=$("$bin/colour_compare" o00000.ppm p00000.ppm)
echo "a generated flame in colour: quorrin against flam3-render: $ours; flam3-render against itself: $theirs"
echo "$ours $theirs" | awk '{ for (i = 1; i <= NF; i++) { if ($i == "dE") d[++n] = $(i + 1); if ($i == "SNR") s[++m] = $(i + 1) } }
    END { exit !(d[1] <= 3 && s[1] >= s[2] - 3) }' || fail "the generated flame's colours are not the field's"

# The texture iteration in colour, in the form fitted to each flame: seed 1 takes blurred moments, seed 2
# bins; each near the chaos game's colours (dE 4.0 and 4.4 when written, with the plotting pass tinting
# each map's image; seed 1 was 5.9 by bins before that, and the plain two-point tint gave 8.4).
for seed in 1 2; do
    env seed=$seed isaac_seed=$seed use_vars=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18 flam3-genome >g.flam3 2>/dev/null
    python3 "$source/bench/prepare_flame.py" g.flam3 c.flam3 200 160 500 colour
    "$bin/quorrin-reference" --flame c.flam3 --spp 500 --threads 2 -o q.ppm >/dev/null 2>err || fail "g$seed: $(cat err)"
    "$bin/quorrin-render" c.flam3 --size 200x160 -o t.png >out 2>&1 || fail "g$seed by the texture iteration: $(cat out)"
    want=$([ $seed = 1 ] && echo "blurred moments" || echo "bins")
    grep -q "the colour by $want (" out || fail "g$seed is not drawn by $want: $(grep -o 'the colour by [^(]*' out)"
    convert t.png -depth 8 t.ppm
    ours=$("$bin/colour_compare" q.ppm t.ppm)
    echo "generated flame $seed by the texture iteration ($want) against the chaos game: $ours"
    echo "$ours" | awk '{ exit !($3 <= 7.5) }' || fail "g$seed's texture iteration is not in the chaos game's colours"
done
echo ok
