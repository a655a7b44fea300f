#!/bin/sh
# zvhost configure in a terminal as a job of the person's shell, through
# tmux. CASE is one of:
#   stop       in an interactive shell: a quality chosen, Ctrl+Z (the shell's
#              own modes back, the job stopped), fg (the same screen again,
#              whole), Tab and an Alt+letter act, OK stores the quality chosen
#              before the stop and the box ticked after it; then a
#              configure started with "&" waits stopped until fg.
#   typeahead  an Alt+letter that ticks a box, typed before configure starts:
#              the box is ticked on the sheet.
#   hangup     under nohup, the terminal goes away (the tmux server killed):
#              configure ends within two seconds with status 2 and one line,
#              nothing stored.
#
# usage: terminal_job.sh ZVHOST PLUGIN SCRATCH CASE QUALITY_KEY BOX_KEY
# QUALITY_KEY is the Alt+letter of the basic page's quality list, BOX_KEY
# that of a check box there that starts unticked.
zvhost=$1 plugin=$2 scratch=$3 case=$4 qualitykey=$5 box=$6
. "$(dirname "$0")/tmux_session.sh"

# Waits at most 10 s for FILE to hold a line matching the pattern LINE.
await_line() {
  i=0
  until grep -q -- "$2" "$1" 2>/dev/null; do
    [ $i -lt 100 ] || fail "waited in vain for \"$2\" in $1"
    sleep 0.1
    i=$((i + 1))
  done
}
# The tick of the box as the screen shows it ("[x]" or "[ ]").
box_mark() { screen | grep -F -- "(${box_label})" | sed -n 's/.*\(\[[x ]\]\).*/\1/p'; }
box_label=$(printf '%s' "$box" | tr '[:lower:]' '[:upper:]')

case $case in
stop)
  start_shell 100 50
  typed "'$zvhost' configure --plugin '$plugin' --config my.cfg > out.txt 2> err.txt"
  await '+='
  keys "M-$qualitykey"
  keys Up
  screen > before.txt
  keys C-z
  await 'Stopped'
  grep -qF -- '+=' before.txt || fail "the sheet was not up before the stop"
  screen | grep -qF -- '+=' && fail "Ctrl+Z left the sheet on the screen: $(screen)"
  typed 'stty -a > stty.txt'
  await_line stty.txt 'icanon'
  tr ' ;' '\n\n' < stty.txt | grep -qx icanon || fail "the shell did not get its modes back"
  typed 'fg; echo exit=$? >> out.txt'
  await '+='
  # The sheet as it was before the stop, drawn whole.
  i=0
  until screen | cmp -s before.txt -; do
    [ $i -lt 50 ] || { screen | diff -u before.txt -; fail "fg did not draw the sheet whole"; }
    sleep 0.1
    i=$((i + 1))
  done
  keys Tab
  screen | cmp -s before.txt - && fail "Tab did nothing after fg"
  [ "$(box_mark)" = "[ ]" ] || fail "the box is not unticked before its letter: $(box_mark)"
  keys "M-$box"
  [ "$(box_mark)" = "[x]" ] || fail "Alt+$box did not tick the box after fg: $(screen)"
  keys Enter
  await_line out.txt '^exit='
  # The quality chosen before the stop, stored.
  check_stored_quality
  [ "$(grep -c '^  [A-Za-z_]*: [0-9-]* -> ' out.txt)" -ge 2 ] ||
    fail "the box ticked after the stop did not change a setting"

  # Started in the background, configure stops as it takes the terminal,
  # and fg brings the sheet up.
  cp my.cfg before.cfg
  typed "'$zvhost' configure --plugin '$plugin' --config my.cfg > out.txt 2> err.txt &"
  typed 'sleep 1; jobs > jobs.txt'
  await_line jobs.txt 'Stopped'
  screen | grep -qF -- '+=' && fail "configure in the background drew the sheet"
  typed 'fg; echo exit=$? >> out.txt'
  await '+='
  keys Escape
  await_line out.txt '^exit='
  grep -qx 'exit=0' out.txt || fail "the sheet brought to the foreground did not end with 0"
  grep -qx 'answer false' out.txt || fail "Esc did not answer false: $(cat out.txt)"
  cmp -s before.cfg my.cfg || fail "Esc, nothing changed, changed the stored file"
  ;;
typeahead)
  # The keys reach the terminal while the shell still sleeps.
  start 100 50 file "sleep 0.5;"
  keys "M-$box"
  await '+='
  i=0
  until [ "$(box_mark)" = "[x]" ]; do
    [ $i -lt 30 ] || fail "Alt+$box typed ahead did not tick the box: $(screen)"
    sleep 0.1
    i=$((i + 1))
  done
  keys C-c
  await ""
  cat out.txt err.txt
  ;;
hangup)
  # The pane's shell dies with the pane; configure and the shell waiting
  # for it ignore the hang-up's SIGHUP.
  session 100 50 "ulimit -c 0; nohup sh -c '\"\$0\" \"\$@\" > out.txt 2> err.txt & echo \$! > pid.txt; wait \$!; echo exit=\$? >> out.txt' '$zvhost' configure --plugin '$plugin' --config my.cfg; sleep 30"
  await '+='
  tmux -L "$socket" kill-server
  i=0
  until grep -q '^exit=' out.txt 2>/dev/null; do
    if [ $i -ge 20 ]; then
      kill -KILL "$(cat pid.txt)" 2>/dev/null
      fail "configure did not end within 2 s of its terminal going away"
    fi
    sleep 0.1
    i=$((i + 1))
  done
  cat out.txt err.txt
  grep -qx 'exit=2' out.txt || fail "the terminal going away did not end configure with status 2"
  [ "$(wc -l < err.txt)" = 1 ] &&
    grep -qx 'zvhost: the terminal went away; nothing was stored' err.txt ||
    fail "the terminal going away is not the one line: $(cat err.txt)"
  grep -q '^answer' out.txt && fail "the sheet's settings were printed as if it closed"
  [ -e my.cfg ] && fail "the terminal going away stored the configuration"
  ;;
*)
  fail "no case $case"
  ;;
esac
echo "checks passed"
