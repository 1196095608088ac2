#!/usr/bin/env bash
# The view level (render/view_level.h) against the texture picture, per preset, in the classic storage
# (the view level draws nothing else) with the per-pixel passes and with -vertex (every map by its
# forward mesh), 1000 x 800, against the default quorrin-reference
# ground truth: SNR at the start-up tone and at the best tone of the final output's curve, for 1 x and
# 2 x texels a pixel and 2, 4 and 6 view passes, and the frame time over the texture picture's.
# Usage: bench/view_level.sh [presets, default "0 1 2 3 4 5 6"]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
bin=$(pwd)/build
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'preset\ttexture dB\tbest tone\tms'
for f in 1 2; do for k in 2 4 6; do printf '\t%dx k%d dB\tbest tone\tms ratio' "$f" "$k"; done; done
printf '\n'
for p in ${1:-0 1 2 3 4 5 6}; do
    "$bin/quorrin-reference" --preset "$p" -o reference.ppm >/dev/null 2>&1
    for mode in "" -vertex; do
        bash "$root/scripts/with-display.sh" "$bin/view_level_probe" $mode "$p"
    done
done
