#!/usr/bin/env bash
# Renders on a Slurm cluster. A sequence goes as a job array of one task a frame; a still as a job
# array of one task a seed shard (each writes its raw buckets), merged by a dependent job into one
# picture that equals the one-process run of the same seeds. After each array a check job submits the
# tasks that left no output once more, then reports by frame or shard those that failed twice. What
# is already done (a complete frame, a shard's raw file) is never submitted again.
#
# Usage:
#   scripts/farm.sh sequence FILE.flame OUT.png [--frames A..B] [--chaos [--spp N]] [options]
#       frames as OUT00000.png, OUT00001.png, ... (quorrin-render; --chaos: quorrin-reference)
#   scripts/farm.sh still FILE OUT.png|OUT.ppm --shards N [--spp N] [options]
#       the chaos game's picture of N shards of N seeds, N times fewer samples each (--spp: the total,
#       default 2000)
# options:
#   --size WxH       picture size (default: the design's)
#   --threads T      CPUs a task, and the chaos game's threads (default 1)
#   --seed S         the first shard's seed (default 1): shards draw S, S+1, ...
#   --partition P    the Slurm partition (default: the cluster's default)
#   --wait [SECONDS] wait for the end (default up to 3600 s), print it, exit 0 when all is done
# The design, the output folder and this checkout's build/ must be visible on every node (a shared
# folder); the bookkeeping (job scripts, logs, shards, the status) goes into OUT's folder, under
# .farm-NAME/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUORRIN_BIN:-$root/build}

die() { echo "farm: $*" >&2; exit 1; }
[ $# -ge 3 ] || die "usage: farm.sh sequence|still FILE OUT [options] (see the head of $0)"
mode=$1 design=$2 output=$3
shift 3
[ "$mode" = sequence ] || [ "$mode" = still ] || die "the mode is 'sequence' or 'still', not '$mode'"

frames="" chaos=0 spp="" size="" threads=1 seed=1 partition="" shards="" wait=""
while [ $# -gt 0 ]; do
    case $1 in
    --frames) frames=${2:?--frames needs A..B}; shift ;;
    --chaos) chaos=1 ;;
    --spp) spp=${2:?--spp needs a number}; shift ;;
    --size) size=${2:?--size needs WxH}; shift ;;
    --threads) threads=${2:?--threads needs a number}; shift ;;
    --seed) seed=${2:?--seed needs a number}; shift ;;
    --partition) partition=${2:?--partition needs a name}; shift ;;
    --shards) shards=${2:?--shards needs a number}; shift ;;
    --wait)
        wait=3600
        if [ $# -gt 1 ] && [[ $2 =~ ^[0-9]+$ ]]; then wait=$2; shift; fi ;;
    *) die "unknown option '$1'" ;;
    esac
    shift
done
number() { [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -ge "$3" ] || die "$1 needs a whole number from $3, not '$2'"; }
number --threads "$threads" 1
number --seed "$seed" 0
[ -z "$size" ] || [[ $size =~ ^[0-9]+x[0-9]+$ ]] || die "--size needs WxH, not '$size'"
[ -z "$spp" ] || [[ $spp =~ ^[0-9]+([.][0-9]+)?$ ]] || die "--spp needs a number, not '$spp'"

# Everything is checked before anything is submitted.
command -v sbatch >/dev/null || die "no sbatch here: this needs a Slurm cluster (see the README)"
[ -f "$design" ] && [ -r "$design" ] || die "cannot read the design '$design'"
design=$(cd "$(dirname "$design")" && pwd)/$(basename "$design")
outdir=$(dirname "$output")
mkdir -p "$outdir" 2>/dev/null || die "cannot make the output folder '$outdir'"
outdir=$(cd "$outdir" && pwd)
output=$outdir/$(basename "$output")
name=$(basename "$output")
farm=$outdir/.farm-${name%.*}
probe=$outdir/.farm-probe.$$
{ : >"$probe" && rm -f "$probe"; } 2>/dev/null || die "cannot write into the output folder '$outdir'"
mkdir -p "$farm/logs" || die "cannot make '$farm'"
for tool in quorrin-render quorrin-reference quorrin-merge; do
    [ -x "$bin/$tool" ] || die "no $bin/$tool: build first (scripts/setup.sh)"
done

if [ "$mode" = sequence ]; then
    count=$(grep -o '<flame[[:space:]>/]' "$design" | wc -l)
    [ "$count" -gt 0 ] || die "'$design' has no <flame>"
    [ -n "$frames" ] || frames=0..$((count - 1))
    [[ $frames =~ ^([0-9]+)\.\.([0-9]+)$ ]] || die "--frames needs A..B, not '$frames'"
    first=${BASH_REMATCH[1]} last=${BASH_REMATCH[2]}
    [ "$first" -le "$last" ] || die "--frames needs A no larger than B"
    [ "$last" -lt "$count" ] || die "'$design' has $count flames (frames 0..$((count - 1))), not frame $last"
    if [ "$chaos" = 1 ]; then
        task=("$bin/quorrin-reference" --flame "$design" --threads "$threads" ${spp:+--spp "$spp"} ${size:+--size "$size"} -o "$output")
    else
        task=("$bin/quorrin-render" "$design" ${size:+--size "$size"} -o "$output")
    fi
    piece=frame
