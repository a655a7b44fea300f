#!/usr/bin/env bash
# The test host under valgrind in one build: a plot of the sample and the
# settings sheet played by its script. Any memory error or leak (definite,
# indirect or possible) fails the run; the glibc loader's own reads are
# suppressed (scripts/valgrind.supp).
#
# usage: scripts/valgrind.sh BUILD_DIR [PLUGIN_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1/out
build=${2:-zvplot_ko9}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
vg=(valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect,possible
    --error-exitcode=99 --suppressions=scripts/valgrind.supp --log-file="$scratch/valgrind.log")
export ZV_DRIVER_DIR=
run() {
  echo "valgrind: zvhost $1 ($build)"
  "${vg[@]}" "$out/zvhost" "$@" > "$scratch/zvhost.log" 2>&1 ||
    { cat "$scratch/valgrind.log" "$scratch/zvhost.log"; echo "valgrind: zvhost $1 failed"; exit 1; }
}
run plot --plugin "$out/$build.zfp" --temp-dir "$scratch" --out "$scratch/sample.prn" \
  "$out/samples/sample.zvd"
run configure --plugin "$out/$build.zfp" --script tools/zvhost/samples/configure.txt
echo "valgrind: clean"
