#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (GL tests on a private Xvfb when
# there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec bash scripts/with-display.sh ctest --test-dir build --output-on-failure "$@" </dev/null
