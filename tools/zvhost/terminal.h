#pragma once
// zvhost configure for a person: the window model's text screens in a
// terminal, keys from the terminal as the user's input.
#include <string>
#include <vector>

#include "zvwin/ui.h"

namespace zvhost {

// Empty when the process has a terminal (/dev/tty, whatever the standard
// streams are), else the line that says why the sheet cannot open.
[[nodiscard]] std::string TerminalProblem();

// An input driver over the terminal for as long as it lives: the terminal in
// raw mode on the alternate screen, the tick clock in real time. Ctrl+C puts
// the terminal back and ends the process with status 130 before anything is
// written. Keys: Tab, Shift+Tab, arrows, Space, Enter, Esc, F1, Alt+letter
// (Cyrillic letters through the Russian layout's keys), Ctrl+Tab (or
// Ctrl+PageDown, which every terminal sends) between pages.
class TerminalUser : public zvwin::InputDriver {
 public:
  TerminalUser();
  ~TerminalUser() override;
  TerminalUser(const TerminalUser&) = delete;
  TerminalUser& operator=(const TerminalUser&) = delete;
  bool Idle(HWND top) override;
  int AnswerMessageBox(const zvwin::RecordedMessageBox& box) override;
  // Why the sheet was given up (a terminal too small for it), or empty.
  [[nodiscard]] const std::string& Failure() const { return m_failure; }

 private:
  void Draw(const std::string& screen, const std::string& status);
  // The first modal window still open below the top one (the sheet under
  // its dialogs), or null.
  [[nodiscard]] HWND WindowBelow(HWND top);
  std::vector<HWND> m_tops;
  bool m_looked = false;
  std::string m_drawn;
  std::string m_status;
  std::string m_failure;
  zvwin::InputDriver* m_previous = nullptr;
};

}  // namespace zvhost
