#!/usr/bin/env bash
# Time to quality, per preset, on this machine's cores: the still window's SNR against the preset's
# ground truth (quorrin-reference's 2000 samples a pixel at 1000 x 800) after 0.1, 0.3, 1 and 3 s, and
# the seconds to 20 and 25 dB for the window, for the final render (quorrin-render --quality, the wall
# time of the least quality of 1, 2, 4, ... 1024 that reaches it) and for flam3-render of the same file
# on the same threads (its SNR against its own picture at quality 2000: it tones by its own rules, so
# it is measured against its own converged picture); then the ratio of flam3-render's time to 25 dB to
# the final render's. "-" where a threshold is not reached.
# Usage: bench/time_to_quality.sh [presets, default 0-6]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
presets=${1:-0 1 2 3 4 5 6}
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
threads=$(nproc)
echo "time to quality at 1000x800, $threads threads, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'preset\ttexture dB\twindow dB at 0.1 s\t0.3 s\t1 s\t3 s\twindow s to 20 dB\tto 25 dB\trender s to 20 dB\tto 25 dB\tflam3 s to 20 dB\tto 25 dB\tflam3 : render to 25 dB\n'
# The wall seconds of the least quality whose picture reaches each threshold: "s20 s25".
ladder() { # $1: a command that draws quality $q into out.ppm; $2: the truth
    local s20=- s25=- q t0 t1 snr
    for q in 1 2 4 8 16 32 64 128 256 512 1024; do
        t0=$(date +%s.%N)
        eval "$1" >/dev/null 2>&1
        t1=$(date +%s.%N)
        snr=$("$root/build/picture_compare" "$2" out.ppm | cut -f1)
        [ "$s20" = - ] && awk -v s="$snr" 'BEGIN { exit !(s >= 20) }' && s20=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
        if awk -v s="$snr" 'BEGIN { exit !(s >= 25) }'; then
            s25=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
            break
        fi
    done
    echo "$s20 $s25"
}
for p in $presets; do
    mkdir "$work/$p"
    cd "$work/$p"
    "$root/build/quorrin-reference" --preset "$p" >/dev/null 2>&1
    window=$(bash "$root/scripts/with-display.sh" "$root/build/window_quality" "$p")
    flame="$root/presets/preset$p.flame"
    read -r r20 r25 <<<"$(ladder "\"$root/build/quorrin-render\" \"$flame\" --quality \$q --threads $threads -o out.png && convert out.png -depth 8 out.ppm" reference.ppm)"
    sed 's/quality="[^"]*"/quality="2000"/' "$flame" >truth.flame
    rm -f truth*.ppm
    env format=ppm nthreads="$threads" isaac_seed=2 prefix=truth flam3-render <truth.flame >/dev/null 2>&1
    read -r f20 f25 <<<"$(ladder "sed \"s/quality=\\\"[^\\\"]*\\\"/quality=\\\"\$q\\\"/\" \"$flame\" >q.flame && rm -f f*.ppm && env format=ppm nthreads=$threads isaac_seed=1 prefix=f flam3-render <q.flame && mv f00000.ppm out.ppm" truth00000.ppm)"
    ratio=$(awk -v f="$f25" -v r="$r25" 'BEGIN { if (f == "-" || r == "-" || r == 0) print "-"; else printf "%.2f", f / r }')
    echo "$window" | awk -v r20="$r20" -v r25="$r25" -v f20="$f20" -v f25="$f25" -v x="$ratio" -F'\t' \
        '{ printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", $1, $2, $3, $4, $5, $6, $7, $8, r20, r25, f20, f25, x }'
    cd "$root"
done
