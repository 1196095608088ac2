#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only those missing),
# then configures and builds into build/. Safe to run again: it does nothing it need not do.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake pkg-config make freeglut3-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dev
    libgl1-mesa-dri libimgui-dev libgtest-dev libx11-dev xvfb xauth xdotool x11-utils imagemagick gnuplot-nox
    clang libclang-rt-14-dev libpugixml-dev libpng-dev libegl-dev flam3-utils slurm-wlm munge
    python3)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
