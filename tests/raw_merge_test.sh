#!/usr/bin/env bash
# Raw buckets and sequences without a cluster: four shards merged are byte for byte the one run of the
# same four seeds (a preset and a flame of the field); what cannot be added is refused with its reason
# and nothing is written; a sequence's frames are drawn once, and a rerun leaves them alone.
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
ref() { "$bin/quorrin-reference" --size 120x96 --spp 10 --threads 2 "$@" >/dev/null 2>err || fail "quorrin-reference $*: $(cat err)"; }

pal='<color index="0" rgb="255 40 0"/><color index="255" rgb="0 80 255"/>' # colour sums to add too
maps='<xform weight="1" coefs="0.5 0 0 0.5 -0.5 -0.3" linear="1" color="0"/><xform weight="1" coefs="0.5 0 0 0.5 0.5 -0.3" linear="1" color="1"/><xform weight="1" coefs="0.6 0.2 -0.2 0.6 0 0.3" spherical="0.5" swirl="0.5"/>'
flame() { echo "<flame name=\"$1\" size=\"120 96\" center=\"0 0\" scale=\"30\" rotate=\"$2\" filter=\"1\">$maps$pal</flame>"; }
echo "<flames>$(flame a 0)</flames>" >a.flam3
echo "<flames>$(flame b 10)</flames>" >b.flam3
echo "<sequence>$(flame f0 0)$(flame f1 30)$(flame f2 60)</sequence>" >seq.flam3

for design in "--preset 1" "--flame a.flam3"; do
    for s in 1 2 3 4; do ref $design --seed "$s" --raw "s$s.raw"; done
    ref $design --seed 1,2,3,4 -o one.png
    ref $design --seed 1,2,3,4 -o one.ppm
    "$bin/quorrin-merge" merged.png s1.raw s2.raw s3.raw s4.raw >/dev/null || fail "$design: the merge failed"
    "$bin/quorrin-merge" merged.ppm s1.raw s2.raw s3.raw s4.raw >/dev/null || fail "$design: the merge failed"
    cmp -s one.png merged.png || fail "$design: four shards merged differ from the run of their four seeds (PNG)"
    cmp -s one.ppm merged.ppm || fail "$design: four shards merged differ from the run of their four seeds (PPM)"
    ref $design --seed 1 -o s1.png
    cmp -s s1.png one.png && fail "$design: one seed's picture is the four seeds' picture: the merge added nothing"
done

# Refusals, each with its reason; no picture is left.
ref --flame b.flam3 --seed 5 --raw other-view.raw
ref --flame a.flam3 --seed 6 --size 100x80 --raw other-size.raw
head -c 2000 s2.raw >truncated.raw
cp s2.raw corrupt.raw && printf 'X' | dd of=corrupt.raw bs=1 seek=3000 conv=notrunc 2>/dev/null
sed 's/^size 120 96$/size 16384 16384/' s2.raw >huge.raw
printf 'not raw\n\n' >foreign.raw
while IFS='|' read -r file reason; do
    rm -f x.png
    "$bin/quorrin-merge" x.png s1.raw "$file" >out 2>err && fail "$file was added"
    grep -q "$reason" err || fail "$file: the message '$(cat err)' does not say '$reason'"
    grep -q "'$file'" err || fail "$file: the message does not name the file"
    [ -e x.png ] && fail "$file: a picture was written after a refusal"
done <<'CASES'
other-view.raw|another design
other-size.raw|another size
s1.raw|seed 1 is in both
truncated.raw|truncated
corrupt.raw|corrupt
huge.raw|promises
foreign.raw|not a raw bucket file
CASES

# Sequences: three frames, in the chaos game and the GL renderer; a rerun draws nothing again.
ref --flame seq.flam3 --frames 0..2 -o q.png
"$bin/quorrin-render" seq.flam3 --frames 1..2 --size 120x96 -o g.png >/dev/null 2>err || fail "quorrin-render --frames: $(cat err)"
for f in q00000.png q00001.png q00002.png g00001.png g00002.png; do [ -s "$f" ] || fail "no $f"; done
cmp -s q00000.png q00001.png && fail "frames 0 and 1 are the same picture"
before=$(stat -c %Y.%s q00001.png g00002.png)
sleep 1
"$bin/quorrin-reference" --flame seq.flam3 --frames 0..2 --spp 10 --threads 2 --size 120x96 -o q.png >out 2>&1 || fail "rerun: $(cat out)"
grep -q "done already" out || fail "the rerun does not say the frames are done: $(cat out)"
"$bin/quorrin-render" seq.flam3 --frames 1..2 --size 120x96 -o g.png >/dev/null 2>&1 || fail "quorrin-render rerun"
[ "$(stat -c %Y.%s q00001.png g00002.png)" = "$before" ] || fail "a rerun drew a finished frame again"
head -c 100 q00001.png >q00001.tmp && mv q00001.tmp q00001.png
ref --flame seq.flam3 --frames 0..2 -o q.png
[ "$(stat -c %s q00001.png)" -gt 100 ] || fail "a cut-off frame was taken for a finished one"
"$bin/quorrin-reference" --flame seq.flam3 --frames 2..3 -o q.png >/dev/null 2>err && fail "frame 3 of 3 was accepted"
grep -q "has 3 flames" err || fail "frame 3 of 3: $(cat err)"
echo "raw buckets, merges and sequences: all as expected"
