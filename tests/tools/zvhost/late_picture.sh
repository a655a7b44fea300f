#!/bin/sh
# A drawing whose second picture has compressed pixels that are no deflate
# stream under sound checksums: reading the drawing for a plot passes it,
# decoding it during the plot refuses it. The plot must end as a bad
# drawing does: the one line naming it, status 2, the job file as it was
# and nothing left pending beside it.
#
# usage: late_picture.sh ZVHOST PLUGIN SCRATCH GOOD_RGB_PNG
zvhost=$1
plugin=$2
scratch=$3
good=$4
rm -rf "$scratch" && mkdir -p "$scratch" || exit 99
cp "$good" "$scratch/rgb.png" || exit 99
cd "$scratch" || exit 99
# 1 x 1 RGB: signature, header, image data 78 01 FF FF FF (block type 3),
# end, each chunk with its checksum.
printf '\211\120\116\107\015\012\032\012\000\000\000\015\111\110\104\122\000\000\000\001\000\000\000\001\010\002\000\000\000\220\167\123\336\000\000\000\005\111\104\101\124\170\001\377\377\377\075\054\263\260\000\000\000\000\111\105\116\104\256\102\140\202' \
  > inflate.png || exit 99
printf 'ZVDRAW 1\nmedia ISO_A4\nset ClipID 0x100\nimage rgb rgb.png at 100,100\nimage rgb inflate.png at 100,400\n' > d.zvd
echo "an older job" > job.prn
"$zvhost" plot --plugin "$plugin" --temp-dir . --out job.prn d.zvd > out.txt 2> err.txt
status=$?
failed=0
fail() { echo "FAILED: $*"; failed=1; }
[ "$status" = 2 ] || fail "exit status $status, expected 2"
expected='d.zvd:5: the image "inflate.png" is refused by libpng: IDAT: invalid block type'
[ "$(cat err.txt)" = "$expected" ] || fail "stderr: $(cat err.txt)"
[ "$(cat job.prn)" = "an older job" ] || fail "the job file changed"
ls -a | grep -q 'zvhost-' && fail "a pending file was left: $(ls -a | grep zvhost-)"
grep -q '^sent' out.txt && fail "a stage line says sent"
[ $failed = 0 ] && echo "checks passed"
exit $failed
