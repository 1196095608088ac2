#!/usr/bin/env bash
# Builds the file readers' fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes each for a bounded time (seconds: $2, default 30). Any crash,
# sanitizer report or hang fails the test and leaves the input that caused it in the work folder.
set -euo pipefail
source=$1
seconds=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I "$source")
clang++ "${flags[@]}" "$source/tests/fuzz/reference_fuzz.cpp" "$source/measure/reference_file.cpp" \
    "$source/measure/atomic_file.cpp" -o reference_fuzz
mkdir corpus
cp "$source"/tests/fuzz/reference_corpus/* corpus/
./reference_fuzz -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len=4096 \
    -artifact_prefix=/tmp/quorrin-fuzz- -print_final_stats=1 corpus 2>&1 | tail -n 12
