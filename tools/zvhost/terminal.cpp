// The terminal front end of zvhost configure, in plain escape sequences:
// the screen is the window model's text screen of the top window over those
// of the windows below it, dimmed, redrawn when one changes or the terminal
// is resized; keys are read one sequence at a time and handed to the window
// model as the key chords a script uses.
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <commctrl.h>

#include "write_all.h"
#include "zvwin/control.h"

namespace zvhost {

namespace {

// The controlling terminal, read and drawn on whatever the standard streams
// are, so that the printed summary can go to a file or pipe. It is opened
// without blocking (an open file of our own: no other process sees the
// flag), so that a terminal nobody reads any more cannot hold a write, a
// signal's handler's least of all.
int gTty = -1;
termios gSavedTermios{};  // the modes to give back; read while gRaw is set
// Set while the terminal is ours: raw and on the alternate screen (or about
// to be). A stop's handler clears it, which also ends a screen being
// written (put).
volatile std::sig_atomic_t gRaw = 0;
volatile std::sig_atomic_t gResized = 0;
// Set when the process goes on after a stop: the sheet takes the terminal
// again (Ctrl+Z then fg; a SIGSTOP's SIGCONT, after which the shell may
// have put its own modes back).
volatile std::sig_atomic_t gContinued = 0;
// The terminal hung up or came to its end: no key will ever come.
bool gGone = false;

// Mouse reporting goes off with everything else, however configure ends.
// Lines do not wrap while the sheet is shown: a window wider than the
// terminal is cut at its right edge instead of pushing its rows down.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h\x1b[?7l";
constexpr char kLeave[] = "\x1b[?7h\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

// How long a signal's handler waits for a terminal to take each thing it
// writes (the leave sequence, the captured lines, Ctrl+C's line) before it
// gives that up: a terminal nobody reads must not keep the process alive.
constexpr int kGiveBackWaitMs = 500;

// What the plug-in and the libraries it loads write to standard error while
// the sheet is up would be drawn over by the next screen and gone with the
// alternate screen when standard error is the terminal the sheet is drawn
// on. It goes to a file in memory instead (which grows as it must, so no
// writer ever waits for a reader); its latest line is shown on the status
// line, and when the terminal is given back, however configure ends, the
// whole of it goes to the real standard error in the order written. A file
// or a pipe is never drawn over: it gets the lines as they are written.
int gCapture = -1;     // the memory file standard error writes into
int gRealStderr = -1;  // standard error as it was

// The signals whose default action ends the process; the real-time ones
// (forEachEndingSignal) end it too. While the sheet is up those still at
// their default action give the terminal back first (one ignored or caught
// by someone else is left to them).
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
    SIGSEGV, SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ, SIGUSR1,   SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGSYS, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls `each` with every ending signal: the table's, then the real-time
// ones, whose numbers the C library settles at run time (after those it
// keeps for its own threads, which stay its own).
template <class Each>
void forEachEndingSignal(Each each) {
  for (const int signal : kEndingSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// What our handlers and SignalsHeld hold: the ending signals and a stop,
// so that none of them sees the terminal or the capture half changed; and
// SIGTTOU, so that giving the terminal back from the background never
// stops the process in the middle.
sigset_t gHeld{};

// Holds gHeld back for as long as it lives (async-signal-safe).
class SignalsHeld {
 public:
  SignalsHeld() { (void)::sigprocmask(SIG_BLOCK, &gHeld, &m_before); }
  ~SignalsHeld() { (void)::sigprocmask(SIG_SETMASK, &m_before, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t m_before{};
};

// Whether standard error is the terminal the sheet is drawn on (the
// controlling terminal, by whatever name it was opened), as startCapture
// found it: a signal's handler writes there through gTty.
bool gStderrOnTty = false;

// Called with gHeld held.
void startCapture() {
  // Only a standard error on the sheet's terminal would be drawn over; a
  // closed one, a file, a pipe or another terminal is left alone.
  gStderrOnTty = ::tcgetsid(STDERR_FILENO) == ::getsid(0);
  if (!gStderrOnTty) return;
  std::fflush(stderr);
  const int capture = ::memfd_create("zvhost-stderr", MFD_CLOEXEC);
  if (capture < 0) return;
  const int real = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (real < 0 || ::dup2(capture, STDERR_FILENO) < 0) {
    if (real >= 0) (void)::close(real);
    (void)::close(capture);
    return;
  }
  gCapture = capture;
  gRealStderr = real;
}

// Async-signal-safe (dup2, lseek, read, poll, write, close; no
// allocation): a signal's handler ends the capture too. Called with gHeld
// held.
void endCapture() {
  if (gCapture < 0) return;
  (void)::dup2(gRealStderr, STDERR_FILENO);
  // The memory file shares its offset with the standard error it stood
  // for, which writes no more: read it from the start. The lines go to the
  // terminal through our own descriptor, the same terminal as standard
  // error's: a write there waits a bounded time, where one through the
  // open file standard error shares with the shell could wait for ever.
  if (::lseek(gCapture, 0, SEEK_SET) == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(gCapture, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (!writeAllWithin(gTty, std::string_view(buffer, static_cast<std::size_t>(n)),
                          kGiveBackWaitMs))
        break;
    }
  }
  (void)::close(gCapture);
  (void)::close(gRealStderr);
  gCapture = gRealStderr = -1;
}

// The last line written to standard error after the first `seen` bytes of
// the capture, as the status line shows it (statusLineOf), empty when
// nothing new came; `seen` moves on.
std::string newCapturedLine(off_t& seen) {
  struct stat about {};
  if (gCapture < 0 || ::fstat(gCapture, &about) != 0 || about.st_size <= seen) return {};
  // The last line is looked for in the last kTail bytes; a longer one shows
  // its end. pread leaves the offset the writers share where it is.
  constexpr off_t kTail = 1024;
  const off_t from = std::max<off_t>(0, about.st_size - kTail);
  std::string tail(static_cast<std::size_t>(about.st_size - from), '\0');
  const ssize_t n = ::pread(gCapture, tail.data(), tail.size(), from);
  seen = about.st_size;
  if (n <= 0) return {};
  tail.resize(static_cast<std::size_t>(n));
  return statusLineOf(tail, from > 0);
}

// Leaves the alternate screen and raw mode (async-signal-safe; a second
// call does nothing). Neither the write nor the mode change waits for a
// terminal that does not read: the leave sequence is given up after
// kGiveBackWaitMs, and the modes are set at once.
void giveTerminalBack() {
  const SignalsHeld held;
  if (gRaw == 0) return;
  gRaw = 0;
  // In the background the terminal's screen and modes are the foreground
  // job's: one that was sent there before the sheet could take the terminal
  // (or after a SIGSTOP) has nothing of its own to put back.
  if (::tcgetpgrp(gTty) != ::getpgrp()) return;
  (void)writeAllWithin(gTty, kLeave, kGiveBackWaitMs);
  (void)::tcsetattr(gTty, TCSANOW, &gSavedTermios);
}

// Gives the terminal back as it was and ends the capture of standard error
// (async-signal-safe; a second call does nothing).
void restore() {
  // A signal while another way out is giving the terminal back waits for it.
  const SignalsHeld held;
  giveTerminalBack();
  // After the alternate screen has gone: what was written stays on the
  // terminal the person goes back to.
  endCapture();
}

// The terminal's modes for the sheet: raw keys, but Ctrl+C and Ctrl+Z stay
// signals, so that the person can always get out or stop it.
termios rawModes(const termios& modes) {
  termios raw = modes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// A terminal that takes no more has no one left to be told of it. A stop
// that gives the terminal back ends the screen being written (the rest
// would land on the shell's screen); the sheet is drawn whole once it has
// the terminal again.
void put(std::string_view text) { (void)writeAllWithin(gTty, text, -1, &gRaw); }

// Raw mode and the alternate screen, when the sheet starts and again after
// a stop. The modes are read anew unless they are ours still (a SIGSTOP
// leaves them): those are what the person's shell has now. Only a stop is
// held meanwhile, never an ending signal, since setting the modes stops a
// job in the background (SIGTTOU) until it is brought back, and `kill %1`
// must end it there. gRaw is set before the modes change, so an ending
// signal in between puts back whatever may have changed. Keys typed before
// it stay queued (TCSANOW, not TCSAFLUSH) and act on the sheet.
void takeTerminal() {
  sigset_t stop{}, before{};
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  (void)::sigprocmask(SIG_BLOCK, &stop, &before);
  const bool ours = gRaw != 0;
  if (ours || ::tcgetattr(gTty, &gSavedTermios) == 0) {
    gRaw = 1;
    const termios raw = rawModes(gSavedTermios);
    if (::tcsetattr(gTty, TCSANOW, &raw) != 0 && !ours) gRaw = 0;
  }
  (void)::sigprocmask(SIG_SETMASK, &before, nullptr);
  put(kEnter);
}

// Puts `signal` back at its default action, raises it and lets it through:
// the process ends or stops as the signal does, then and there
// (async-signal-safe; called from the signal's handler, which holds it).
void actAsDefault(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  (void)::sigaction(signal, &standard, nullptr);
  (void)::raise(signal);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal);
  (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// An ending signal while the sheet is up (Ctrl+C among them: the terminal
// keeps it a signal): the terminal goes back as it was, and the process
// ends at once as the signal ends it, so no stored configuration is written
// and the status names the signal. gHeld is held meanwhile (the handler's
// mask).
void onEndingSignal(int signal) {
  restore();
  if (signal == SIGINT) {
    // On the terminal it goes through our own descriptor, as the captured
    // lines do, so that the wait stays bounded.
    constexpr char kLine[] = "zvhost: interrupted; nothing was stored\n";
    (void)writeAllWithin(gStderrOnTty ? gTty : STDERR_FILENO, kLine, kGiveBackWaitMs);
  }
  actAsDefault(signal);
  ::_exit(128 + signal);
}

void onStop(int);

// Gives `signal` the handler `to` when its action is `from` (one someone
// else ignores or catches stays theirs); our handlers hold gHeld.
void handOver(int signal, void (*from)(int), void (*to)(int)) {
  struct sigaction now {};
  if (::sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
      now.sa_handler != from)
    return;
  struct sigaction next {};
  next.sa_handler = to;
  next.sa_mask = gHeld;
  (void)::sigaction(signal, &next, nullptr);
}

// Ctrl+Z (SIGTSTP): the terminal goes back to the shell as a stopped job
// leaves it (the alternate screen and raw mode left; what standard error
// wrote stays in the capture for later), the process stops as the signal
// stops it, and once it goes on the sheet takes the terminal again
// (gContinued). gHeld is held meanwhile, so an ending signal sent to the
// stopped process waits for it to go on.
void onStop(int) {
  const int saved = errno;
  giveTerminalBack();
  // Stopped in there until continued (or on at once, where an orphaned
  // process group drops the stop).
  actAsDefault(SIGTSTP);
  handOver(SIGTSTP, SIG_DFL, onStop);
  gContinued = 1;
  errno = saved;
}

void onContinue(int) { gContinued = 1; }

void onResize(int) { gResized = 1; }

// The terminal's rows and columns; 0 x 0 when it does not say.
void terminalSize(int& rows, int& columns) {
  winsize w{};
  rows = columns = 0;
  if (::ioctl(gTty, TIOCGWINSZ, &w) == 0) {
    rows = w.ws_row;
    columns = w.ws_col;
  }
}

// Cells a UTF-8 line takes.
int lineCells(std::string_view line) {
  const std::u16string wide = zvwin::FromUtf8(line);
  int cells = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    cells += zvwin::CellWidth(c);
  }
  return cells;
}

// The lines of `text` without their "\n" (the last one may lack it).
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The screen's rows and widest row.
void screenSize(std::string_view screen, int& rows, int& columns) {
  const std::vector<std::string_view> lines = splitLines(screen);
  rows = static_cast<int>(lines.size());
  columns = 0;
  for (const std::string_view line : lines) columns = std::max(columns, lineCells(line));
}

// The length of the UTF-8 character that starts with `lead` (1 for a byte
// that starts none, so that it is skipped alone).
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The length of the first key sequence of `bytes`: a CSI sequence up to its
// final byte, an SS3 sequence, Esc before one character (Alt), a lone Esc,
// or one character. 0 when it is not complete yet.
std::size_t sequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (bytes[0] != '\x1b') return std::min(utf8Length(static_cast<unsigned char>(bytes[0])), bytes.size());
  if (bytes.size() == 1) return 1;
  if (bytes[1] == '[') {
    for (std::size_t i = 2; i < bytes.size(); ++i)
      if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return i + 1;
    return 0;
  }
  if (bytes[1] == 'O') return bytes.size() >= 3 ? 3 : 0;
  if (bytes[1] == '\x1b') return 1;
  const std::size_t n = 1 + utf8Length(static_cast<unsigned char>(bytes[1]));
  return n <= bytes.size() ? n : 0;
}

// Bytes read from the terminal and not yet taken as keys.
std::string gPendingInput;

// Reads what the terminal has, waiting at most `wait_ms`; false when
// nothing came. A hang-up (POLLHUP, EIO) or the terminal's end (a read of
// nothing, which raw mode's one-byte minimum never gives otherwise) sets
// gGone: poll would answer at once for ever after.
bool readMore(int wait_ms) {
  if (gGone) return false;
  pollfd p{gTty, POLLIN, 0};
  if (::poll(&p, 1, wait_ms) <= 0) return false;
  if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    gGone = true;
    return false;
  }
  char buffer[64];
  const ssize_t n = ::read(gTty, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (n <= 0) {
    gGone = true;
    return false;
  }
  gPendingInput.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// One key sequence, waiting at most `wait_ms` for it; empty when none came.
// An Esc the terminal split from what follows is given a moment to be
// followed before it counts as the Esc key.
std::string readSequence(int wait_ms) {
  if (gPendingInput.empty() && !readMore(wait_ms)) return {};
  std::size_t length = sequenceLength(gPendingInput);
  while ((length == 0 || (length == 1 && gPendingInput[0] == '\x1b')) && readMore(50))
    length = sequenceLength(gPendingInput);
  if (length == 0) length = gPendingInput.size();  // a cut sequence: drop it whole
  std::string sequence = gPendingInput.substr(0, length);
  gPendingInput.erase(0, length);
  return sequence;
}

// The key chord of a terminal's key sequence, empty for one we do not use.
struct KeySequence {
  const char* bytes;
  const char16_t* chord;
};
constexpr KeySequence kKeys[] = {
    {"\t", u"Tab"},           {"\x1b[Z", u"Shift+Tab"},     {"\r", u"Enter"},
    {"\n", u"Enter"},         {" ", u"Space"},              {"\x1b", u"Esc"},
    {"\x1b[A", u"Up"},        {"\x1b[B", u"Down"},          {"\x1b[C", u"Right"},
    {"\x1b[D", u"Left"},      {"\x1bOA", u"Up"},            {"\x1bOB", u"Down"},
    {"\x1bOC", u"Right"},     {"\x1bOD", u"Left"},          {"\x1bOP", u"F1"},
    {"\x1b[11~", u"F1"},      {"\x1b[27;5;9~", u"Ctrl+Tab"}, {"\x1b[9;5u", u"Ctrl+Tab"},
    {"\x1b[6;5~", u"Ctrl+Tab"}, {"\x1b[27;6;9~", u"Ctrl+Shift+Tab"},
    {"\x1b[5;5~", u"Ctrl+Shift+Tab"},
    {"\x1b[H", u"Home"},        {"\x1bOH", u"Home"},           {"\x1b[1~", u"Home"},
    {"\x1b[7~", u"Home"},       {"\x1b[F", u"End"},            {"\x1bOF", u"End"},
    {"\x1b[4~", u"End"},        {"\x1b[8~", u"End"},           {"\x1b[5~", u"PageUp"},
    {"\x1b[6~", u"PageDown"},
};

std::u16string chordOf(const std::string& sequence) {
  for (const KeySequence& k : kKeys)
    if (sequence == k.bytes) return k.chord;
  // Alt+letter: Esc then the letter (one character, ASCII or Cyrillic).
  if (sequence.size() >= 2 && sequence[0] == '\x1b' && sequence[1] != '[' && sequence[1] != 'O') {
    const std::u16string letter = zvwin::FromUtf8(sequence.substr(1));
    if (letter.size() == 1) return u"Alt+" + letter;
  }
  return {};
}

}  // namespace

bool parseMousePress(std::string_view sequence, MousePress& press) {
  if (!sequence.starts_with("\x1b[<") || !sequence.ends_with('M')) return false;
  sequence = sequence.substr(3, sequence.size() - 4);
  int fields[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? sequence.find(';') : sequence.size();
    if (end == 0 || end == std::string_view::npos || end > 4) return false;
    for (const char c : sequence.substr(0, end)) {
      if (c < '0' || c > '9') return false;
      fields[i] = fields[i] * 10 + (c - '0');
    }
    sequence.remove_prefix(i < 2 ? end + 1 : end);
  }
  // Button 0 alone: the modifier, motion and wheel bits mean something else.
  if (fields[0] != 0 || fields[1] < 1 || fields[2] < 1) return false;
  press = {fields[1], fields[2]};
  return true;
}

std::u16string clickCell(HWND top, int column, int row) {
  const zvwin::ScreenHit hit = zvwin::ControlAtCell(top, column, row);
  if (hit.closeBox) return zvwin::UserAction::CloseBox();
  if (hit.control == nullptr) return {};
  const int id = GetDlgCtrlID(hit.control);
  if (id == ID_PSTAB) return hit.tab >= 0 ? zvwin::UserAction::Select(ID_PSTAB, hit.tab) : u"";
  WCHAR name[32] = {};
  (void)GetClassNameW(hit.control, name, 32);
  std::u16string kind;
  for (const WCHAR* c = name; *c != 0; ++c)
    kind.push_back(*c >= u'a' && *c <= u'z' ? static_cast<char16_t>(*c - u'a' + u'A') : *c);
  if (kind == u"BUTTON") {
    // A group box only frames the controls a click is meant for.
    if ((GetWindowLongPtrW(hit.control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) return {};
    return zvwin::UserAction::Click(id);
  }
  // A tree: the item shown in the row clicked.
  if (hit.treeRow >= 0) return zvwin::UserAction::ClickTreeRow(id, hit.treeRow);
  if (kind == u"COMBOBOX") {
    if (!IsWindowEnabled(hit.control))
      return u"control " + zvwin::FromUtf8(std::to_string(id)) + u" is disabled";
    SetFocus(hit.control);
  }
  return {};
}

std::string terminalProblem() {
  if (gTty < 0) gTty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (gTty < 0 || !::isatty(gTty))
    return "zvhost: configure without --script needs a terminal, and this process has none";
  return {};
}

namespace {

// Our handlers for the signals at their default action while the sheet is
// up (`ours`), or those signals back at their default action.
void handSignals(bool ours) {
  const auto swap = [ours](int signal, void (*handler)(int)) {
    if (ours) handOver(signal, SIG_DFL, handler);
    else handOver(signal, handler, SIG_DFL);
  };
  forEachEndingSignal([&](int signal) { swap(signal, onEndingSignal); });
  swap(SIGTSTP, onStop);
  swap(SIGCONT, onContinue);
}

}  // namespace

std::string statusLineOf(std::string_view written, bool cut) {
  while (!written.empty() && (written.back() == '\n' || written.back() == '\r'))
    written.remove_suffix(1);
  const std::size_t start = written.rfind('\n');
  std::string_view line = start == std::string_view::npos ? written : written.substr(start + 1);
  // A line cut by the tail starts at a whole character.
  if (start == std::string_view::npos && cut)
    while (!line.empty() && (static_cast<unsigned char>(line[0]) & 0xC0) == 0x80)
      line.remove_prefix(1);
  // Decoded, so that no byte reaches the terminal outside a character.
  std::u16string shown = zvwin::FromUtf8(line);
  for (char16_t& c : shown)
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u' ';
  const std::size_t first = shown.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  return zvwin::ToUtf8(
      std::u16string_view(shown).substr(first, shown.find_last_not_of(u' ') + 1 - first));
}

TerminalUser::TerminalUser() {
  (void)terminalProblem();
  sigemptyset(&gHeld);
  forEachEndingSignal([](int signal) { sigaddset(&gHeld, signal); });
  sigaddset(&gHeld, SIGTSTP);
  sigaddset(&gHeld, SIGTTOU);
  gContinued = 0;
  {
    // No signal finds standard error half moved, and every handler is in
    // place before the terminal changes.
    const SignalsHeld held;
    handSignals(true);
    struct sigaction resize {};
    resize.sa_handler = onResize;
    (void)::sigaction(SIGWINCH, &resize, nullptr);
    startCapture();
  }
  takeTerminal();
  // Should the plug-in end the process while the sheet is up, the terminal
  // and what was written still come back.
  static const bool atExit = std::atexit(restore) == 0;
  (void)atExit;
  zvwin::UseRealTicks(true);
  m_previous = zvwin::SetInputDriver(this);
}

TerminalUser::~TerminalUser() {
  zvwin::SetInputDriver(m_previous);
  zvwin::UseRealTicks(false);
  std::fflush(stderr);
  restore();
  handSignals(false);
  std::signal(SIGWINCH, SIG_DFL);
}

namespace {

// `line`, row `row` of its screen, with the characters that start at the
// cells of `underlined` in that row wrapped in underline; columns count
// cells, so a wide character moves the ones after it by two.
void putUnderlined(std::string_view line, int row, std::span<const zvwin::ScreenCell> underlined,
                   int cells, std::string& out) {
  int column = 0;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n =
        std::min(utf8Length(static_cast<unsigned char>(line[i])), line.size() - i);
    const std::string_view character = line.substr(i, n);
    // A character that would reach past the last cell is left out, with
    // the rest of the line.
    if (column + lineCells(character) > cells) return;
    const zvwin::ScreenCell here{row, column};
    if (std::find(underlined.begin(), underlined.end(), here) != underlined.end()) {
      out += "\x1b[4m";
      out += character;
      out += "\x1b[24m";
    } else {
      out += character;
    }
    column += lineCells(character);
    i += n;
  }
}

// The escape sequences that put each line of `screen` at `row`, `column`
// (1-based) and on, the cells of `underlined` underlined, each line cut at
// terminal column `width` (0: not cut).
void placeLines(std::string_view screen, int row, int column, int width,
                std::span<const zvwin::ScreenCell> underlined, std::string& out) {
  const int cells = width > 0 ? std::max(0, width - column + 1) : INT_MAX;
  int screenRow = 0;
  for (const std::string_view line : splitLines(screen)) {
    out += "\x1b[" + std::to_string(row++) + ";" + std::to_string(column) + "H";
    putUnderlined(line, screenRow++, underlined, cells, out);
  }
}

}  // namespace

std::string drawLevels(std::string_view screens, std::span<const zvwin::ScreenCell> underlined,
                       std::string_view topLook, ScreenLayout& layout, int width) {
  layout = {};
  std::string out;
  int row = 1, column = 1, belowRows = 0, belowColumns = 0;
  for (bool lowest = true;; lowest = false) {
    const std::size_t split = screens.find('\f');
    const std::string_view screen = screens.substr(0, split);
    const bool top = split == std::string_view::npos;
    int rows = 0, columns = 0;
    screenSize(screen, rows, columns);
    row += std::max(0, (belowRows - rows) / 2);
    column += std::max(0, (belowColumns - columns) / 2);
    if (lowest && !top) out += "\x1b[2m";
    if (top && !lowest) out += "\x1b[0m";
    if (top) out += topLook;
    placeLines(screen, row, column, width,
               top ? underlined : std::span<const zvwin::ScreenCell>(), out);
    layout.rows = std::max(layout.rows, row - 1 + rows);
    layout.columns = std::max(layout.columns, column - 1 + columns);
    if (top) break;
    belowRows = rows;
    belowColumns = columns;
    screens.remove_prefix(split + 1);
  }
  if (!topLook.empty()) out += "\x1b[0m";
  layout.topRow = row;
  layout.topColumn = column;
  return out;
}

void TerminalUser::draw(const std::string& screens, std::span<const zvwin::ScreenCell> underlined,
                        const std::string& status, std::string_view topLook) {
  int rows = 0, columns = 0;
  terminalSize(rows, columns);
  ScreenLayout layout;
  std::string out = "\x1b[H\x1b[2J" + drawLevels(screens, underlined, topLook, layout, columns);
  m_topRow = layout.topRow;
  m_topColumn = layout.topColumn;
  if (!status.empty()) {
    // Below the windows, or on the terminal's last line when they reach it.
    const int line = rows > 0 ? std::min(layout.rows + 2, rows) : layout.rows + 2;
    out += "\x1b[" + std::to_string(line) + ";1H\x1b[2K";
    placeLines(status, line, 1, columns, {}, out);
  }
  m_drawnStatus = status;
  put(out);
}

std::vector<HWND> TerminalUser::windowsBelow(HWND top) {
  // The modal windows seen on top, oldest first: those gone are dropped, and
  // a window seen again is on top once more.
  std::erase_if(m_tops, [](HWND w) { return !IsWindow(w); });
  const auto seen = std::find(m_tops.begin(), m_tops.end(), top);
  if (seen != m_tops.end()) m_tops.erase(seen + 1, m_tops.end());
  else m_tops.push_back(top);
  std::vector<HWND> below(m_tops.begin(), m_tops.end() - 1);
  std::erase_if(below, [](HWND w) { return !IsWindowVisible(w); });
  return below;
}

bool TerminalUser::resumeAfterStop() {
  if (gContinued == 0) return false;
  gContinued = 0;
  takeTerminal();
  // The shell drew on the terminal meanwhile: everything is drawn anew.
  m_drawn.clear();
  return true;
}

bool TerminalUser::Idle(HWND top) {
  // With no terminal left the sheet ends as it does on one too small: as a
  // failure, never by a close that would write the settings back.
  if (gGone) {
    m_failure = "zvhost: the terminal went away; nothing was stored";
    return false;
  }
  resumeAfterStop();
  // Form feeds part the screens of the windows open, the lowest first; the
  // screen is drawn anew whenever one of them changes.
  std::string screen;
  for (const HWND below : windowsBelow(top)) screen += zvwin::RenderTextScreen(below) + "\f";
  std::vector<zvwin::ScreenCell> mnemonics;
  screen += zvwin::RenderTextScreen(top, mnemonics);
  int rows = 0, columns = 0;
  terminalSize(rows, columns);
  // The room they take is where drawLevels puts them.
  ScreenLayout need;
  (void)drawLevels(screen, {}, {}, need);
  // Only the first look decides; a terminal made smaller later shows what
  // fits rather than losing the sheet.
  const bool first = !m_looked;
  m_looked = true;
  if (first && rows > 0 && (rows < need.rows || columns < need.columns)) {
    m_failure = "zvhost: the terminal (" + std::to_string(columns) + " x " +
                std::to_string(rows) + ") is too small for the sheet (" +
                std::to_string(need.columns) + " x " + std::to_string(need.rows) +
                "); nothing was stored";
    return false;
  }
  // A window opened later that the terminal cannot hold is shown cut; the
  // status line says so, and how large a terminal shows it whole, until a
  // key gives the line something else to say.
  std::string cutNote;
  if (rows > 0 && (rows < need.rows || columns < need.columns))
    cutNote = "zvhost: this window needs " + std::to_string(need.columns) + " x " +
              std::to_string(need.rows) + "; the terminal is " + std::to_string(columns) + " x " +
              std::to_string(rows);
  // What was written to standard error since the last look (a timer, a
  // dialog closing) has the status line until a key gives it something else.
  if (std::string line = newCapturedLine(m_outputSeen); !line.empty()) m_status = std::move(line);
  const std::string& status = m_status.empty() ? cutNote : m_status;
  // A label's "&" can move to another letter while the text stays the same.
  if (screen != m_drawn || mnemonics != m_mnemonics || gResized || cutNote != m_cutNote ||
      status != m_drawnStatus) {
    gResized = 0;
    m_drawn = screen;
    m_mnemonics = std::move(mnemonics);
    draw(m_drawn, m_mnemonics, status);
    m_cutNote = std::move(cutNote);
  }
  // A short wait keeps the timers running in real time while no key comes.
  const std::string sequence = readSequence(50);
  if (sequence.empty()) return true;
  std::u16string why;
  if (MousePress press; parseMousePress(sequence, press)) {
    why = clickCell(top, press.column - m_topColumn, press.row - m_topRow);
  } else {
    const std::u16string chord = chordOf(sequence);
    if (chord.empty()) return true;
    why = zvwin::UserAction::Keys(chord);
  }
  m_status = why.empty() ? std::string() : zvwin::ToUtf8(why);
  // A key that made something write to standard error (the support page's
  // buttons) shows its latest line at once.
  if (std::string line = newCapturedLine(m_outputSeen); !line.empty() && why.empty())
    m_status = std::move(line);
  if (!m_status.empty()) draw(m_drawn, m_mnemonics, m_status);
  return true;
}

int TerminalUser::AnswerMessageBox(const zvwin::RecordedMessageBox& box) {
  // The box in reverse video over the windows it stands on, all dimmed, its
  // lines padded to the widest so that it reads as one block.
  const std::string text = zvwin::ToUtf8(box.caption) + "\n\n" + zvwin::ToUtf8(box.text) +
                           "\n\n[ OK ]  (Enter)";
  int rows = 0, widest = 0;
  screenSize(text, rows, widest);
  std::string framed;
  for (const std::string_view line : splitLines(text)) {
    framed += " ";
    framed += line;
    framed += std::string(static_cast<std::size_t>(widest - lineCells(line) + 1), ' ') + "\n";
  }
  // The box is the top level now, and it takes no Alt+letter.
  const std::string screens = m_drawn.empty() ? framed : m_drawn + "\f" + framed;
  draw(screens, {}, {}, "\x1b[7m");
  // A terminal gone closes the box as Enter would; the sheet's next idle
  // turn ends it as a failure.
  while (!gGone) {
    if (resumeAfterStop()) draw(screens, {}, {}, "\x1b[7m");
    const std::string sequence = readSequence(50);
    if (sequence == "\r" || sequence == "\n") break;
  }
  m_drawn.clear();  // the box goes: draw the window again
  return 0;
}

}  // namespace zvhost
