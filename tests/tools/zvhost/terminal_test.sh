#!/bin/sh
# zvhost configure in a terminal, driven through tmux as a person would:
# the screens the terminal shows against golden files, the printed answer and
# changes, the stored configuration; a click on the close box closes a
# dialog and the sheet as Esc does; Ctrl+C gives the terminal back and
# stores nothing; what the support page's buttons write to standard error
# shows on the status line and stays on the terminal after the sheet,
# however it ends; a dialog wider than the terminal is cut and says so; a
# terminal too small for the sheet is one line, status 2.
#
# usage: terminal_test.sh ZVHOST PLUGIN SCRATCH GOLDEN_PREFIX QUALITY_KEY OUTPUT_KEYS TAB_COLUMN
#                         DETAIL_KEY DIALOG_CLOSE SHEET_CLOSE INFO_KEY MANUAL_KEY
# QUALITY_KEY and DETAIL_KEY are the Alt+letters of the quality list and
# the paper-detail button in the build's language (as UTF-8), INFO_KEY and
# MANUAL_KEY those of the support page's two picture buttons; OUTPUT_KEYS
# are the tmux keys that open the output method dialog from the basic page
# ("M-u"; "M-в Enter" where another button shares the letter, so that Alt
# only moves the focus to it); TAB_COLUMN is a terminal column on the
# second tab's label, DIALOG_CLOSE one on the output-method dialog's close
# box (in row 11) and SHEET_CLOSE one on the sheet's (in row 1).
# ZV_UPDATE_GOLDEN=1 rewrites the golden screens.
zvhost=$1 plugin=$2 scratch=$3 golden=$4 key=$5 output=$6 tab=$7 detail=$8 dialogclose=$9
sheetclose=${10} infokey=${11} manualkey=${12}
. "$(dirname "$0")/tmux_session.sh"

# The screen becomes the golden one NAME within 5 s (a loaded machine redraws
# late).
check_screen() {
  if [ "$ZV_UPDATE_GOLDEN" = 1 ]; then
    sleep 1
    screen > "${golden}_$1.txt"
  fi
  i=0
  while [ $i -lt 50 ]; do
    screen > "$1.txt"
    cmp -s "${golden}_$1.txt" "$1.txt" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  diff -u "${golden}_$1.txt" "$1.txt"
  fail "the $1 screen is not the golden one"
}

start 100 50
await '+='
check_screen first
keys "M-$key"
keys Up
check_screen quality
# A dialog over the sheet, then gone again with Esc.
keys $output
check_screen dialog
keys Escape
check_screen back
# Again, by Enter on its button, which has the focus back (a shared letter
# would move it on), and gone with a click on its close box: the dialog
# stands in the middle of the sheet from row 11.
keys Enter
check_screen dialog
click "$dialogclose" 11
check_screen back
# The paper tree by the keys: the selection moves and the tree scrolls to
# keep it in view; a click lands on the item shown in the row (the tree's
# first row is the terminal's fourth, the dialog at the sheet's corner).
keys "M-$detail"
keys Up
keys Up
keys Up
keys Up
check_screen tree_up
keys PageDown
check_screen tree_page
click 8 4
check_screen tree_click
keys Escape
# Box saving by the arrows, taken with Enter.
keys $output
keys Down
check_screen box
keys Enter
# The second tab clicked with the mouse, then back and there again with the
# keys.
click "$tab" 2
check_screen support
keys C-PageUp
keys C-PageDown
check_screen support
keys C-PageUp
keys Enter
await ""
check_stored_quality
grep -qx "    int BoxMode = 2" my.cfg || fail "my.cfg lacks box saving"
grep -qw -- -icanon stty.txt && fail "the terminal was left in raw mode"

# The sheet's own close box (at the right end of its first row) is Esc:
# the sheet answers false and, nothing changed, nothing is stored.
cp my.cfg before.cfg
start 100 50
await '+='
click "$sheetclose" 1
await ""
grep -qx 'exit=0' out.txt || fail "the close box did not end configure with status 0"
grep -qx 'answer false' out.txt || fail "the sheet's close box did not answer false"
grep -q '^stored in' out.txt && fail "the sheet's close box stored the configuration"
cmp -s before.cfg my.cfg || fail "the sheet's close box changed the stored configuration"

# Ctrl+C on the sheet: nothing stored, the terminal as it was.
start 100 50
await '+='
keys Down
keys C-c
await ""
grep -qx 'exit=130' out.txt || fail "Ctrl+C did not end configure with status 130"
cmp -s before.cfg my.cfg || fail "Ctrl+C changed the stored configuration"
grep -qw -- -icanon stty.txt && fail "Ctrl+C left the terminal in raw mode"

# The support page's buttons, standard error on the terminal: the request
# each writes shows on the status line while the sheet is up, and both stay
# on the terminal, in order, after the sheet ends with Esc or Ctrl+C (the
# Ctrl+C line after them).
request='[Web_ShowPage] model'
for way in Escape C-c; do
  start 100 50 tty
  await '+='
  keys C-PageDown
  keys "M-$infokey"
  await "$request"
  screen | tail -1 | grep -q "^\[Web_ShowPage\] model \".*\", page kind 1," ||
    fail "the first button's request is not on the status line: $(screen | tail -1)"
  keys "M-$manualkey"
  await "page kind 2,"
  keys "$way"
  await ""
  screen > after.txt
  [ "$(grep -cF "$request" after.txt)" = 2 ] ||
    fail "the requests did not stay on the terminal after $way: $(cat after.txt)"
  grep -F "$request" after.txt | sed -n 's/.*page kind \([0-9]\).*/\1/p' | tr -d '\n' |
    grep -qx 12 || fail "the requests are not in the order made after $way"
  if [ "$way" = C-c ]; then
    tail -1 after.txt | grep -qx 'zvhost: interrupted; nothing was stored' ||
      fail "Ctrl+C's line is not after the requests: $(cat after.txt)"
  fi
done
cmp -s before.cfg my.cfg || fail "pressing the support buttons changed the stored configuration"

# A terminal that holds the sheet but not the paper detail: the detail is
# cut at the terminal's last column (no line wraps onto the next, so its
# bottom edge stays in its row 38) and the last line says how large a
# terminal shows it whole. Esc twice leaves the stored file as it was.
start 80 40
await '+='
keys "M-$detail"
await 'this window needs'
screen | grep -qx 'zvhost: this window needs 9[0-9] x 38; the terminal is 80 x 40' ||
  fail "the cut dialog's note is not there: $(screen | tail -1)"
tmux -L "$socket" capture-pane -p -t t | sed -n 38p | grep -q '^+--' ||
  fail "the cut dialog's lines wrapped"
keys Escape
keys Escape
await ""
cmp -s before.cfg my.cfg || fail "Esc on a cut dialog changed the stored configuration"

# A terminal too small for the sheet.
start 40 20
await ""
grep -qx 'exit=2' out.txt || fail "a small terminal did not end with status 2"
[ "$(wc -l < err.txt)" = 1 ] && grep -q 'is too small for the sheet' err.txt ||
  fail "a small terminal is not one line: $(cat err.txt)"
cmp -s before.cfg my.cfg || fail "a small terminal changed the stored configuration"
echo "checks passed"
