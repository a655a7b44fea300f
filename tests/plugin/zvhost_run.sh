#!/bin/sh
# Runs zvhost in a fresh scratch folder that holds copies of the given files,
# and prints its whole output (both streams, in order) followed by
# "exit=<status>", so that a test can check the message and the status.
#
# usage: zvhost_run.sh ZVHOST SCRATCH [FILE...] -- [ZVHOST ARGUMENT...]
zvhost=$1
scratch=$2
shift 2
rm -rf "$scratch" && mkdir -p "$scratch" || exit 99
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  cp "$1" "$scratch/" || exit 99
  shift
done
[ $# -gt 0 ] && shift
cd "$scratch" || exit 99
"$zvhost" "$@" 2>&1
echo "exit=$?"