else
    number --shards "${shards:-}" 1
    first=0 last=$((shards - 1))
    per=$(awk -v t="${spp:-2000}" -v n="$shards" 'BEGIN { printf "%.17g", t / n }')
    task=("$bin/quorrin-reference" --flame "$design" --threads "$threads" --spp "$per" ${size:+--size "$size"})
    piece=shard
fi

# The outputs of piece i, as the check job looks for them.
piece_output() {
    if [ "$piece" = frame ]; then
        local base=${output%.*} ext=
        [ "$base" = "$output" ] || ext=.${output##*.}
        printf '%s%05d%s\n' "$base" "$1" "$ext"
    else
        printf '%s/shard%05d.raw\n' "$farm" "$1"
    fi
}

# The job scripts, every outside value quoted so that a name cannot become part of a command.
{
    echo '#!/usr/bin/env bash'
    echo 'set -euo pipefail'
    echo 'i=$SLURM_ARRAY_TASK_ID'
    printf 'farm=%q seed=%q\n' "$farm" "$seed"
    printf 'export LP_NUM_THREADS=%q # the GL renderer keeps to the CPUs the task was given\n' "$threads"
    printf 'task=('; printf ' %q' "${task[@]}"; echo ' )'
    if [ "$piece" = frame ]; then
        echo 'exec "${task[@]}" --frames "$i..$i"'
    else
        echo 'exec "${task[@]}" --seed "$((seed + i))" --raw "$(printf "%s/shard%05d.raw" "$farm" "$i")"'
    fi
} >"$farm/task.sh"

sbatch_common=(--parsable --chdir "$farm" -o "$farm/logs/%x-%A_%a.out" ${partition:+--partition "$partition"})
{
    echo '#!/usr/bin/env bash'
    echo '# Run by Slurm after an array: the pieces with no output go once more, then are reported.'
    echo 'set -uo pipefail'
    printf 'farm=%q piece=%q first=%q last=%q output=%q bin=%q threads=%q\n' "$farm" "$piece" "$first" "$last" "$output" "$bin" "$threads"
    printf 'sbatch_common=('; printf ' %q' "${sbatch_common[@]}"; echo ' )'
    declare -f piece_output
    cat <<'CHECK'
status() { printf '%s\n' "$1" >"$farm/status.tmp" && mv "$farm/status.tmp" "$farm/status"; echo "$1"; }
round=${1:-1}
missing=()
for i in $(seq "$first" "$last"); do f=$(piece_output "$i"); [ -f "$f" ] && [ -s "$f" ] || missing+=("$i"); done
if [ ${#missing[@]} -eq 0 ]; then
    if [ "$piece" = shard ]; then
        shards=()
        for i in $(seq "$first" "$last"); do shards+=("$(piece_output "$i")"); done
        if message=$("$bin/quorrin-merge" "$output" "${shards[@]}" 2>&1); then
            status "done: $message"
        else
            status "failed: the merge: $message"
            exit 1
        fi
    else
        status "done: frames $first..$last in $(dirname "$output")"
    fi
elif [ "$round" = 1 ]; then
    list=$(IFS=,; echo "${missing[*]}")
    job=$(sbatch "${sbatch_common[@]}" -J quorrin-$piece -c "$threads" --array="$list" "$farm/task.sh")
    check=$(sbatch "${sbatch_common[@]}" -J quorrin-check --dependency=afterany:"$job" "$farm/check.sh" 2)
    echo "${piece}s ${missing[*]} left no output: submitted once more as job $job, check job $check" | tee -a "$farm/farm.log"
else
    status "failed: ${piece}s ${missing[*]} failed twice (logs in $farm/logs)"
    exit 1
fi
CHECK
} >"$farm/check.sh"
chmod +x "$farm/task.sh" "$farm/check.sh"

# Only what is not done yet is submitted.
missing=()
for i in $(seq "$first" "$last"); do f=$(piece_output "$i"); [ -f "$f" ] && [ -s "$f" ] || missing+=("$i"); done
rm -f "$farm/status"
if [ ${#missing[@]} -gt 0 ]; then
    list=$(IFS=,; echo "${missing[*]}")
    job=$(sbatch "${sbatch_common[@]}" -J "quorrin-$piece" -c "$threads" --array="$list" "$farm/task.sh") ||
        die "sbatch refused the array"
    check=$(sbatch "${sbatch_common[@]}" -J quorrin-check --dependency=afterany:"$job" "$farm/check.sh" 1) ||
        die "sbatch refused the check job"
    what="check job"
    [ "$piece" = frame ] || what="check and merge job"
    echo "farm: ${piece}s ${missing[*]} as job array $job; $what $check"
else
    check=$(sbatch "${sbatch_common[@]}" -J quorrin-check "$farm/check.sh" 1) || die "sbatch refused the check job"
    echo "farm: every $piece is done already; check job $check"
fi
echo "farm: the end is written to $farm/status"

[ -n "$wait" ] || exit 0
for _ in $(seq "$((wait * 5))"); do
    if [ -f "$farm/status" ]; then
        cat "$farm/status"
        grep -q '^done' "$farm/status"
        exit
    fi
    sleep 0.2
done
die "no end after $wait s (see squeue and $farm/logs)"
