#!/usr/bin/env bash
# Flames from the field's own generator (flam3-genome), drawn by flam3-render (white palette, density
# estimation off) and by quorrin-reference --flame, at 500 x 400: the rank correlation of their pixels,
# beside flam3-render against itself with another seed, and the times. Prints one row a flame, then
# the median and the least.
# Usage: bench/field_flames.sh [flames, default 24] [quality, default 1000] [use_vars, default the
#        nineteen of the design and waves and popcorn: 0-20; "all" for every variation]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
count=${1:-24}
quality=${2:-1000}
vars=${3:-0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20}
[ "$vars" = all ] && vars=
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
threads=$(nproc)
echo "flames from flam3-genome (use_vars ${vars:-all}), 500x400, quality $quality, $threads threads, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'seed\tmaps\tdropped\trank vs flam3\tflam3 vs itself\tquorrin s\tflam3 s\n'
ranks=()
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
    self=$("$root/build/picture_compare" a00000.ppm b00000.ppm | cut -f2)
    maps=$(grep -c "<xform" f.flam3)
    awk -v s="$seed" -v m="$maps" -v d="$dropped" -v r="$rank" -v f="$self" -v a="$t0" -v b="$t1" -v c="$t2" \
        -v e="$t3" 'BEGIN { printf "%s\t%s\t%s\t%s\t%s\t%.2f\t%.2f\n", s, m, d, r, f, e - c, b - a }'
    ranks+=("$rank")
done
printf '%s\n' "${ranks[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "median rank %.3f, least %.3f\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1] }'
