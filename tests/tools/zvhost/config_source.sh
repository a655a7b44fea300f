#!/bin/sh
# The stored media source through the sheet and into the plot: "zvhost
# configure --config" starts from the stored source and writes it back as it
# was, and "zvhost plot --config" plots from it, for every source of the
# sample capabilities; a source the capabilities lack is refused by both and
# the file left as it was.
#
# usage: config_source.sh ZVHOST SCRATCH PLUGIN SOURCE... -- MISSING
zvhost=$1 scratch=$2 plugin=$3
shift 3
fail() {
  echo "FAILED: $*"
  exit 1
}
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
cd "$scratch" || exit 1
# The sheet opened and taken with its OK at once.
printf 'expect 102\nclick 2000\n' > ok.txt || exit 1
stored() {
  cat > my.cfg <<CFG || exit 1
ZVDRC 1
node StoredConfiguration {
  text Media = "ISO_A4"
  text Source = "$1"
}
CFG
}
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  source=$1
  shift
  stored "$source"
  "$zvhost" configure --plugin "$plugin" --config my.cfg --script ok.txt > configure.out 2>&1 ||
    { cat configure.out; fail "configure with $source did not run through"; }
  grep -q '^stored in my.cfg$' configure.out || { cat configure.out; fail "$source: nothing stored"; }
  grep -qx "  text Source = \"$source\"" my.cfg || { cat my.cfg; fail "the stored source $source was not kept"; }
  # Whether the device then takes the job is its own matter (the sheet
  # feeder wants a paper chosen for it); the plot is set up from the source.
  "$zvhost" plot --plugin "$plugin" --config my.cfg --temp-dir . --out job.prn > plot.out 2>&1
  grep -q "^configuration: .*, source \"$source\" " plot.out ||
    { cat plot.out; fail "the plot did not use the source $source"; }
  echo "$source kept"
done
[ "$1" = "--" ] && shift
for missing in "$@"; do
  stored "$missing"
  cp my.cfg before.cfg
  for command in configure plot; do
    if [ $command = configure ]; then
      "$zvhost" configure --plugin "$plugin" --config my.cfg --script ok.txt > out.txt 2>&1
    else
      "$zvhost" plot --plugin "$plugin" --config my.cfg --temp-dir . --out job.prn > out.txt 2>&1
    fi
    status=$?
    [ $status = 2 ] || { cat out.txt; fail "$command took the missing source $missing (status $status)"; }
    grep -q "the capabilities have no media source \"$missing\"" out.txt || { cat out.txt; fail "$command did not name the missing source"; }
    cmp -s before.cfg my.cfg || fail "$command changed the file with the missing source"
  done
  echo "$missing refused"
done
echo "checks passed"
