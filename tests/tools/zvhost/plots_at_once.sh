#!/bin/sh
# Plots of one user started together queue for the temporary folder's job
# files: every one sends its job, each the job a lone plot sends.
#
# usage: plots_at_once.sh ZVHOST ZVJOBCHECK SCRATCH COUNT -- [PLOT ARGUMENT...]
#
# Runs COUNT "zvhost plot --temp-dir SCRATCH/temp --out SCRATCH/job-I.prn
# PLOT ARGUMENT..." at once, then checks that each exited 0 with its "sent:"
# line, said at most once that it waits, and wrote a job whose tokens are
# those of the first one. Exit status 0 when all of it holds; 1, after a
# line naming it, when not.
zvhost=$1 jobcheck=$2 scratch=$3 count=$4
shift 4
[ "$1" = "--" ] && shift

fail() {
  echo "FAILED: $*"
  exit 1
}

rm -rf "$scratch" && mkdir -p "$scratch/temp" || exit 1
i=1
while [ "$i" -le "$count" ]; do
  ( "$zvhost" plot --temp-dir "$scratch/temp" --out "$scratch/job-$i.prn" "$@" \
      > "$scratch/output-$i" 2>&1
    echo "$?" > "$scratch/status-$i" ) &
  i=$((i + 1))
done
wait

waited=0
i=1
while [ "$i" -le "$count" ]; do
  status=$(cat "$scratch/status-$i")
  [ "$status" = 0 ] || { cat "$scratch/output-$i"; fail "plot $i exited with $status"; }
  grep -Eq '^sent: [0-9]+ blocks, [0-9]+ bytes, to ' "$scratch/output-$i" ||
    fail "plot $i printed no sent line"
  n=$(grep -c 'waiting for another job of this user' "$scratch/output-$i")
  [ "$n" -le 1 ] || fail "plot $i said $n times that it waits"
  waited=$((waited + n))
  "$jobcheck" tokens --wrapped "$scratch/job-$i.prn" "$scratch/job-$i.tokens" ||
    fail "job $i does not unwrap into a well-formed job"
  cmp -s "$scratch/job-1.tokens" "$scratch/job-$i.tokens" ||
    { "$jobcheck" diff "$scratch/job-1.tokens" "$scratch/job-$i.tokens"; fail "job $i differs from job 1"; }
  i=$((i + 1))
done
echo "$count jobs sent, alike; $waited plots waited"
echo "checks passed"
