#!/usr/bin/env bash
# Where the window's refinement should take over: per preset, the SNR against the ground truth (the
# default quorrin-reference, 1000 x 800) of the chaos game's picture at 4 to 128 samples a pixel, toned
# with the density estimate the ground truth chose (the one the refinement foresees and converges to),
# beside the texture iteration's start-up and tuned SNR from the fidelity table.
# Usage: bench/refinement_crossover.sh [presets, default "0 1 2 3 4 5 6"]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
bin=$(pwd)/build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'preset\testimate\t4 spp\t8\t16\t32\t64\t128 (SNR dB against the ground truth)\n'
for p in ${1:-0 1 2 3 4 5 6}; do
    # "Density estimate: radius 6 pixels (...)" or "Density estimate: none, ..."
    radius=$("$bin/quorrin-reference" --preset "$p" -o truth.ppm 2>/dev/null |
        sed -n 's/^Density estimate: radius \([0-9]*\) pixels.*/\1/p; s/^Density estimate: none.*/0/p')
    row="$p	$radius"
    for spp in 4 8 16 32 64 128; do
        "$bin/quorrin-reference" --preset "$p" --spp "$spp" --estimate "$radius" -o q.ppm >/dev/null 2>&1
        row="$row	$("$bin/picture_compare" truth.ppm q.ppm | cut -f1)"
    done
    echo "$row"
done
