#!/bin/sh
# zvhost configure in a terminal, ended while a request of the support page
# shows on the status line: by SIGNAL sent to it (a name as kill takes it),
# or by the Ctrl+C key for "C-c". With standard error on the terminal the
# terminal is given back (canonical mode, the alternate screen left), the
# request stays on the screen (with Ctrl+C's line after it) and the status
# is STATUS (128 + the signal's number). With a fourth argument "file",
# standard error goes to a file: the request is there as soon as it is
# written, never on the status line, and once only after the signal.
#
# usage: terminal_signal.sh ZVHOST PLUGIN SCRATCH INFO_KEY SIGNAL STATUS [file]
# INFO_KEY is the Alt+letter of the support page's first picture button.
zvhost=$1 plugin=$2 scratch=$3 infokey=$4 signal=$5 status=$6 where=${7:-tty}
# The sanitizers would catch SEGV, BUS and FPE themselves (a report, status
# 1); here they are the program's, as in a plain build.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0"
export ASAN_OPTIONS
. "$(dirname "$0")/tmux_session.sh"

request='[Web_ShowPage] model'
if [ "$where" = file ]; then
  start 100 50
else
  start 100 50 tty
fi
await '+='
keys C-PageDown
keys "M-$infokey"
if [ "$where" = file ]; then
  i=0
  until grep -qF "$request" err.txt; do
    [ $i -lt 100 ] || fail "the request did not reach the file: $(cat err.txt)"
    sleep 0.1
    i=$((i + 1))
  done
  screen | grep -qF "$request" && fail "the request written to the file is on the status line"
else
  await "$request"
  screen | tail -1 | grep -q "^\[Web_ShowPage\] model \".*\", page kind 1," ||
    fail "the request is not on the status line: $(screen | tail -1)"
fi
if [ "$signal" = C-c ]; then
  keys C-c
else
  kill -s "$signal" "$(cat pid.txt)" || fail "no process to send $signal to"
fi
await ""
screen > after.txt
cat out.txt after.txt
grep -qx "exit=$status" out.txt || fail "$signal did not end configure with status $status"
tr ' ;' '\n\n' < stty.txt | grep -qx icanon || fail "$signal left the terminal in raw mode"
grep -qF -- '+=' after.txt && fail "$signal left the sheet's alternate screen up"
if [ "$where" = file ]; then
  [ "$(grep -cF "$request" err.txt)" = 1 ] ||
    fail "the file does not hold the request once: $(cat err.txt)"
else
  grep -qF "$request" after.txt || fail "$signal lost the request"
  if [ "$signal" = C-c ]; then
    tail -1 after.txt | grep -qx 'zvhost: interrupted; nothing was stored' ||
      fail "Ctrl+C's line is not after the request"
  fi
fi
echo "checks passed"
