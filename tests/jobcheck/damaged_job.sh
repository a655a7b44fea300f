#!/bin/sh
# A large job broken near its start, checked under a limit on address
# space: the checker reports the fault in one ERROR line (as the last token,
# and alone on standard error when it takes the HP-GL/2 part out), exit
# status 1, without reading on into the rest of the job.
#   damaged_job.sh GENERATOR CHECKER FOLDER MEGABYTES DAMAGE[:bare] ERROR-PATTERN [LIMIT COMMAND...]
set -eu
gen=$1 checker=$2 dir=$3 size=$4 damage=$5 pattern=$6
shift 6
rm -rf "$dir"
mkdir -p "$dir"
job=$dir/damaged.job
case $damage in
  *:bare) "$gen" "$job" "$size" "${damage%:bare}" bare >/dev/null ;;
  *) "$gen" "$job" "$size" "$damage" >/dev/null ;;
esac
echo "generated $(wc -c <"$job") bytes, damage $damage"

fail=0
status=0
"$@" "$checker" tokens "$job" >"$dir/tokens" 2>"$dir/tokens.err" || status=$?
errors=$(grep -c '^ERROR' "$dir/tokens" || true)
last=$(tail -n 1 "$dir/tokens")
echo "tokens: exit $status, $errors ERROR lines, the last: $last"
[ -s "$dir/tokens.err" ] && { echo "standard error:"; head -c 2000 "$dir/tokens.err"; }
[ "$status" = 1 ] && [ "$errors" = 1 ] && [ ! -s "$dir/tokens.err" ] &&
  printf '%s\n' "$last" | grep -Eqx "$pattern" || { echo "FAIL: tokens"; fail=1; }

status=0
"$@" "$checker" hpgl "$job" "$dir/part.hpgl" 2>"$dir/hpgl.err" || status=$?
echo "hpgl: exit $status, standard error: $(head -c 2000 "$dir/hpgl.err")"
[ "$status" = 1 ] && [ "$(wc -l <"$dir/hpgl.err")" = 1 ] &&
  grep -Eqx "$pattern" "$dir/hpgl.err" || { echo "FAIL: hpgl"; fail=1; }
rm -rf "$dir"
exit $fail
