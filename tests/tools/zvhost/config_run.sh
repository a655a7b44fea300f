#!/bin/sh
# Runs zvhost with a stored configuration in a fresh scratch folder and
# prints its whole output, "exit=<status>", then "untouched" when the stored
# configuration is byte for byte what it was and nothing half-written is left
# beside it.
#
# usage: config_run.sh ZVHOST SCRATCH CONFIG -- [ZVHOST ARGUMENT...]
# CONFIG is copied to SCRATCH/my.cfg; the arguments run in SCRATCH.
zvhost=$1 scratch=$2 config=$3
shift 3
[ "$1" = "--" ] && shift
rm -rf "$scratch" && mkdir -p "$scratch" || exit 99
cp "$config" "$scratch/my.cfg" || exit 99
cd "$scratch" || exit 99
"$zvhost" "$@" 2>&1
echo "exit=$?"
cmp -s "$config" my.cfg && [ -z "$(find . -name '.*.zvhost-*')" ] && echo untouched
exit 0
