#!/bin/sh
# A stored configuration from the settings sheet to the job: "zvhost
# configure" runs the sheet from SCRIPT and stores what it chose; "zvhost
# plot --config" then sends the job of a plot given the same values with
# --set: the same job-attribute record (read with the packet decoder, the
# moment it was made aside) and the same job stream (read with the job
# checker); and another job than that of the configuration before the sheet
# ran, in its record and in its stream.
#
# usage: config_roundtrip.sh ZVHOST ZVJOBCHECK ZV_JOB_RECORD SCRATCH PLUGIN SCRIPT
#                            KEY=VALUE...
# Every KEY=VALUE must be in the stored file as "int KEY = VALUE".
zvhost=$1 jobcheck=$2 record=$3 scratch=$4 plugin=$5 script=$6
shift 6
fail() {
  echo "FAILED: $*"
  exit 1
}
rm -rf "$scratch" && mkdir -p "$scratch/t1" "$scratch/t2" "$scratch/t3" || exit 1
cd "$scratch" || exit 1
# The configuration before the sheet: the glossy paper's neighbour, plain
# paper, so that the sheet's choices change the job.
cat > before.cfg <<'CFG' || exit 1
ZVDRC 1
node StoredConfiguration {
  text Media = "ISO_A4"
  node Custom {
    int ClipID = 256
    int ClipOptMode = 2
    int ClipPrintMethod = 2
  }
}
CFG
cp before.cfg my.cfg || exit 1
"$zvhost" configure --plugin "$plugin" --config my.cfg --script "$script" > configure.out 2>&1 ||
  { cat configure.out; fail "configure did not run through"; }
cat configure.out
grep -q '^stored in my.cfg$' configure.out || fail "nothing was stored"
grep -q '^  text Media = "ISO_A4"$' my.cfg || fail "the stored media size is not the one read"
sets=
for kv in "$@"; do
  line="    int ${kv%%=*} = ${kv#*=}"
  grep -qx -e "$line" my.cfg || fail "my.cfg lacks \"$line\""
done
# The values as --set options, taken from the stored file.
sets=$(sed -n 's/^    int \([A-Za-z_0-9]*\) = \(-\{0,1\}[0-9]*\)$/--set \1=\2/p' my.cfg)
[ -n "$sets" ] || fail "no custom items stored"
"$zvhost" plot --plugin "$plugin" --config my.cfg --temp-dir t1 --out stored.prn > plot.out 2>&1 ||
  { cat plot.out; fail "the plot with the stored configuration sent nothing"; }
# shellcheck disable=SC2086
"$zvhost" plot --plugin "$plugin" --config before.cfg $sets --temp-dir t2 --out set.prn \
  > set.out 2>&1 || { cat set.out; fail "the plot with --set sent nothing"; }
"$zvhost" plot --plugin "$plugin" --config before.cfg --temp-dir t3 --out before.prn \
  > before.out 2>&1 || { cat before.out; fail "the plot before the sheet sent nothing"; }
for job in stored set before; do
  "$jobcheck" tokens --wrapped $job.prn $job.tokens || fail "$job.prn does not read well-formed"
  "$record" $job.prn > $job.record || fail "$job.prn has no well-formed record"
done
cmp -s stored.tokens set.tokens || fail "the stored configuration's job stream is not that of its values"
cmp -s stored.record set.record || fail "the stored configuration's record is not that of its values"
# The paper, quality and output method reach both the record and the stream.
cmp -s stored.record before.record && fail "the sheet's choices did not change the record"
cmp -s stored.tokens before.tokens && fail "the sheet's choices did not change the job stream"
echo "checks passed"
