#!/bin/sh
# Runs a program in a fresh empty scratch folder and prints, each after its
# own heading, what it wrote to standard output, what it wrote to standard
# error and the files it left in the folder, then "exit=<status>": a test
# sees which stream the usage went to and that nothing else was done.
#
# usage: usage_run.sh SCRATCH PROGRAM [ARGUMENT...]
scratch=$1
shift
rm -rf "$scratch" && mkdir -p "$scratch/run" || exit 99
cd "$scratch/run" || exit 99
"$@" >../stdout 2>../stderr
status=$?
echo "== standard output"
cat ../stdout
echo "== standard error"
cat ../stderr
echo "== files"
ls -A
echo "exit=$status"
