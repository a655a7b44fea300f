// The text screen of a dialog: every shown control drawn into a grid of
// character cells, one cell per 4 x 8 dialog units, written as UTF-8 without
// asking the process locale anything.
#include <algorithm>

#include "internal.h"
#include "ui_internal.h"

namespace zvwin::ui {

namespace {

struct WideRange {
  char32_t first;
  char32_t last;
};
// East Asian wide and fullwidth characters: two cells each.
constexpr WideRange kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};
// Combining marks: no cell of their own.
constexpr WideRange kZero[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F},
};

std::u32string codePoints(std::u16string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                    (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

constexpr std::size_t kNoMnemonic = std::u16string::npos;

// What a label shows: "&x" is the mnemonic, "&&" one ampersand. `mnemonic`
// is where the letter mnemonicOf answers (the first "&x") stands in the
// shown text, kNoMnemonic when there is none.
struct Shown {
  std::u16string text;
  std::size_t mnemonic = kNoMnemonic;
};
Shown shownText(std::u16string_view text) {
  Shown out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&' && out.mnemonic == kNoMnemonic) out.mnemonic = out.text.size();
    }
    out.text.push_back(text[i]);
  }
  return out;
}

// The mnemonic's index in the shown text with `prefix` before it.
std::size_t after(std::u16string_view prefix, std::size_t mnemonic) {
  return mnemonic == kNoMnemonic ? kNoMnemonic : prefix.size() + mnemonic;
}
// The mnemonic's index in the piece of the shown text `length` units long
// from `start` on (a tall label's line).
std::size_t within(std::size_t start, std::size_t length, std::size_t mnemonic) {
  return mnemonic >= start && mnemonic < start + length ? mnemonic - start : kNoMnemonic;
}

int textWidth(std::u16string_view text) {
  int w = 0;
  for (char32_t c : codePoints(text)) w += zvwin::CellWidth(c);
  return w;
}

class Grid {
 public:
  Grid(int columns, int rows)
      : m_columns(columns), m_rows(rows),
        m_cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {}

  // Writes text from (row, column), cut at column `limit` (exclusive). The
  // character at UTF-16 index `mnemonic` of the text is marked as the
  // mnemonic letter where it is written whole.
  void write(int row, int column, std::u16string_view text, int limit,
             std::size_t mnemonic = kNoMnemonic) {
    if (row < 0 || row >= m_rows) return;
    limit = std::min(limit, m_columns);
    std::size_t at = 0;
    for (char32_t c : codePoints(text)) {
      const bool letter = at == mnemonic;
      at += c >= 0x10000 ? 2 : 1;
      const int w = zvwin::CellWidth(c);
      if (w == 0) continue;
      if (column + w > limit) return;
      if (column >= 0) put(row, column, c, w, letter);
      column += w;
    }
  }

  [[nodiscard]] std::string line(int row) const {
    std::string out;
    for (int c = 0; c < m_columns; ++c) {
      for (char32_t ch : cell(row, c).text) appendUtf8(out, ch);
    }
    return out;
  }

  // The cells still showing a mnemonic letter, row by row, placed in a
  // screen where the grid's corner is at (top, left).
  void mnemonics(int top, int left, std::vector<ScreenCell>& out) const {
    for (int r = 0; r < m_rows; ++r) {
      for (int c = 0; c < m_columns; ++c) {
        if (cell(r, c).mnemonic) out.push_back({top + r, left + c});
      }
    }
  }

  [[nodiscard]] int columns() const { return m_columns; }
  [[nodiscard]] int rows() const { return m_rows; }

 private:
  struct Cell {
    std::u32string text = U" ";  // empty: continues a wide character
    bool mnemonic = false;
  };

  Cell& cell(int row, int column) {
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                   static_cast<std::size_t>(column)];
  }
  [[nodiscard]] const Cell& cell(int row, int column) const {
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                   static_cast<std::size_t>(column)];
  }

  // Whatever stood in a cell written over, its mark included, is gone.
  void put(int row, int column, char32_t c, int w, bool mnemonic) {
    // Half of a wide character that gets overwritten leaves a space.
    if (cell(row, column).text.empty() && column > 0) cell(row, column - 1) = Cell{};
    const int after = column + w;
    if (after < m_columns && cell(row, after).text.empty()) cell(row, after) = Cell{};
    cell(row, column) = {std::u32string(1, c), mnemonic};
    if (w == 2) cell(row, column + 1) = {std::u32string(), false};
  }

  int m_columns;
  int m_rows;
  std::vector<Cell> m_cells;
};

