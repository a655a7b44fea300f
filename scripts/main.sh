#!/usr/bin/env bash
# Builds zvplot and runs the test host on the sample printer: its
# description, then a plot of the whole sample drawing (every vector kind
# and every image kind, with the pictures the build writes beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what these lines and the README's commands after them run
# (target zv_main); scripts/test.sh builds the rest.
cmake --build build -j"$(nproc)" --target zv_main
build/out/zvhost describe --plugin build/out/zvplot_ja10.zfp
# A whole job of the sample drawing, as the plotter port receives it.
exec build/out/zvhost plot --plugin build/out/zvplot_ja10.zfp --out build/out/sample.prn "$@" \
  build/out/samples/sample.zvd
