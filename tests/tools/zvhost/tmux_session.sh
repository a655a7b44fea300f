# Sourced by the tests that drive zvhost configure in a terminal through
# tmux. Needs zvhost, plugin and scratch set; makes scratch the working
# folder (every file below is in it), or exits 77 (skipped) without tmux.
socket="zvtest-$$"
fail() {
  echo "FAILED: $*"
  tmux -L "$socket" kill-server 2>/dev/null
  exit 1
}
command -v tmux > /dev/null || { echo "tmux is missing"; exit 77; }
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
cd "$scratch" || exit 1
trap 'tmux -L "$socket" kill-server 2>/dev/null' EXIT

# A new session of COLUMNS x ROWS running COMMAND.
session() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -f out.txt err.txt stty.txt pid.txt
  # A server that is still going away refuses a new session for a moment.
  for try in 1 2 3 4 5; do
    tmux -L "$socket" new-session -d -s t -x "$1" -y "$2" "$3" && return 0
    sleep 0.3
  done
  fail "tmux did not start"
}
# Runs configure in a new session of COLUMNS x ROWS, standard error to
# err.txt (or to the terminal with a third argument "tty"), after the shell
# command PRELUDE when there is a fourth argument; configure's process id
# goes to pid.txt, and the shell then records the status and the terminal's
# modes. The shell outlives a Ctrl+C (its trap) to record them, and no
# signal leaves a core file.
start() {
  errors="2> err.txt"
  [ "$3" = tty ] && errors=""
  session "$1" "$2" \
    "ulimit -c 0; trap : INT; ${4:-} sh -c 'echo \$\$ > pid.txt; exec \"\$0\" \"\$@\"' '$zvhost' configure --plugin '$plugin' --config my.cfg > out.txt $errors; echo exit=\$? >> out.txt; stty -a > stty.txt; sleep 30"
}
# An interactive shell with job control in a new session of COLUMNS x ROWS,
# its prompt "$ ", ready for `typed`.
start_shell() {
  command -v bash > /dev/null || { echo "bash is missing"; exit 77; }
  session "$1" "$2" "ulimit -c 0; PS1='\$ ' exec bash --norc --noprofile -i"
  await '$'
}
# Types the line LINE into the pane and Enter after it.
typed() { tmux -L "$socket" send-keys -t t -l "$1"; keys Enter; }
screen() { tmux -L "$socket" capture-pane -p -t t | sed -e 's/[[:space:]]*$//' -e '/^$/d'; }
# Waits until the screen holds TEXT (or the run ended, for ""), at most 10 s.
await() {
  i=0
  while [ $i -lt 100 ]; do
    if [ -n "$1" ]; then screen | grep -qF -- "$1" && return 0
    else grep -q '^exit=' out.txt 2>/dev/null && return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  fail "waited in vain for ${1:-the end}"
}
keys() { tmux -L "$socket" send-keys -t t "$@"; sleep 0.4; }
# A click of the left button at terminal COLUMN, ROW (the press and release
# as a terminal with SGR mouse reporting sends them).
click() { keys -l "$(printf '\033[<0;%d;%dM\033[<0;%d;%dm' "$1" "$2" "$1" "$2")"; }
# After the sheet's OK: prints out.txt and err.txt, checks status 0, the
# answer true and my.cfg stored with the quality that changed (left in
# $quality).
check_stored_quality() {
  cat out.txt err.txt
  grep -qx 'exit=0' out.txt || fail "configure did not end with status 0"
  grep -qx 'answer true' out.txt || fail "the sheet did not answer true"
  grep -qx 'stored in my.cfg' out.txt || fail "nothing was stored"
  quality=$(sed -n 's/^  PrintQuality: [0-9-]* -> \([0-9-]*\)$/\1/p' out.txt)
  [ -n "$quality" ] || fail "the quality did not change"
  grep -qx "    int PrintQuality = $quality" my.cfg || fail "my.cfg lacks the quality $quality"
}
