#!/usr/bin/env bash
# Installs what is missing, builds, and starts quorrin with the arguments given. It runs in run/, where
# it reads reference.ppm and writes its images and the "bench" file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
mkdir -p "$root/run"
cd "$root/run"
exec bash "$root/scripts/with-display.sh" "$root/build/quorrin" "$@"