// The lines of a tall label, each a piece of `text` (the space a line is
// broken at belongs to none).
std::vector<std::u16string_view> wrapped(std::u16string_view text, int columns) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  int width = 0;
  std::size_t lastSpace = std::u16string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int w = zvwin::CellWidth(text[i]);
    if (width + w > columns && i > start) {
      if (lastSpace != std::u16string::npos && lastSpace > start) {
        lines.push_back(text.substr(start, lastSpace - start));
        start = lastSpace + 1;
      } else {
        lines.push_back(text.substr(start, i - start));
        start = i;
      }
      width = textWidth(text.substr(start, i - start));
      lastSpace = std::u16string::npos;
    }
    if (text[i] == u' ') lastSpace = i;
    width += w;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::u16string padded(std::u16string text, int width) {
  const int w = textWidth(text);
  if (w < width) text.append(static_cast<std::size_t>(width - w), u' ');
  return text;
}

std::u16string marked(std::u16string text, bool disabled) {
  return disabled ? u"~" + text + u"~" : text;
}

struct Box {
  int column;
  int row;
  int columns;
  int rows;
};

// The cells a control covers on the screen whose client origin is `origin`
// (screen pixels): its corner cell, and at least one cell each way.
Box cellBox(HWND control, POINT origin) {
  RECT r{};
  GetWindowRect(control, &r);
  return {(r.left - origin.x) / (4 * kPixelsPerUnitX), (r.top - origin.y) / (8 * kPixelsPerUnitY),
          std::max<int>(1, (r.right - r.left) / (4 * kPixelsPerUnitX)),
          std::max<int>(1, (r.bottom - r.top) / (8 * kPixelsPerUnitY))};
}

void drawTree(Grid& g, const Window& w, const Box& b) {
  const std::vector<std::uintptr_t> shown = visibleTreeItems(w);
  auto start = std::find(shown.begin(), shown.end(), w.firstVisible);
  if (start == shown.end()) start = shown.begin();
  int row = b.row;
  for (auto it = start; it != shown.end() && row < b.row + b.rows; ++it, ++row) {
    const TreeNode& n = w.nodes.at(*it);
    std::u16string line(static_cast<std::size_t>(2 * treeLevel(w, *it)), u' ');
    line += n.children.empty() ? u' ' : ((n.state & TVIS_EXPANDED) != 0 ? u'-' : u'+');
    line += u' ';
    if ((n.state & TVIS_BOLD) != 0) line += u'*';
    if (n.drawnBackground != CLR_DEFAULT) {
      line += u"{" + n.text + u"}";
    } else if ((n.state & TVIS_SELECTED) != 0) {
      line += u"[" + n.text + u"]";
    } else if ((n.state & TVIS_DROPHILITED) != 0) {
      line += u"<" + n.text + u">";
    } else {
      line += n.text;
    }
    g.write(row, b.column, line, b.column + b.columns);
  }
}

