#!/usr/bin/env bash
# Builds and prints the render timings; LP_NUM_THREADS=N sets llvmpipe's thread count.
# Usage: bench/render_bench.sh [runs] [--schedule [step]] (--schedule: the -bench rows, restricted and whole)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec bash scripts/with-display.sh build/render_bench "$@"
