#!/bin/sh
# One plot through zvhost, checked from the outside as CI checks it.
#
# usage: plot_job.sh ZVHOST ZVJOBCHECK HP2XX SCRATCH STATUS GOLDEN [PATTERN...] -- [PLOT ARGUMENT...]
#
# Runs "zvhost plot --out SCRATCH/job.prn --spool SCRATCH/spool.dat
# --temp-dir SCRATCH/temp PLOT ARGUMENT..." in a fresh SCRATCH, where
# job.prn already holds an older job, and prints what it printed. Then:
#   - its exit status must be STATUS, and every PATTERN (an extended regular
#     expression) must match a line of its output;
#   - with STATUS 0 (sent) or 3 (cancelled): job.prn is a new job; it unwraps from its job-attribute
#     packets, its job stream reads well-formed and its token lines are the
#     golden file GOLDEN unless that is "-" (ZV_UPDATE_GOLDEN=1 rewrites
#     it; review the diff);
#     hp2xx renders its HP-GL/2 part; spool.dat is the spool the job used;
#   - otherwise: the older job.prn is untouched and no spool copy was made;
#   - and no half-written file is left beside either.
# Exit status 0 when all of it holds; 1, after a line naming it, when not.
zvhost=$1 jobcheck=$2 hp2xx=$3 scratch=$4 status=$5 golden=$6
shift 6
patterns=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  patterns="$patterns
$1"
  shift
done
[ $# -gt 0 ] && shift

fail() {
  echo "FAILED: $*"
  exit 1
}

rm -rf "$scratch" && mkdir -p "$scratch/temp" || exit 1
old="an older job"
printf '%s' "$old" > "$scratch/job.prn" || exit 1
"$zvhost" plot --out "$scratch/job.prn" --spool "$scratch/spool.dat" \
  --temp-dir "$scratch/temp" "$@" > "$scratch/output" 2>&1
got=$?
cat "$scratch/output"
echo "exit=$got"

[ "$got" = "$status" ] || fail "exit status $got, not $status"
printf '%s\n' "$patterns" | while IFS= read -r p; do
  [ -z "$p" ] && continue
  grep -Eq -e "$p" "$scratch/output" || { echo "FAILED: no line matches: $p"; exit 1; }
done || exit 1
leftover=$(find "$scratch" -maxdepth 1 -name '.*.zvhost-*')
[ -z "$leftover" ] || fail "half-written files left: $leftover"

if [ "$status" != 0 ] && [ "$status" != 3 ]; then
  [ "$(cat "$scratch/job.prn")" = "$old" ] || fail "the older job file was changed"
  [ ! -e "$scratch/spool.dat" ] || fail "a spool copy was made for a job not sent"
  echo "checks passed"
  exit 0
fi

[ "$(cat "$scratch/job.prn")" != "$old" ] || fail "the job file was not written"
cmp -s "$scratch/spool.dat" "$scratch/temp/Vemo.dat" || fail "spool.dat is not the job's spool"
"$jobcheck" tokens --wrapped "$scratch/job.prn" "$scratch/job.tokens" ||
  fail "the job file does not unwrap into a well-formed job"
if [ "$golden" != - ]; then
  if [ "${ZV_UPDATE_GOLDEN:-}" = 1 ]; then
    cp "$scratch/job.tokens" "$golden" || exit 1
    echo "golden rewritten: $golden"
  fi
  "$jobcheck" diff "$golden" "$scratch/job.tokens" || fail "the job stream differs from $golden"
fi
"$jobcheck" hpgl --wrapped "$scratch/job.prn" "$scratch/job.hpgl" || fail "no HP-GL/2 part"
if [ -z "$hp2xx" ]; then
  # The test is reported skipped (scripts/setup.sh installs hp2xx).
  echo "hp2xx is not installed"
  exit 77
fi
"$hp2xx" -q -m pbm -f "$scratch/job.pbm" "$scratch/job.hpgl" > "$scratch/hp2xx.log" 2>&1 ||
  { cat "$scratch/hp2xx.log"; fail "hp2xx cannot render the HP-GL/2 part"; }
# A colour page comes as a pixel map (P6), a black one as a bitmap (P4).
case "$(head -c 2 "$scratch/job.pbm")" in
  P4 | P6) ;;
  *) fail "hp2xx wrote no bitmap" ;;
esac
echo "checks passed"