// `taken`: the (case-folded) mnemonic letters of the controls drawn before
// this one, in tab order.
void drawControl(Grid& g, HWND h, const Box& b, std::u16string& taken) {
  Window* w = find(h);
  if (w == nullptr) return;
  const bool disabled = !reallyEnabled(h);
  const int end = b.column + b.columns;
  const Shown label = shownText(w->text);
  const std::u16string& text = label.text;
  // Alt+letter goes to the first control in tab order, shown and enabled,
  // whose text has that letter (a combo box's or an edit's is content, not a
  // label): the letter of a disabled control, or of one after that first,
  // is not marked.
  std::size_t mnemonic = kNoMnemonic;
  if (const char16_t letter = mnemonicOf(w->text);
      letter != 0 && !disabled && w->kind != Kind::Combo && w->kind != Kind::Edit &&
      taken.find(letter) == std::u16string::npos) {
    taken.push_back(letter);
    mnemonic = label.mnemonic;
  }
  switch (w->kind) {
    case Kind::Static: {
      const DWORD type = w->style & SS_TYPEMASK;
      if (type == SS_ICON) {
        const std::string id = std::to_string(iconResourceId(w->icon));
        g.write(b.row, b.column, u"#" + std::u16string(id.begin(), id.end()), end);
      } else if (type == SS_ETCHEDHORZ || type == SS_ETCHEDFRAME) {
        g.write(b.row, b.column, std::u16string(static_cast<std::size_t>(b.columns), u'-'), end);
      } else if ((w->style & SS_SUNKEN) != 0) {
        g.write(b.row, b.column, u"|" + padded(marked(text, disabled), b.columns - 2) + u"|", end,
                after(u"|", mnemonic));
      } else {
        const std::u16string t = marked(text, disabled);
        if (b.rows > 1) {
          // A tall label wraps: at the last space that fits, else anywhere.
          int row = b.row;
          for (const std::u16string_view line : wrapped(t, b.columns)) {
            if (row >= b.row + b.rows) break;
            const auto start = static_cast<std::size_t>(line.data() - t.data());
            g.write(row++, b.column, line, end, within(start, line.size(), mnemonic));
          }
          return;
        }
        int column = b.column;
        const int spare = b.columns - textWidth(t);
        if (type == SS_RIGHT && spare > 0) column += spare;
        if (type == SS_CENTER && spare > 0) column += spare / 2;
        g.write(b.row, column, t, end, mnemonic);
      }
      return;
    }
    case Kind::Button: {
      const DWORD type = w->style & BS_TYPEMASK;
      const std::u16string t = marked(text, disabled);
      if (type == BS_GROUPBOX) {
        constexpr std::u16string_view kCorner = u"+-";
        std::u16string top = std::u16string(kCorner) + t + u"-";
        const int fill = b.columns - 1 - textWidth(top);
        if (fill > 0) top += std::u16string(static_cast<std::size_t>(fill), u'-');
        top += u'+';
        g.write(b.row, b.column, top, end, after(kCorner, mnemonic));
        for (int r = b.row + 1; r < b.row + b.rows - 1; ++r) {
          g.write(r, b.column, u"|", end);
          g.write(r, end - 1, u"|", end);
        }
        if (b.rows > 1) {
          g.write(b.row + b.rows - 1, b.column,
                  u"+" + std::u16string(static_cast<std::size_t>(std::max(b.columns - 2, 0)), u'-') +
                      u"+",
                  end);
        }
      } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                 type == BS_AUTO3STATE) {
        const char16_t* box = w->check == BST_CHECKED ? u"[x] " : w->check == BST_INDETERMINATE ? u"[?] " : u"[ ] ";
        g.write(b.row, b.column, box + t, end, after(box, mnemonic));
      } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        const char16_t* dot = w->check == BST_CHECKED ? u"(o) " : u"( ) ";
        g.write(b.row, b.column, dot + t, end, after(dot, mnemonic));
      } else {
        // Push buttons: "[ text ]", or "[text]" where that does not fit.
        const bool roomy = textWidth(t) + 4 <= b.columns;
        const std::u16string_view open = roomy ? u"[ " : u"[";
        const std::u16string_view close = roomy ? u" ]" : u"]";
        g.write(b.row, b.column, std::u16string(open) + t + std::u16string(close), end,
                after(open, mnemonic));
      }
      return;
    }
    case Kind::Combo: {
      const std::u16string sel =
          w->selection >= 0 && w->selection < static_cast<int>(w->entries.size())
              ? w->entries[static_cast<std::size_t>(w->selection)].text
              : std::u16string();
      std::u16string inner = marked(sel, disabled);
      const int room = b.columns - 3;
      std::u16string cut;
      int width = 0;
      for (char32_t c : codePoints(inner)) {
        const int cw = zvwin::CellWidth(c);
        if (width + cw > room) break;
        width += cw;
        if (c >= 0x10000) {
          cut.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
          cut.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
          cut.push_back(static_cast<char16_t>(c));
        }
      }
      g.write(b.row, b.column, u"[" + padded(cut, room) + u"v]", end);
      return;
    }
    case Kind::Edit:
      g.write(b.row, b.column, u"[" + padded(marked(text, disabled), b.columns - 2) + u"]", end);
      return;
    case Kind::Trackbar: {
      const int inner = std::max(b.columns - 2, 1);
      std::u16string bar(static_cast<std::size_t>(inner), disabled ? u'~' : u'-');
      const long long span = static_cast<long long>(w->rangeMax) - w->rangeMin;
      const int slot = span > 0 ? static_cast<int>((static_cast<long long>(w->position) - w->rangeMin) *
                                                   (inner - 1) / span)
                                : 0;
      bar[static_cast<std::size_t>(std::clamp(slot, 0, inner - 1))] = u'o';
      g.write(b.row, b.column, u"|" + bar + u"|", end);
      return;
    }
    case Kind::Tree: drawTree(g, *w, b); return;
    case Kind::Tab: {
      std::u16string line;
      for (std::size_t i = 0; i < w->tabs.size(); ++i) {
        const std::u16string t = shownText(w->tabs[i]).text;
        line += static_cast<int>(i) == w->tabSelection ? u"[" + t + u"]" : u" " + t + u" ";
      }
      g.write(b.row, b.column, line, end);
      return;
    }
    case Kind::Dialog:
    case Kind::Sheet: return;
  }
}

void drawChildren(Grid& g, HWND parent, POINT origin, std::u16string& taken) {
  Window* p = find(parent);
  if (p == nullptr) return;
  const std::vector<HWND> children = p->children;
  for (HWND child : children) {
    Window* c = find(child);
    if (c == nullptr || (c->style & WS_VISIBLE) == 0) continue;
    if (c->kind == Kind::Dialog) {
      drawChildren(g, child, origin, taken);
      continue;
    }
    const Box b = cellBox(child, origin);
    if (c->kind == Kind::Tree) paintTree(child);
    drawControl(g, child, b, taken);
    if (state().focus == child) g.write(b.row, std::max(b.column - 1, 0), u">", g.columns());
  }
}

