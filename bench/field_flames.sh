#!/usr/bin/env bash
# Flames from the field's own generator (flam3-genome), drawn by flam3-render, by quorrin-reference
# --flame (the chaos game) and by quorrin-render (the texture iteration, with the settings it fits to a
# file from another program), at 500 x 400: with a white palette and density estimation off, the rank
# correlation of their pixels beside flam3-render against itself with another seed, and the times (the
# texture iteration also at the window's levels and triangles, a level coarser and half the meshes of a
# render's, as the window draws the file); in colour (the file's
# palette and density estimation), the mean CIE76 colour difference over the lit pixels and the RGB SNR,
# each beside flam3-render against itself, and the mean saturations; the texture iteration's colour
# against the chaos game's, with that difference's lightness and chroma parts (the first is the density's
# error, which colour channels cannot mend). Prints one row a flame, then
# the median and least rank and the worst colour figures.
# Usage: bench/field_flames.sh [flames, default 24] [quality, default 1000] [use_vars, default the
#        nineteen of the design and waves and popcorn: 0-20; "all" for every variation] [ranks: only
#        the ranks against flam3-render of the chaos game and the texture iteration, quick enough for a
#        quality at which flam3-render's own noise no longer limits them]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
count=${1:-24}
quality=${2:-1000}
vars=${3:-0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20}
[ "$vars" = all ] && vars=
only_ranks=$([ "${4:-}" = ranks ] && echo 1 || echo 0)
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
threads=$(nproc)
echo "flames from flam3-genome (use_vars ${vars:-all}), 500x400, quality $quality, $threads threads, load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$only_ranks" = 1 ]; then
    printf 'seed\tmaps\tdropped\trank vs flam3\ttexture rank\tflam3 vs itself\tquorrin s\ttexture s\tflam3 s\n'
else
    printf 'seed\tmaps\tdropped\trank vs flam3\tflam3 vs itself\tquorrin s\tflam3 s\ttexture rank\ttexture s\twindow settings: rank\ts\tcolour: dE vs flam3\tflam3 vs itself\tRGB SNR vs flam3\tflam3 vs itself\tsaturation flam3\tquorrin\ttexture in colour: dE vs chaos game\tits lightness\tits chroma\ts\n'
