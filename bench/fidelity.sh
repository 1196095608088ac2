#!/usr/bin/env bash
# For each preset: a chaos-game reference at the window's size, then the program's own renderer at the
# preset's start-up settings, its SNR before and after tuning, and its time per frame.
# Usage: bench/fidelity.sh [samples per pixel, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
spp=${1:-200}
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'preset\tSNR start (dB)\tSNR tuned (dB)\tms/frame\n'
for preset in 0 1 2 3 4 5 6; do
    mkdir "$work/$preset"
    (
        cd "$work/$preset"
        "$root/build/quorrin-reference" --preset "$preset" --spp "$spp" >/dev/null 2>&1
        bash "$root/scripts/with-display.sh" "$root/build/fidelity_probe" "$preset"
    )
done
