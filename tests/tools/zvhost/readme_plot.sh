#!/bin/sh
# Runs the plot command the README shows and compares the stage lines it
# prints with the README's block of them, so that the sample output there
# stays what a plot of the sample gives today. The command runs in a scratch
# folder whose build/out is the build's output folder, as from the top of a
# checkout; the temporary folder's line is compared up to its path (it names
# the user's own folder).
#
# usage: readme_plot.sh README OUT_DIR SCRATCH
readme=$1
out_dir=$2
scratch=$3

rm -rf "$scratch" && mkdir -p "$scratch/build" || exit 99
ln -s "$out_dir" "$scratch/build/out" || exit 99

# The command: the backticked text beginning "build/out/zvhost plot", which
# the README may wrap over lines.
command=$(tr '\n' ' ' <"$readme" | sed -n 's/.*`\(build\/out\/zvhost plot [^`]*\)`.*/\1/p')
case $command in
  "build/out/zvhost plot "*) ;;
  *) echo "the README shows no \`build/out/zvhost plot ...\` command"; exit 1 ;;
esac

# The block: the fenced lines from the one starting "configuration:" to the
# one starting "sent:", without the README's indent.
awk '/^ *```/ { fenced = !fenced; next } fenced { sub(/^ */, ""); print }' "$readme" |
  sed -n '/^configuration: /,/^sent: /p' >"$scratch/readme.txt"
[ -s "$scratch/readme.txt" ] || { echo "the README shows no block of stage lines"; exit 1; }

cd "$scratch" || exit 99
# shellcheck disable=SC2086  # the command is the README's, split as a shell would
$command >plot.txt 2>plot.err
status=$?
if [ "$status" -ne 0 ]; then
  echo "the README's command exited with $status:"
  cat plot.txt plot.err
  exit 1
fi

mask='s|^temporary folder: .*|temporary folder: (the user'"'"'s)|'
sed "$mask" readme.txt >readme.masked
sed "$mask" plot.txt >plot.masked
if ! diff -u readme.masked plot.masked; then
  echo "the README's sample output (above, -) differs from the plot's (+): update README.md"
  exit 1
fi
echo "the README's plot prints its lines"
