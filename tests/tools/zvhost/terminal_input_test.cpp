// The terminal front end's mouse input: which sequences are presses of the
// left button and at which cell.
#include <gtest/gtest.h>

#include <string_view>

#include "terminal.h"

namespace {

TEST(TerminalMouse, LeftPressesAndTheirCells) {
  struct Case {
    std::string_view bytes;
    bool press;
    int column;
    int row;
  };
  const Case cases[] = {
      {"\x1b[<0;16;2M", true, 16, 2},
      {"\x1b[<0;1;1M", true, 1, 1},
      {"\x1b[<0;213;57M", true, 213, 57},
      {"\x1b[<0;16;2m", false, 0, 0},      // the release
      {"\x1b[<2;16;2M", false, 0, 0},      // the right button
      {"\x1b[<64;16;2M", false, 0, 0},     // the wheel
      {"\x1b[<32;16;2M", false, 0, 0},     // motion with the button held
      {"\x1b[<8;16;2M", false, 0, 0},      // with Alt
      {"\x1b[<0;0;2M", false, 0, 0},       // no column 0
      {"\x1b[<0;16M", false, 0, 0},        // a field short
      {"\x1b[<0;16;2;4M", false, 0, 0},    // a field over
      {"\x1b[<0;1a;2M", false, 0, 0},
      {"\x1b[<0;;2M", false, 0, 0},
      {"\x1b[<0;99999;2M", false, 0, 0},   // past any terminal
      {"\x1b[M !!", false, 0, 0},          // the old encoding, never turned on
      {"\x1b[A", false, 0, 0},
  };
  for (const Case& c : cases) {
    zvhost::MousePress press;
    EXPECT_EQ(zvhost::ParseMousePress(c.bytes, press), c.press) << c.bytes.substr(1);
    EXPECT_EQ(press.column, c.column) << c.bytes.substr(1);
    EXPECT_EQ(press.row, c.row) << c.bytes.substr(1);
  }
}

}  // namespace
