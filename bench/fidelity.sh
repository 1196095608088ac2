#!/usr/bin/env bash
# For each preset and mode: the renderer against a chaos-game ground truth of the same maps and view.
# Prints the ground truth's noise ceiling (two references from different seeds against each other,
# plus 3 dB: no picture can be measured closer than that), the SNR at the preset's start-up settings
# and after "Tune SNR", the rank correlation of the start-up picture's pixels with the ground truth's
# (a shape figure that no tone curve changes), and the time per frame; for the classic iteration and the
# one that conserves mass, in both modes. The row "exact" is what no iteration can pass: the chaos
# game's own density in the last level's texels, drawn by the final output (its tone alone tuned).
# Usage: bench/fidelity.sh [samples per pixel, default the reference maker's] [presets, default 0-6]
#        [iterations: classic, conserving, both or exact (its rows alone), default both] [fit]
# "fit": every row with "Fit texture to attractor" pressed once the preset is entered.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
spp=${1:+--spp $1}
presets=${2:-0 1 2 3 4 5 6}
case ${3:-both} in
classic) iterations="classic" ;;
conserving) iterations="conserving" ;;
both) iterations="classic conserving" ;;
exact) iterations="" ;;
*) echo "iterations: classic, conserving, both or exact (the exact rows alone)" >&2; exit 2 ;;
esac
fit=()
[ "${4:-}" = fit ] && fit=(-fit)
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'preset\titeration\tmode\tceiling (dB)\tSNR start (dB)\tSNR tuned (dB)\trank corr. start\tms/frame\n'
for preset in $presets; do
    mkdir "$work/$preset"
    cd "$work/$preset"
    # shellcheck disable=SC2086
    "$root/build/quorrin-reference" --preset "$preset" $spp >/dev/null 2>&1
    # shellcheck disable=SC2086
    "$root/build/quorrin-reference" --preset "$preset" $spp --seed 2 -o second.ppm >/dev/null 2>&1
    ceiling=$("$root/build/picture_compare" reference.ppm second.ppm | awk '{ printf "%.1f", $1 + 3 }')
    row=$(bash "$root/scripts/with-display.sh" "$root/build/texture_ceiling" "$preset" "${fit[@]}")
    rank=$("$root/build/picture_compare" reference.ppm exact.ppm | cut -f2)
    IFS=$'\t' read -r start tuned <<<"$row"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$preset" exact - "$ceiling" "$start" "$tuned" "$rank" -
    for iteration in $iterations; do
        for mode in per-pixel -vertex; do
            args=("$preset" "$mode" "${fit[@]}")
            [ "$iteration" = conserving ] && args+=(-conserve)
            row=$(bash "$root/scripts/with-display.sh" "$root/build/fidelity_probe" "${args[@]}")
            rank=$("$root/build/picture_compare" reference.ppm start.ppm | cut -f2)
            IFS=$'\t' read -r start tuned ms <<<"$row"
            printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$preset" "$iteration" "$mode" "$ceiling" "$start" \
                "$tuned" "$rank" "$ms"
        done
    done
    cd "$root"
done
