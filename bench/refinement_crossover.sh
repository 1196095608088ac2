#!/usr/bin/env bash
# Where the window's refinement should take over: per preset, the SNR against the ground truth (the
# default quorrin-reference, 1000 x 800) of the chaos game's picture as the refinement tones it
# (quorrin-reference --estimate 9) at 0.5 to 16 samples a pixel, beside the texture iteration's
# start-up and tuned SNR from the fidelity table.
# Usage: bench/refinement_crossover.sh [presets, default "0 1 2 3 4 5 6"]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
bin=$(pwd)/build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'preset\t0.5 spp\t1\t2\t4\t8\t16 (SNR dB against the ground truth)\n'
for p in ${1:-0 1 2 3 4 5 6}; do
    "$bin/quorrin-reference" --preset "$p" -o truth.ppm >/dev/null 2>&1
    row="$p"
    for spp in 0.5 1 2 4 8 16; do
        "$bin/quorrin-reference" --preset "$p" --spp "$spp" --estimate 9 -o q.ppm >/dev/null 2>&1
        row="$row	$("$bin/picture_compare" truth.ppm q.ppm | cut -f1)"
    done
    echo "$row"
done
