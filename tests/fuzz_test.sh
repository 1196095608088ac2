#!/usr/bin/env bash
# Builds the file readers' fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes each for a bounded time (seconds each: $3, default 30). The
# readers are compiled instrumented; the rest of the program comes from the build's library ($2). Any
# crash, sanitizer report or hang fails the test and leaves the input in /tmp/quorrin-fuzz-*.
set -euo pipefail
source=$1
build=$2
seconds=${3:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I "$source")
libraries=$(pkg-config --libs glew glut glu gl x11 imgui stb pugixml libpng egl)

fuzz() { # name, max input length, sources...
    local name=$1 length=$2
    shift 2
    # shellcheck disable=SC2086
    clang++ "${flags[@]}" "$@" "$build/libquorrin_core.a" $libraries -lpthread -o "$name"
    mkdir "$name-corpus"
    cp "$source/tests/fuzz/$name-corpus"/* "$name-corpus/"
    "./$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -max_len="$length" \
        -artifact_prefix="/tmp/quorrin-fuzz-$name-" -print_final_stats=1 "$name-corpus" 2>&1 | tail -n 6
}

fuzz reference 4096 "$source/tests/fuzz/reference_fuzz.cpp" "$source/measure/reference_file.cpp" \
    "$source/measure/atomic_file.cpp"
fuzz flame 16384 "$source/tests/fuzz/flame_fuzz.cpp" "$source/ifs/flame_file.cpp" "$source/measure/png_file.cpp" \
    "$source/measure/atomic_file.cpp"
