#!/bin/sh
# A clip of many equal contours through a whole plot: a drawing of COUNT
# "clip" lines giving one SHAPE (triangle or square) each time, then a
# polygon over it and a shared image inside it. Under the even-odd rule the
# clip is the shape when COUNT is odd and encloses nothing when it is even,
# so the job must be the one of the same drawing with one clip line (or
# two). The many-line plot runs under LIMIT (a prlimit command and its
# options, or nothing), so a plot that grows in time or memory with the
# square of COUNT fails instead of slowing the run down.
#
# usage: clip_bounds.sh ZVHOST ZVJOBCHECK PLUGIN SCRATCH PNG SHAPE COUNT [LIMIT...]
#
# Exit status 0 after "checks passed" when both plots send a job and the
# jobs' tokens are alike; 1, after a line naming it, when not.
zvhost=$1 jobcheck=$2 plugin=$3 scratch=$4 png=$5 shape=$6 count=$7
shift 7

fail() {
  echo "FAILED: $*"
  exit 1
}

case $shape in
  triangle) contour="1000,1000 3000,1000 2000,3000" ;;
  square) contour="1000,1000 3000,1000 3000,3000 1000,3000" ;;
  *) fail "no shape \"$shape\"" ;;
esac
rm -rf "$scratch" && mkdir -p "$scratch/temp" || exit 1
cp "$png" "$scratch/picture.png" || exit 1
cd "$scratch" || exit 1

# drawing NAME LINES: the drawing with LINES clip lines.
drawing() {
  {
    printf 'ZVDRAW 1\nmedia ISO_A4\nset ClipID 0x100\n'
    printf 'resolution "600 x 600 dpi, colour" images 6 6 90\n'
    printf 'rendition fill 0,0,200\n'
    awk -v n="$2" -v c="$contour" 'BEGIN { for (i = 0; i < n; ++i) print "clip " c }'
    printf 'polygon dci 500,500 3500,500 3500,3500 500,3500\n'
    printf 'shared rgb picture.png at 1800,1600\n'
  } > "$1" || exit 1
}

# plot NAME [LIMIT...]: plots NAME.zvd into NAME.prn and its tokens.
plot() {
  name=$1
  shift
  "$@" "$zvhost" plot --plugin "$plugin" --temp-dir temp --out "$name.prn" "$name.zvd" \
    > "$name.out" 2>&1
  status=$?
  [ "$status" = 0 ] || { cat "$name.out"; fail "the plot of $name.zvd exited with $status"; }
  grep -Eq '^sent: [0-9]+ blocks, [0-9]+ bytes, to ' "$name.out" ||
    { cat "$name.out"; fail "the plot of $name.zvd printed no sent line"; }
  ! grep -q 'refusal loops' "$name.out" || { cat "$name.out"; fail "refusal loops in $name.zvd"; }
  "$jobcheck" tokens --wrapped "$name.prn" "$name.tokens" ||
    fail "the job of $name.zvd does not unwrap into a well-formed job"
}

drawing few.zvd $((2 - count % 2))
drawing many.zvd "$count"
plot few
plot many "$@"
cmp -s few.tokens many.tokens ||
  { "$jobcheck" diff few.tokens many.tokens; fail "$count clip lines send another job than $((2 - count % 2))"; }
echo "$count clip lines of one $shape: the job of $((2 - count % 2))"
echo "checks passed"
