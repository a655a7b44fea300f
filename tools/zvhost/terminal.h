#pragma once
// zvhost configure for a person: the window model's text screens in a
// terminal, keys from the terminal as the user's input.
#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvwin/ui.h"

namespace zvhost {

// Empty when the process has a terminal (/dev/tty, whatever the standard
// streams are), else the line that says why the sheet cannot open.
[[nodiscard]] std::string terminalProblem();

// A press of the left mouse button as SGR mouse reporting sends it
// ("ESC[<b;x;yM"), at the terminal's 1-based column and row; false for any
// other sequence (a release, another button, the wheel, motion).
struct MousePress {
  int column = 0;
  int row = 0;
};
[[nodiscard]] bool parseMousePress(std::string_view sequence, MousePress& press);

// A click on the cell at `column`, `row` (0-based) of the text screen of
// `top` as the user's: a push button, check box or radio button is clicked, a
// tree selects the item shown in that row, a combo box takes the focus (Up and Down then choose, as after Tab), a tab
// of the sheet opens its page, the close box closes the window as the system
// menu's Close does; a cell on no control does nothing. Empty when done or
// nothing was there, else why the control refused.
[[nodiscard]] std::u16string clickCell(HWND top, int column, int row);

// Where drawLevels put the top screen (its 1-based row and column) and the
// rows and columns all the screens take from the terminal's corner.
struct ScreenLayout {
  int topRow = 1;
  int topColumn = 1;
  int rows = 0;
  int columns = 0;
};
// The escape sequences that draw `screens`, text screens parted by form
// feeds, the lowest first: the lowest at the terminal's corner, each other
// one in the middle of the one below it (never above or left of that one's
// corner); all but the top one dimmed, the top one in `topLook` (SGR
// sequences, empty for the normal look) with the character that starts at
// each of `underlined` (cells of the top screen, as RenderTextScreen gives
// its mnemonic letters) underlined. Lines are cut at terminal column
// `width` (0: not cut), a wide character that would cross it left out; the
// layout still counts the whole screens.
[[nodiscard]] std::string drawLevels(std::string_view screens,
                                     std::span<const zvwin::ScreenCell> underlined,
                                     std::string_view topLook, ScreenLayout& layout,
                                     int width = 0);

// The last line of `written` (what was written to standard error; only its
// end when `cut`, so that it may start inside a character) as the status
// line shows it: decoded as UTF-8 (a byte outside a character as U+FFFD),
// control characters, C0 and C1 (an escape sequence would move the cursor,
// and some terminals read U+009B as one), as spaces, trimmed.
[[nodiscard]] std::string statusLineOf(std::string_view written, bool cut);

// An input driver over the terminal for as long as it lives: the terminal in
// raw mode on the alternate screen, the tick clock in real time. A signal
// that would end the process (Ctrl+C, SIGTERM, SIGHUP, SIGSEGV, SIGALRM, the
// real-time ones, ...) puts the terminal back first and then ends it as the
// signal does, before anything is stored; Ctrl+C says so in a line. Giving
// the terminal back never waits long for one that does not read. Ctrl+Z
// gives it back and stops the process; once it goes on, the sheet takes the
// terminal again and is drawn whole. A terminal that goes away (hangs up)
// ends the sheet as a failure (Idle answers false). What is written to standard
// error meanwhile (the plug-in, the libraries it loads), when standard
// error is this terminal, is kept: its latest line shows on the status
// line, and the whole of it goes to standard error, in the order written,
// once the terminal is given back, on every way out; a file or a pipe gets
// it as written. Keys: Tab, Shift+Tab, arrows, Home, End, PageUp, PageDown,
// Space, Enter, Esc, Alt+letter (Cyrillic letters through the Russian
// layout's keys), Ctrl+Tab (or Ctrl+PageDown, which every terminal sends)
// between pages; mouse clicks with the left button (the close box too).
// F1 reaches the window with the focus as a key, and nothing there asks
// for help by it: help is the sheet's Help button. The top window's mnemonic
// letters are underlined; the windows below it are drawn dimmed, each in the
// middle of the one it stands on.
class TerminalUser : public zvwin::InputDriver {
 public:
  TerminalUser();
  ~TerminalUser() override;
  TerminalUser(const TerminalUser&) = delete;
  TerminalUser& operator=(const TerminalUser&) = delete;
  bool Idle(HWND top) override;
  int AnswerMessageBox(const zvwin::RecordedMessageBox& box) override;
  // Why the sheet was given up (a terminal too small for it, or gone), or
  // empty.
  [[nodiscard]] const std::string& failure() const { return m_failure; }

 private:
  void draw(const std::string& screens, std::span<const zvwin::ScreenCell> underlined,
            const std::string& status, std::string_view topLook = {});
  // The modal windows still open and shown below the top one, the lowest
  // first (the sheet, then the dialogs opened over it).
  [[nodiscard]] std::vector<HWND> windowsBelow(HWND top);
  // After a stop (Ctrl+Z, then fg): the terminal taken again, and the
  // screen to be drawn whole on the next look; false when there was none.
  bool resumeAfterStop();
  std::vector<HWND> m_tops;
  bool m_looked = false;
  std::string m_drawn;
  std::vector<zvwin::ScreenCell> m_mnemonics;  // of the top screen of m_drawn
  // Where the top window's screen starts in the terminal (1-based).
  int m_topRow = 1;
  int m_topColumn = 1;
  std::string m_status;
  std::string m_drawnStatus;  // the status line on the terminal now
  off_t m_outputSeen = 0;     // bytes of the captured standard error looked at
  std::string m_cutNote;  // the top window does not fit the terminal
  std::string m_failure;
  zvwin::InputDriver* m_previous = nullptr;
};

}  // namespace zvhost
