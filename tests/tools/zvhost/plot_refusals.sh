#!/bin/sh
# Folders a plot cannot use, refused before the plug-in loads: each case is
# one line naming the folder and the condition it fails, status 2, and
# nothing created in the scratch folder (no job file, no pending file).
# ZV_TEMP_DIR (and the default temporary folder) must be the user's own,
# writable by the user and by no one else, made when missing; the folders
# of --out, --spool and --temp-dir must be there and writable.
#
# Cases of a folder the user may not write run as an unprivileged user
# (uid 65534) when this runs as root, whom mode bits do not stop; as
# another user they run as that user. As root without setpriv they cannot
# run: the others still do, and the test then ends with status 77
# (skipped) rather than passed.
#
# usage: plot_refusals.sh ZVHOST PLUGIN SCRATCH
zvhost=$1
plugin=$2
s=$3

rm -rf "$s" && mkdir -p "$s" || exit 99
uid=$(id -u)
cd "$s" || exit 99
: >file
mkdir ro open made ro500 && ln -s made link && chmod 555 ro && chmod 777 open || exit 99
# The unprivileged user's own folder, which that user may not write.
if [ "$uid" -eq 0 ]; then chown 65534:65534 ro500 || exit 99; fi
chmod 500 ro500 || exit 99
# A folder another user owns, open to all: as root one made for uid 65534,
# else /tmp (root's).
if [ "$uid" -eq 0 ]; then
  mkdir other && chown 65534:65534 other && chmod 777 other || exit 99
  other=$s/other
  other_uid=65534
else
  other=/tmp
  other_uid=0
fi
# What the unprivileged user may write: the job file of a case that
# reaches the temporary folder.
mkdir mine && chmod 777 mine || exit 99

unprivileged=
if [ "$uid" -eq 0 ]; then
  if command -v setpriv >/dev/null 2>&1; then
    unprivileged="setpriv --reuid=65534 --regid=65534 --clear-groups --"
  else
    unprivileged=skip
  fi
fi

# name | who (me, or unprivileged) | ZV_TEMP_DIR (- for none) | arguments | the line
cat >cases.txt <<EOF
temp_under_file|me|$s/file/tmp|--out mine/x.prn|zvhost: the temporary folder "$s/file/tmp/" (ZV_TEMP_DIR) cannot be made (Not a directory)
temp_open|me|$s/open|--out mine/x.prn|zvhost: the temporary folder "$s/open/" (ZV_TEMP_DIR) can be written by others than its owner (mode 0777)
temp_link|me|$s/link|--out mine/x.prn|zvhost: the temporary folder "$s/link/" (ZV_TEMP_DIR) is a link, not a folder of the user's own
temp_a_file|me|$s/file|--out mine/x.prn|zvhost: the temporary folder "$s/file/" (ZV_TEMP_DIR) is not a folder
temp_other_user|me|$other|--out mine/x.prn|zvhost: the temporary folder "$other/" (ZV_TEMP_DIR) belongs to another user (uid $other_uid), not to uid $uid
temp_no_rights|unprivileged|$s/ro/tmp|--out mine/x.prn|zvhost: the temporary folder "$s/ro/tmp/" (ZV_TEMP_DIR) cannot be made (Permission denied)
temp_unwritable|unprivileged|$s/ro500/|--out mine/x.prn|zvhost: the temporary folder "$s/ro500/" (ZV_TEMP_DIR) cannot be written (Permission denied)
out_unwritable|unprivileged|-|--out ro/x.prn|zvhost: --out "ro/x.prn": the folder "ro" cannot be written (Permission denied)
spool_unwritable|unprivileged|-|--out mine/x.prn --spool ro/x.spool|zvhost: --spool "ro/x.spool": the folder "ro" cannot be written (Permission denied)
temp_dir_unwritable|unprivileged|-|--out mine/x.prn --temp-dir ro|zvhost: --temp-dir "ro": the folder "ro" cannot be written (Permission denied)
out_missing|me|-|--out none/x.prn|zvhost: --out "none/x.prn": the folder "none" does not exist
spool_missing|me|-|--spool none/x.spool|zvhost: --spool "none/x.spool": the folder "none" does not exist
temp_dir_missing|me|-|--temp-dir none|zvhost: --temp-dir "none": the folder "none" does not exist
EOF

find . | sort >"$s.before"
failed=0
skipped=0
set -f  # the arguments are no patterns
while IFS='|' read -r name who temp args line; do
  as=
  if [ "$who" = unprivileged ]; then
    if [ "$unprivileged" = skip ]; then
      echo "$name: skipped (no setpriv to run it as an unprivileged user)"
      skipped=$((skipped + 1))
      continue
    fi
    as=$unprivileged
  fi
  if [ "$temp" = - ]; then
    set -- env -u ZV_TEMP_DIR
  else
    set -- env ZV_TEMP_DIR="$temp"
  fi
  # shellcheck disable=SC2086  # the prefix and the arguments are words
  got=$($as "$@" "$zvhost" plot --plugin "$plugin" $args 2>&1 </dev/null)
  status=$?
  if [ "$status" -ne 2 ] || [ "$got" != "$line" ]; then
    printf '%s: status %s, printed:\n%s\nnot:\n%s\n' "$name" "$status" "$got" "$line"
    failed=1
  fi
done <cases.txt

find . | sort >"$s.after"
if ! diff -u "$s.before" "$s.after"; then
  echo "the refused plots left files (above, +)"
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1
if [ "$skipped" -ne 0 ]; then
  echo "$skipped cases skipped, the others passed"
  exit 77
fi
echo "checks passed"
