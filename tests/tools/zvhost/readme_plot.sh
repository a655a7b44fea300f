#!/bin/sh
# Runs every command line the README shows that a user can type as it
# stands after scripts/main.sh, from the top of a checkout, and checks that
# each one works: the table is read from the README itself, so that a line
# it offers cannot drift from what the programs do.
#
# The table, in the README's order: every inline code text and every line
# of a fenced sh block that starts with a program the build writes
# (build/out/...); and every inline text of options with their values
# (`--set KEY=1`, `--spool FILE`), which scripts/main.sh passes on to its
# plot, run as the README's plot of the sample with them. Left out: texts
# with a word to fill in (JOB, FILE, ...), the terminal walk-through
# (configure without --script; the terminal test runs it), and the build's
# own commands (bash scripts/..., cmake, ctest), which made and run this
# test.
#
# The README's plot of the sample prints the stage lines of the README's
# block of them (the temporary folder's path aside: it names the user's own
# folder); a plot with further options sends its job; every other line ends
# with status 0. A `--config FILE` that the walk-through stores in the
# terminal is stored first with the README's configure script.
#
# The commands run in a scratch folder whose build/out holds links to the
# build's outputs (so the files the commands write stay in the scratch
# folder) and whose tools is the checkout's.
#
# usage: readme_plot.sh README OUT_DIR SCRATCH
readme=$1
out_dir=$(cd "$2" && pwd) || exit 99
scratch=$3
top=$(cd "$(dirname "$readme")" && pwd) || exit 99

rm -rf "$scratch" && mkdir -p "$scratch/build/out" || exit 99
# What the commands write themselves (jobs, spools, stored settings) is left
# out: a job file that an earlier `scripts/main.sh` left in the build would
# otherwise be a link here, which `--out` rightly refuses to replace.
for f in "$out_dir"/*; do
  case $f in *.prn|*.spool|*.hpgl|*.cfg) continue ;; esac
  ln -s "$f" "$scratch/build/out/" || exit 99
done
ln -s "$top/tools" "$scratch/tools" || exit 99

# Inline code texts (the README may wrap them over lines) and the lines of
# fenced sh blocks (without comments), in order, spaces squeezed.
awk '
  function flush(   n, parts, i) {
    n = split(text, parts, "`")
    for (i = 2; i <= n; i += 2) print parts[i]
    text = ""
  }
  /^ *```/ {
    if (!fenced) { flush(); sh = $0 ~ /```sh[ \t]*$/ }
    fenced = !fenced
    next
  }
  fenced {
    if (sh) { line = $0; sub(/[ \t]*#.*$/, "", line); print line }
    next
  }
  { text = text " " $0 }
  END { flush() }
' "$readme" | sed 's/[ \t][ \t]*/ /g; s/^ //; s/ $//' | awk '!seen[$0]++' >"$scratch/texts.txt"

# A word to fill in: two or more capitals standing alone (JOB, KEY=VALUE,
# BUILD.zfp).
placeholder='(^|[^A-Za-z0-9_])[A-Z][A-Z]+([^A-Za-z0-9_]|$)'
grep -E '^build/out/[^ ]+ ' "$scratch/texts.txt" | grep -Ev "$placeholder" |
  awk '!/^build\/out\/zvhost configure / || / --script /' >"$scratch/commands.txt"
# Options with their values: --NAME VALUE, one or more.
grep -E '^--[a-z-]+ [^ -][^ ]*( --[a-z-]+ [^ -][^ ]*)*$' "$scratch/texts.txt" |
  grep -Ev "$placeholder" >"$scratch/options.txt"

plot=$(grep -m1 '^build/out/zvhost plot ' "$scratch/commands.txt")
[ -n "$plot" ] || { echo "the README shows no \`build/out/zvhost plot ...\` command"; exit 1; }
script=$(grep -m1 '^build/out/zvhost configure .*--script ' "$scratch/commands.txt")

# The block: the fenced lines from the one starting "configuration:" to the
# one starting "sent:", without the README's indent.
awk '/^ *```/ { fenced = !fenced; next } fenced { sub(/^ */, ""); print }' "$readme" |
  sed -n '/^configuration: /,/^sent: /p' >"$scratch/readme.txt"
[ -s "$scratch/readme.txt" ] || { echo "the README shows no block of stage lines"; exit 1; }

cd "$scratch" || exit 99
set -f  # the README's words are no patterns
failed=0

# Runs one line, split as a shell would; 0 when it ended with status 0 (and,
# with a second argument, printed a stage line of that start).
run() {
  # shellcheck disable=SC2086  # the line is the README's, split as a shell would
  $1 >out.txt 2>err.txt </dev/null
  status=$?
  if [ "$status" -ne 0 ] || { [ -n "$2" ] && ! grep -q "^$2" out.txt; }; then
    echo "the README's line \"$1\" exited with $status:"
    cat out.txt err.txt
    failed=1
    return 1
  fi
  echo "ran: $1"
}

mask='s|^temporary folder: .*|temporary folder: (the user'"'"'s)|'
while IFS= read -r line; do
  # A stored configuration the walk-through writes in the terminal.
  config=$(printf '%s\n' "$line" | sed -n 's/.* --config \([^ ]*\).*/\1/p')
  if [ -n "$config" ] && [ ! -e "$config" ] && [ -n "$script" ]; then
    run "$script --config $config" || continue
  fi
  run "$line" || continue
  if [ "$line" = "$plot" ]; then
    sed "$mask" readme.txt >readme.masked
    sed "$mask" out.txt >plot.masked
    if ! diff -u readme.masked plot.masked; then
      echo "the README's sample output (above, -) differs from the plot's (+): update README.md"
      failed=1
    fi
  fi
done <commands.txt

# As scripts/main.sh passes them: between the plot's options and its drawing.
drawing=${plot##* }
while IFS= read -r options; do
  run "${plot% *} $options $drawing" "sent: "
done <options.txt

[ "$failed" -eq 0 ] || exit 1
echo "every command line of the README ran"
