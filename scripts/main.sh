#!/usr/bin/env bash
# Builds zvplot and runs the test host on the sample printer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec build/out/zvhost describe --plugin build/out/zvplot_ja10.zfp "$@"
