#!/usr/bin/env bash
# Plots the benchmark file: SNR against render time, one curve per configuration family (each single
# level, each multilevel range), so the trade-off can be seen at a glance.
# Usage: tools/plot_bench.sh [bench-file] [output.png]
set -euo pipefail
in=${1:-bench}
out=${2:-bench.png}
[ -r "$in" ] || { echo "No benchmark file '$in'; run 'quorrin -bench' first." >&2; exit 1; }
command -v gnuplot >/dev/null || { echo "gnuplot is missing: apt-get install gnuplot-nox" >&2; exit 1; }

data=$(mktemp)
script=$(mktemp)
trap 'rm -f "$data" "$script"' EXIT
# One gnuplot data block per family, in the file's order; the single "defaults" row is left out.
awk -F'\t' '$1 != "defaults" && NF >= 4 {
        if ($1 != last) { if (n++) printf "\n\n"; printf "# %s\n", $1; last = $1 }
        print $3, $4
    }' "$in" >"$data"
titles=$(awk -F'\t' '$1 != "defaults" && NF >= 4 && $1 != last { printf "%s ", $1; last = $1 }' "$in")
[ -n "$titles" ] || { echo "'$in' has no rows to plot." >&2; exit 1; }

# One clause per family; multilevel ranges dashed, so they stay apart from single levels once colours repeat.
clauses=""
i=0
for title in $titles; do
    case $title in mg*) dash=2 ;; *) dash=1 ;; esac
    clauses+="${clauses:+, }\"$data\" index $i using 1:2 with linespoints pointsize 0.6 dashtype $dash title \"$title\""
    i=$((i + 1))
done

cat >"$script" <<GNUPLOT
set terminal pngcairo size 1200,800 noenhanced
set output "$out"
set title "Quorrin benchmark: SNR against render time"
set xlabel "median render time (s)"
set ylabel "SNR (dB)"
set logscale x
set key outside right
set grid
plot $clauses
GNUPLOT
gnuplot "$script" # a script file, so that an error ends gnuplot with a failure status
echo "Wrote $out"