fi
ranks=()
textures=()
finers=()
whole=() # the chaos game's and the texture iteration's ranks of the flames that lost no variation
colour=()
texcolour=()
for seed in $(seq 1 "$count"); do
    env seed="$seed" isaac_seed="$seed" ${vars:+use_vars=$vars} flam3-genome >g.flam3 2>/dev/null
    python3 "$root/bench/prepare_flame.py" g.flam3 f.flam3 500 400 "$quality"
    rm -f a*.ppm b*.ppm
    t0=$(date +%s.%N)
    env format=ppm nthreads="$threads" isaac_seed=1 prefix=a flam3-render <f.flam3 >/dev/null 2>&1
    t1=$(date +%s.%N)
    env format=ppm nthreads="$threads" isaac_seed=2 prefix=b flam3-render <f.flam3 >/dev/null 2>&1
    t2=$(date +%s.%N)
    "$root/build/quorrin-reference" --flame f.flam3 --spp "$quality" -o q.ppm >out 2>err
    t3=$(date +%s.%N)
    dropped=$(grep -c "is not one Quorrin has" err || true)
    rank=$("$root/build/picture_compare" a00000.ppm q.ppm | cut -f2)
    t4=$(date +%s.%N)
    "$root/build/quorrin-render" f.flam3 --size 500x400 -o r.png >/dev/null 2>&1
    t5=$(date +%s.%N)
    convert r.png -depth 8 r.ppm
    texture=$("$root/build/picture_compare" a00000.ppm r.ppm | cut -f2)
    [ "$(convert r.ppm -format '%[fx:minima==maxima]' info:)" = 1 ] && texture=blank
    self=$("$root/build/picture_compare" a00000.ppm b00000.ppm | cut -f2)
    maps=$(grep -c "<xform" f.flam3)
    ranks+=("$rank")
    textures+=("$texture")
    [ "$dropped" = 0 ] && whole+=("$rank $texture")
    if [ "$only_ranks" = 1 ]; then
        awk -v s="$seed" -v m="$maps" -v d="$dropped" -v r="$rank" -v tr="$texture" -v f="$self" -v a="$t0" \
            -v b="$t1" -v c="$t2" -v e="$t3" -v g="$t4" -v h="$t5" \
            'BEGIN { printf "%s\t%s\t%s\t%s\t%s\t%s\t%.2f\t%.2f\t%.2f\n", s, m, d, r, tr, f, e - c, h - g, b - a }'
        continue
    fi
    t6=$(date +%s.%N)
    "$root/build/quorrin-render" f.flam3 --size 500x400 --levels 5..11 --triangles 2 -o r.png >/dev/null 2>&1
    t7=$(date +%s.%N)
    convert r.png -depth 8 r.ppm
    finer=$("$root/build/picture_compare" a00000.ppm r.ppm | cut -f2)
    [ "$(convert r.ppm -format '%[fx:minima==maxima]' info:)" = 1 ] && finer=blank
    # In colour: the file's own palette and density estimation.
    python3 "$root/bench/prepare_flame.py" g.flam3 c.flam3 500 400 "$quality" colour
    rm -f a*.ppm b*.ppm
    env format=ppm nthreads="$threads" isaac_seed=1 prefix=a flam3-render <c.flam3 >/dev/null 2>&1
    env format=ppm nthreads="$threads" isaac_seed=2 prefix=b flam3-render <c.flam3 >/dev/null 2>&1
    "$root/build/quorrin-reference" --flame c.flam3 --spp "$quality" -o q.ppm >/dev/null 2>&1
    ours=$("$root/build/colour_compare" a00000.ppm q.ppm)
    theirs=$("$root/build/colour_compare" a00000.ppm b00000.ppm)
    field() { echo "$1" | awk -v k="$2" '{ for (i = 1; i <= NF; i++) if ($i == k) print $(i + 1) }'; }
    de=$(field "$ours" dE) de_self=$(field "$theirs" dE)
    snr=$(field "$ours" SNR) snr_self=$(field "$theirs" SNR)
    sat_flam3=$(echo "$ours" | sed 's/.*saturation \([0-9.]*\) (reference) \([0-9.]*\)/\1/')
    sat_ours=$(echo "$ours" | sed 's/.*saturation \([0-9.]*\) (reference) \([0-9.]*\)/\2/')
    # The texture iteration in the file's colours against the chaos game's.
    t8=$(date +%s.%N)
    "$root/build/quorrin-render" c.flam3 --size 500x400 -o tc.png >/dev/null 2>&1
    t9=$(date +%s.%N)
    convert tc.png -depth 8 tc.ppm
    tex=$("$root/build/colour_compare" q.ppm tc.ppm)
    tex_de=$(field "$tex" dE)
    tex_l=$(echo "$tex" | sed 's/.*(lightness \([0-9.]*\), chroma \([0-9.]*\)).*/\1/')
    tex_c=$(echo "$tex" | sed 's/.*(lightness \([0-9.]*\), chroma \([0-9.]*\)).*/\2/')
    awk -v s="$seed" -v m="$maps" -v d="$dropped" -v r="$rank" -v f="$self" -v a="$t0" -v b="$t1" -v c="$t2" \
        -v e="$t3" -v de="$de" -v ds="$de_self" -v sn="$snr" -v ss="$snr_self" -v sf="$sat_flam3" -v so="$sat_ours" \
        -v tr="$texture" -v g="$t4" -v h="$t5" -v fr="$finer" -v i="$t6" -v j="$t7" -v td="$tex_de" \
        -v k="$t8" -v l="$t9" -v tl="$tex_l" -v tc="$tex_c" \
        'BEGIN { printf "%s\t%s\t%s\t%s\t%s\t%.2f\t%.2f\t%s\t%.2f\t%s\t%.2f\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%.2f\n", s, m, d, r, f, e - c, b - a, tr, h - g, fr, j - i, de, ds, sn, ss, sf, so, td, tl, tc, l - k }'
    finers+=("$finer")
    colour+=("$de $snr $snr_self")
    texcolour+=("$tex_de")
done
printf '%s\n' "${ranks[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "median rank %.3f, least %.3f\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1] }'
printf '%s\n' "${textures[@]}" | sed 's/blank/-2/' | sort -g | awk '{ v[NR] = $1; if ($1 == -2) blank++ }
    END { printf "texture iteration: median rank %.3f, least %.3f, %d blank\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], blank }'
# The flames that lost no variation: the chaos game's ranks, then the texture iteration's.
for k in 1 2; do
    printf '%s\n' "${whole[@]}" | cut -d' ' -f"$k" | sed 's/blank/-2/' | sort -g | awk -v all="$count" -v k="$k" '
        { v[NR] = $1; if ($1 < (k == 1 ? 0.95 : 0.8)) low++ }
        END { printf "%s, on the %d of %d flames that lost no variation: median rank %.3f, least %.3f, %d below %s\n",
            k == 1 ? "chaos game" : "texture iteration", NR, all, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], low, k == 1 ? "0.95" : "0.8" }'
done
[ "$only_ranks" = 1 ] && exit 0
printf '%s\n' "${finers[@]}" | sed 's/blank/-2/' | sort -g | awk '{ v[NR] = $1; if ($1 == -2) blank++ }
    END { printf "texture iteration at the window settings: median rank %.3f, least %.3f, %d blank\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], blank }'
printf '%s\n' "${colour[@]}" | awk '{ if ($1 > worst) worst = $1; gap = $3 - $2; if (gap > most) most = gap; if ($1 <= 3 && gap <= 3) good++ }
    END { printf "colour: largest dE %.2f, largest RGB SNR shortfall against flam3 against itself %.2f dB; %d of %d flames within dE 3 and 3 dB\n", worst, most, good, NR }'
printf '%s\n' "${texcolour[@]}" | sort -g | awk '{ v[NR] = $1; if ($1 <= 6) good++ }
    END { printf "texture iteration in colour against the chaos game in colour: median dE %.2f, largest %.2f; %d of %d within dE 6\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR], good, NR }'
