#!/usr/bin/env bash
# The farm on a private one-node Slurm (started and stopped by scripts/with-slurm.sh): a three-frame
# sequence, a two-shard still equal byte for byte to the one-process run of its seeds, a frame that
# fails twice reported by number while the others finish, and an unwritable output refused before
# anything is submitted.
set -u
bin=$1
source=$2
if [ -z "${SLURM_CONF:-}" ]; then exec bash "$source/scripts/with-slurm.sh" bash "$0" "$@"; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; for l in "$work"/out/.farm-*/logs/*; do [ -f "$l" ] && { echo "--- $l"; tail -3 "$l"; }; done; exit 1; }
export QUORRIN_BIN=$bin
farm() { bash "$source/scripts/farm.sh" "$@"; }

pal=$(for i in $(seq 0 255); do echo "<color index=\"$i\" rgb=\"255 255 255\"/>"; done)
maps='<xform weight="1" coefs="0.5 0 0 0.5 -0.5 -0.3" linear="1"/><xform weight="1" coefs="0.5 0 0 0.5 0.5 -0.3" linear="1"/><xform weight="1" coefs="0.6 0.2 -0.2 0.6 0 0.3" spherical="0.5" swirl="0.5"/>'
flame() { echo "<flame name=\"$1\" size=\"120 96\" center=\"0 0\" scale=\"30\" rotate=\"$2\" filter=\"1\">$maps$pal</flame>"; }
echo "<sequence>$(flame f0 0)$(flame f1 30)$(flame f2 60)</sequence>" >seq.flam3

farm sequence seq.flam3 out/f.png --size 120x96 --wait 300 >log 2>&1 || fail "the sequence: $(cat log)"
for n in 0 1 2; do [ -s "out/f0000$n.png" ] || fail "no frame $n: $(cat log)"; done
grep -q "job array" log || fail "no job ids printed: $(cat log)"

farm still seq.flam3 out/still.png --shards 2 --spp 20 --seed 7 --wait 300 >log 2>&1 || fail "the still: $(cat log)"
"$bin/quorrin-reference" --flame seq.flam3 --seed 7,8 --spp 10 --threads 1 -o one.png >/dev/null 2>&1 || fail "one process"
cmp -s one.png out/still.png || fail "the farm's still differs from the one-process run of its seeds"

# A frame whose name is taken by a folder fails, is submitted once more, fails again and is named.
rm -rf out && mkdir -p out/g00001.png
farm sequence seq.flam3 out/g.png --size 120x96 --wait 300 >log 2>&1 && fail "a failing frame was reported done: $(cat log)"
grep -q "frames 1 failed twice" log || fail "the failed frame is not named: $(cat log)"
[ -s out/g00000.png ] && [ -s out/g00002.png ] || fail "the other frames did not finish"
grep -q "submitted once more" out/.farm-g/farm.log || fail "the failed frame was not submitted again"

# The jobs queued before it may end meanwhile: no job may appear that was not there.
squeue -h -o %i | sort >jobs_before
: >notafolder
farm sequence seq.flam3 notafolder/f.png --wait 10 >log 2>&1 && fail "an unwritable output was accepted"
grep -q "output folder" log || fail "the refusal does not say why: $(cat log)"
squeue -h -o %i | sort >jobs_after
[ -z "$(comm -13 jobs_before jobs_after)" ] || fail "jobs were submitted for an unwritable output"
echo "farm: sequence, still, a failing frame and a bad output as expected"
