#pragma once
// Reading a text screen (zvwin::RenderTextScreen) back by its cells.
#include <string>

#include "zvwin/control.h"
#include "zvwin/ui.h"

namespace uitest {

// The character a text screen shows from cell (row, column) on.
inline std::string characterAt(const std::string& screen, int row, int column) {
  std::size_t from = 0;
  for (int r = 0; r < row; ++r) from = screen.find('\n', from) + 1;
  int at = 0;
  for (const char16_t c : zvwin::FromUtf8(screen.substr(from, screen.find('\n', from) - from))) {
    if (at == column) return zvwin::ToUtf8(std::u16string(1, c));
    at += zvwin::CellWidth(c);
  }
  return {};
}

}  // namespace uitest
