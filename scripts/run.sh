#!/usr/bin/env bash
# Installs what is missing, builds, and starts quorrin with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec bash scripts/with-display.sh build/quorrin "$@"
