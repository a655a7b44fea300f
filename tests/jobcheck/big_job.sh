#!/bin/sh
# A large wrapped job checked under a limit on address space: the checker
# must read it as a stream, its tokens and its HP-GL/2 part whole.
#   big_job.sh GENERATOR CHECKER FOLDER MEGABYTES [LIMIT COMMAND...]
set -eu
gen=$1 checker=$2 dir=$3 size=$4
shift 4
rm -rf "$dir"
mkdir -p "$dir"
job=$dir/big.job
expect=$("$gen" "$job" "$size")
echo "generated $(wc -c <"$job") bytes: $expect"

# Token lines counted as they come, nothing of them kept.
counts=$(
  { status=0; "$@" "$checker" tokens "$job" || status=$?; echo "exit=$status"; } |
    awk '/^ESC \*b[0-9]+W / { rows++ }
         /^PE (up|down) / { points++ }
         /^ERROR/ { errors++ }
         /^exit=/ { status = $0 }
         { last = prev; prev = $0 }
         END { printf "rows %d points %d errors %d %s last %s\n", rows, points, errors, status, last }'
)
echo "tokens: $counts"
hpgl=$({ status=0; "$@" "$checker" hpgl "$job" - || status=$?; echo "exit=$status" >&2; } \
  2>"$dir/hpgl.err" | wc -c)
echo "hpgl: $hpgl bytes, $(cat "$dir/hpgl.err")"

want_rows=$(echo "$expect" | awk '{ print $2 }')
want_points=$(echo "$expect" | awk '{ print $4 }')
want_hpgl=$(echo "$expect" | awk '{ print $6 }')
fail=0
[ "$counts" = "rows $want_rows points $want_points errors 0 exit=0 last PJL @PJL EOJ" ] || {
  echo "FAIL: the token lines are not the job's"; fail=1; }
[ "$hpgl" -eq "$want_hpgl" ] && [ "$(cat "$dir/hpgl.err")" = "exit=0" ] || {
  echo "FAIL: the HP-GL/2 part is not the job's"; fail=1; }
rm -rf "$dir"
exit $fail
