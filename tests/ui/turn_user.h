#pragma once
// A user who does one thing on each idle turn of a modal loop: a step of the
// window model's users, or a look at the windows in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zvwin/ui.h"

namespace uitest {

// Plays each turn of the sheet's loop in order, then has nothing left.
class TurnUser : public zvwin::InputDriver {
 public:
  explicit TurnUser(std::vector<std::function<void(HWND)>> turns) : m_turns(std::move(turns)) {
    m_previous = zvwin::SetInputDriver(this);
  }
  ~TurnUser() override { zvwin::SetInputDriver(m_previous); }
  bool Idle(HWND top) override {
    if (m_next >= m_turns.size()) return false;
    m_turns[m_next++](top);
    return true;
  }
  [[nodiscard]] bool Finished() const { return m_next >= m_turns.size(); }

 private:
  std::vector<std::function<void(HWND)>> m_turns;
  std::size_t m_next = 0;
  zvwin::InputDriver* m_previous = nullptr;
};

// Turns that act as the window model's users do; a step that cannot be done
// fails the test.
namespace turn {
using Turn = std::function<void(HWND)>;
inline Turn Click(int id) {
  return [id](HWND) { EXPECT_EQ(zvwin::UserAction::Click(id), u"") << "click " << id; };
}
inline Turn Keys(std::u16string chord) {
  return [chord](HWND) { EXPECT_EQ(zvwin::UserAction::Keys(chord), u""); };
}
inline Turn CloseBox() {
  return [](HWND) { EXPECT_EQ(zvwin::UserAction::CloseBox(), u""); };
}
inline Turn SystemClose() {
  return [](HWND) { EXPECT_EQ(zvwin::UserAction::SystemMenuClose(), u""); };
}
// The top window shows the template (a sheet: its active page's).
inline Turn Expect(int templateId) {
  return [templateId](HWND top) { EXPECT_EQ(zvwin::DialogTemplateId(top), templateId); };
}
}  // namespace turn

}  // namespace uitest
