#!/usr/bin/env bash
# The farm on a private one-node Slurm of this machine (scripts/with-slurm.sh). Prints:
# - a still (a flam3-genome flame, 1000 x 800, 200 samples a pixel, one thread a task) as 1, 2, 4 and 8
#   shards: the shards' CPU seconds in all against one process with as many threads drawing the same
#   samples, the wall times of both (the farm's from submit to the merged picture), and the merge's;
# - the submit-to-done overhead of a task: an array of 8 empty tasks and a dependent job;
# - a 24-frame sequence at 500 x 400 (flam3-genome's rotation of one flame): frames a minute on the
#   cluster (one GL render a task, one llvmpipe thread each) against quorrin-render in a loop in one
#   shell (llvmpipe on every core).
# Usage: bench/farm.sh [spp, default 200] [frames, default 24] [rounds, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
if [ -z "${SLURM_CONF:-}" ]; then exec bash scripts/with-slurm.sh bash "$0" "$@"; fi
spp=${1:-200}
frames=${2:-24}
rounds=${3:-3}
root=$(pwd)
bin=$root/build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QUORRIN_BIN=$bin
now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }
cpu_of_logs() { grep -ho '[0-9.]* s CPU in all' "$@" | awk '{ s += $1 } END { printf "%.2f", s }'; }

env seed=5 isaac_seed=5 use_vars=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18 flam3-genome >g.flam3 2>/dev/null
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); still 1000x800, $spp samples a pixel"
echo "n shards of one thread each against one process of n threads drawing the same samples (the same"
echo "contention for memory and cores), interleaved, $rounds rounds, medians:"
printf 'shards\tone process CPU s\tshards CPU s\tratio\tone process wall s\tfarm wall s\tmerge s\n'
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for n in 1 2 4 8; do
    : >one.txt
    : >shards.txt
    : >ratio.txt
    : >onewall.txt
    : >farmwall.txt
    : >merge.txt
    for _ in $(seq "$rounds"); do
        w0=$(now)
        out=$("$bin/quorrin-reference" --flame g.flam3 --size 1000x800 --spp "$spp" --threads "$n" -o one.png 2>/dev/null)
        w1=$(now)
        one=$(echo "$out" | grep -o '[0-9.]* s CPU in all' | cut -d' ' -f1)
        rm -rf s
        t0=$(now)
        bash "$root/scripts/farm.sh" still g.flam3 s/still.png --shards "$n" --spp "$spp" --size 1000x800 --wait 3600 >/dev/null
        t1=$(now)
        shards=$(cpu_of_logs s/.farm-still/logs/quorrin-shard-*)
        m0=$(now)
        "$bin/quorrin-merge" m.png s/.farm-still/shard*.raw >/dev/null
        m1=$(now)
        echo "$one" >>one.txt
        echo "$shards" >>shards.txt
        calc "$shards / $one" >>ratio.txt && echo >>ratio.txt
        calc "$w1 - $w0" >>onewall.txt && echo >>onewall.txt
        calc "$t1 - $t0" >>farmwall.txt && echo >>farmwall.txt
        calc "$m1 - $m0" >>merge.txt && echo >>merge.txt
    done
    printf '%d\t%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$(median <one.txt)" "$(median <shards.txt)" "$(median <ratio.txt)" \
        "$(median <onewall.txt)" "$(median <farmwall.txt)" "$(median <merge.txt)"
done

mkdir -p empty
t0=$(now)
job=$(sbatch --parsable -o /dev/null --array=0-7 --wrap true)
sbatch --parsable -o /dev/null --dependency=afterany:"$job" --wrap "touch $work/empty/done" >/dev/null
while [ ! -e empty/done ]; do sleep 0.05; done
t1=$(now)
printf 'overhead: 8 empty tasks and a dependent job, submit to done %.2f s, %.2f s a job\n' \
    "$(calc "$t1 - $t0")" "$(calc "($t1 - $t0) / 9")"

env sequence=g.flam3 nframes=$((frames - 1)) flam3-genome >seq.flam3 2>/dev/null
mkdir -p l
t0=$(now)
bash "$root/scripts/farm.sh" sequence seq.flam3 c/f.png --size 500x400 --wait 3600 >/dev/null
t1=$(now)
for n in $(seq 0 $((frames - 1))); do "$bin/quorrin-render" seq.flam3 --frames "$n..$n" --size 500x400 -o l/f.png >/dev/null 2>&1; done
t2=$(now)
cluster=$(calc "$t1 - $t0")
loop=$(calc "$t2 - $t1")
printf 'sequence: %d frames at 500x400: cluster %.1f s (%.1f frames a minute), one shell %.1f s (%.1f frames a minute), ratio %.2f\n' \
    "$frames" "$cluster" "$(calc "60 * $frames / $cluster")" "$loop" "$(calc "60 * $frames / $loop")" \
    "$(calc "$loop / $cluster")"
