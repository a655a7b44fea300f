// The terminal front end's mouse input: which sequences are presses of the
// left button and at which cell; the open windows' screens drawn one over
// the other, the top one's mnemonic letters underlined; the status line's
// text from what standard error wrote.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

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
    EXPECT_EQ(zvhost::parseMousePress(c.bytes, press), c.press) << c.bytes.substr(1);
    EXPECT_EQ(press.column, c.column) << c.bytes.substr(1);
    EXPECT_EQ(press.row, c.row) << c.bytes.substr(1);
  }
}

// Every screen below the top one dimmed, each in the middle of the one below
// it by cells (a wide character takes two), a larger one at that one's
// corner; the top one in its own look.
TEST(TerminalScreen, LevelsBelowTheTopAreDimmedAndEachCentredOverTheOneBelow) {
  struct Case {
    std::string_view screens;
    std::string_view topLook;
    std::string_view drawn;
    zvhost::ScreenLayout layout;
  };
  const Case cases[] = {
      {"aaaaaaaaaa\naaaaaaaaaa\naaaaaaaaaa\naaaaaaaaaa\n\fbbbbbb\nbbbbbb\n\f用c\n", "",
       "\x1b[2m\x1b[1;1Haaaaaaaaaa\x1b[2;1Haaaaaaaaaa\x1b[3;1Haaaaaaaaaa\x1b[4;1Haaaaaaaaaa"
       "\x1b[2;3Hbbbbbb\x1b[3;3Hbbbbbb\x1b[0m\x1b[2;4H用c",
       {2, 4, 4, 10}},
      {"ab\ncd\n", "", "\x1b[1;1Hab\x1b[2;1Hcd", {1, 1, 2, 2}},
      {"ab\n\fcccc\ncccc\ncccc\n", "\x1b[7m",
       "\x1b[2m\x1b[1;1Hab\x1b[0m\x1b[7m\x1b[1;1Hcccc\x1b[2;1Hcccc\x1b[3;1Hcccc\x1b[0m",
       {1, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    zvhost::ScreenLayout layout{9, 9, 9, 9};
    EXPECT_EQ(zvhost::drawLevels(c.screens, {}, c.topLook, layout), c.drawn) << c.screens;
    EXPECT_EQ(layout.topRow, c.layout.topRow) << c.screens;
    EXPECT_EQ(layout.topColumn, c.layout.topColumn) << c.screens;
    EXPECT_EQ(layout.rows, c.layout.rows) << c.screens;
    EXPECT_EQ(layout.columns, c.layout.columns) << c.screens;
  }
}

// A terminal narrower than the screens shows each line up to its last
// column: a wide character that would cross it is left out, the screen
// centred over a wider one is cut where the terminal ends, and the layout
// still gives the room the whole screens need.
TEST(TerminalScreen, LinesAreCutAtTheTerminalsLastColumn) {
  struct Case {
    std::string_view screens;
    int width;
    std::string_view drawn;
    int columns;
  };
  const Case cases[] = {
      {"abcdef\nab\n", 4, "\x1b[1;1Habcd\x1b[2;1Hab", 6},
      {"ab用c\n", 3, "\x1b[1;1Hab", 5},
      {"ab用c\n", 4, "\x1b[1;1Hab用", 5},
      {"aaaaaaaaaa\n\fbbbbbb\n", 6, "\x1b[2m\x1b[1;1Haaaaaa\x1b[0m\x1b[1;3Hbbbb", 10},
      {"ab\n", 1, "\x1b[1;1Ha", 2},
      {"ab\n", 0, "\x1b[1;1Hab", 2},
  };

  for (const Case& c : cases) {
    zvhost::ScreenLayout layout;
    EXPECT_EQ(zvhost::drawLevels(c.screens, {}, {}, layout, c.width), c.drawn) << c.screens;
    EXPECT_EQ(layout.columns, c.columns) << c.screens;
  }
}

// The character that starts at each given cell of the top screen, and only
// that one, is wrapped in ESC[4m ... ESC[24m: columns count cells, a wide
// character two, so a cell on a wide character's second half starts none;
// the screens below keep their characters at those cells plain.
TEST(TerminalScreen, MnemonicCellsOfTheTopScreenAreUnderlined) {
  struct Case {
    std::string_view screens;
    std::vector<zvwin::ScreenCell> cells;
    std::string_view drawn;
  };
  const Case cases[] = {
      {"|用紙(T) :|\n|[ OK ]|\n", {{0, 6}, {1, 3}},
       "\x1b[1;1H|用紙(\x1b[4mT\x1b[24m) :|\x1b[2;1H|[ \x1b[4mO\x1b[24mK ]|"},
      {"|(用)|\n", {{0, 2}}, "\x1b[1;1H|(\x1b[4m用\x1b[24m)|"},
      {"|用x|\n", {{0, 2}, {0, 3}}, "\x1b[1;1H|用\x1b[4mx\x1b[24m|"},
      {"ab\n", {{0, 2}, {1, 0}}, "\x1b[1;1Hab"},
      {"abc\n\fxyz\n", {{0, 1}}, "\x1b[2m\x1b[1;1Habc\x1b[0m\x1b[1;1Hx\x1b[4my\x1b[24mz"},
  };
  for (const Case& c : cases) {
    zvhost::ScreenLayout layout;
    EXPECT_EQ(zvhost::drawLevels(c.screens, c.cells, {}, layout), c.drawn) << c.screens;
  }
}

// What standard error last wrote, as the status line shows it: its last
// line, control characters of both ranges (C0, DEL, C1 such as U+009B,
// which some terminals read as CSI) as spaces, a byte outside a character
// as U+FFFD, trimmed; a tail cut inside a character starts at the next one.
TEST(TerminalStatus, TheLastLineWithoutControls) {
  struct Case {
    std::string_view written;
    bool cut;
    std::string_view shown;
  };
  const Case cases[] = {
      {"first\nsecond\n", false, "second"},
      {"first\r\nsecond\r\n\n", false, "second"},
      {"  [req] a\tb\x1b[2J\n", false, "[req] a b [2J"},
      {"a\x7f" "b\xc2\x9b" "2Jc\xc2\x85" "d\xc2\xa0" "e\n", false, "a b 2Jc d\xc2\xa0" "e"},
      {"\xc2\x9b\xc2\x80x\xc2\x9f\n", false, "x"},
      {"a\x9b" "b\n", false, "a\xef\xbf\xbd" "b"},
      {"\x94\xa8\xe7\x94\xa8x", true, "\xe7\x94\xa8x"},
      {"\x94\xa8\xe7\x94\xa8x", false, "\xef\xbf\xbd\xef\xbf\xbd\xe7\x94\xa8x"},
      {"text\n\x1b\x07\xc2\x90 \n", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(zvhost::statusLineOf(c.written, c.cut), c.shown) << c.written;
}

}  // namespace