// The client area in cells, a part cell counted whole; the frame and the
// caption line come on top.
struct Cells {
  int columns;
  int rows;
};
Cells clientCells(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {std::max<int>(1, (client.right + 4 * kPixelsPerUnitX - 1) / (4 * kPixelsPerUnitX)),
          std::max<int>(1, (client.bottom + 8 * kPixelsPerUnitY - 1) / (8 * kPixelsPerUnitY))};
}

// The close box: an upper-case X in brackets, so that it does not read as a
// check box's "[x]", at the right end of the caption line.
constexpr std::u16string_view kCloseBox = u"[X]";
constexpr int kCloseBoxCells = 3;

// The screen column (the frame's corner is column 0) where the close box of
// a screen `columns` cells wide starts; -1 when the window has none (it has
// no caption with a system menu, as a page has) or the caption line is too
// short to hold it after its "= ".
int closeBoxColumn(const Window& w, int columns) {
  if ((w.style & WS_CAPTION) != WS_CAPTION || (w.style & WS_SYSMENU) == 0) return -1;
  if (columns < kCloseBoxCells + 2) return -1;
  return 1 + columns - kCloseBoxCells;
}

// The hit of cell (x, y) of the grid among the shown children of `parent`,
// boxed as drawChildren draws them; later children are drawn over earlier
// ones, so the last that holds the cell wins.
void hitChildren(HWND parent, POINT origin, int x, int y, ScreenHit& hit) {
  Window* p = find(parent);
  if (p == nullptr) return;
  for (HWND child : p->children) {
    Window* c = find(child);
    if (c == nullptr || (c->style & WS_VISIBLE) == 0) continue;
    if (c->kind == Kind::Dialog) {
      hitChildren(child, origin, x, y, hit);
      continue;
    }
    const Box b = cellBox(child, origin);
    if (x < b.column || x >= b.column + b.columns || y < b.row || y >= b.row + b.rows) continue;
    hit = {child, -1};
    if (c->kind != Kind::Tab || y != b.row) continue;
    // Each label takes its text and a mark on either side.
    int at = b.column;
    for (std::size_t i = 0; i < c->tabs.size(); ++i) {
      const int width = textWidth(shownText(c->tabs[i]).text) + 2;
      if (x >= at && x < at + width) hit.tab = static_cast<int>(i);
      at += width;
    }
  }
}

}  // namespace

}  // namespace zvwin::ui

using namespace zvwin::ui;

namespace zvwin {

int CellWidth(char32_t c) {
  if (c == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  for (const WideRange& r : kZero) {
    if (c >= r.first && c <= r.last) return 0;
  }
  for (const WideRange& r : kWide) {
    if (c >= r.first && c <= r.last) return 2;
  }
  return 1;
}

ScreenHit ControlAtCell(HWND window, int column, int row) {
  ScreenHit hit;
  const Window* w = find(window);
  if (w == nullptr || column < 1 || row < 0) return hit;
  if (row == 0) {
    const int close = closeBoxColumn(*w, clientCells(window).columns);
    hit.closeBox = close >= 0 && column >= close && column < close + kCloseBoxCells;
    return hit;
  }
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  hitChildren(window, origin, column - 1, row - 1, hit);
  return hit;
}

std::string RenderTextScreen(HWND window) {
  std::vector<ScreenCell> mnemonics;
  return RenderTextScreen(window, mnemonics);
}

std::string RenderTextScreen(HWND window, std::vector<ScreenCell>& mnemonics) {
  mnemonics.clear();
  const Window* w = find(window);
  if (w == nullptr) return {};
  const auto [columns, rows] = clientCells(window);
  // The caption line (made first: a tree's custom draw below may end the
  // window), then the client area in a frame.
  Grid caption(columns, 1);
  const int close = closeBoxColumn(*w, columns);
  const std::u16string fill(static_cast<std::size_t>(columns), u'=');
  caption.write(0, 0, u"= " + w->text + u" " + fill, close >= 0 ? close - 1 : columns);
  if (close >= 0) caption.write(0, close - 1, kCloseBox, columns);
  Grid grid(columns, rows);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::u16string taken;
  drawChildren(grid, window, origin, taken);
  grid.mnemonics(1, 1, mnemonics);
  std::string out = "+" + caption.line(0) + "+\n";
  for (int r = 0; r < rows; ++r) out += "|" + grid.line(r) + "|\n";
  out += "+" + std::string(static_cast<std::size_t>(columns), '-') + "+\n";
  return out;
}

}  // namespace zvwin
