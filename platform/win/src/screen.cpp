// The text screen of a dialog: every shown control drawn into a grid of
// character cells, written as UTF-8 without asking the process locale
// anything. A row is 8 dialog units; a column is 4 dialog units where the
// texts fit, and the columns stretch where a control's text needs more
// cells than its width gives, so that every text is shown whole at the
// dialog's own layout.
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
  // mnemonic letter where it is written whole. The cells written belong to
  // `owner`; a text cut, or written over another owner's characters, is
  // kept in faults().
  void write(int row, int column, std::u16string_view text, int limit,
             std::size_t mnemonic = kNoMnemonic, HWND owner = nullptr) {
    if (row < 0 || row >= m_rows) {
      cut(owner);
      return;
    }
    limit = std::min(limit, m_columns);
    std::size_t at = 0;
    for (char32_t c : codePoints(text)) {
      const bool letter = at == mnemonic;
      at += c >= 0x10000 ? 2 : 1;
      const int w = zvwin::CellWidth(c);
      if (w == 0) continue;
      if (column + w > limit || column < 0) {
        cut(owner);
        if (column >= 0) return;
        column += w;
        continue;
      }
      put(row, column, c, w, letter, owner);
      column += w;
    }
  }

  // Records a control whose text could not be shown whole.
  void cut(HWND owner) {
    if (owner != nullptr && std::find(m_faults.begin(), m_faults.end(), owner) == m_faults.end()) {
      m_faults.push_back(owner);
    }
  }
  [[nodiscard]] const std::vector<HWND>& faults() const { return m_faults; }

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
    HWND owner = nullptr;
  };

  Cell& cell(int row, int column) {
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                   static_cast<std::size_t>(column)];
  }
  [[nodiscard]] const Cell& cell(int row, int column) const {
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                   static_cast<std::size_t>(column)];
  }

  // Whatever stood in a cell written over, its mark included, is gone; a
  // character of another control written over is that control's fault.
  void put(int row, int column, char32_t c, int w, bool mnemonic, HWND owner) {
    for (int i = 0; i < w; ++i) {
      const Cell& old = cell(row, column + i);
      if (old.owner != nullptr && owner != nullptr && old.owner != owner && old.text != U" ") {
        cut(old.owner);
      }
    }
    // Half of a wide character that gets overwritten leaves a space.
    if (cell(row, column).text.empty() && column > 0) cell(row, column - 1) = Cell{};
    const int after = column + w;
    if (after < m_columns && cell(row, after).text.empty()) cell(row, after) = Cell{};
    cell(row, column) = {std::u32string(1, c), mnemonic, owner};
    if (w == 2) cell(row, column + 1) = {std::u32string(), false, owner};
  }

  int m_columns;
  int m_rows;
  std::vector<Cell> m_cells;
  std::vector<HWND> m_faults;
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

constexpr int kCellPixelsX = 4 * kPixelsPerUnitX;
constexpr int kCellPixelsY = 8 * kPixelsPerUnitY;
// After a control's text, a cell for the focus mark of a control right of it.
constexpr int kSpareCells = 1;
// The "~" on either side of a disabled control's text: counted always, so
// that enabling a control never changes the screen's layout.
constexpr std::u16string_view kDisabledWidest = u"~~";
// What a control's content (list entries, an edit's or a sunken box's text,
// tree items; outside data) may ask for at most; beyond it the content is cut.
constexpr int kContentCells = 48;

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The screen columns of a window's x positions (pixels from its client
// origin): 4 dialog units a column, stretched at the right edges of
// controls whose texts need more. A stretch moves everything from that x
// on, so controls keep their order and alignment, and a span never narrows.
class ColumnMap {
 public:
  [[nodiscard]] int column(int x) const { return floorDiv(x, kCellPixelsX) + shiftAt(x); }
  // The columns of a client area `width` pixels wide, a part cell counted whole.
  [[nodiscard]] int columnsOf(int width) const {
    return std::max(1, floorDiv(width + kCellPixelsX - 1, kCellPixelsX) + shiftAt(width));
  }
  void stretch(int left, int right, int cells) {
    const int have = column(right) - column(left);
    if (cells > have && right > left) m_shifts.push_back({right, cells - have});
  }

 private:
  [[nodiscard]] int shiftAt(int x) const {
    int shift = 0;
    for (const auto& [at, cells] : m_shifts) {
      if (at <= x) shift += cells;
    }
    return shift;
  }
  std::vector<std::pair<int, int>> m_shifts;
};

std::u16string iconLabel(const Window& w) {
  const std::string id = std::to_string(iconResourceId(w.icon));
  return u"#" + std::u16string(id.begin(), id.end());
}

// The fewest columns in which a tall label's text wraps into `rows` lines.
int wrappedNeed(std::u16string_view text, int rows) {
  const int whole = textWidth(text);
  for (int columns = 1; columns < whole; ++columns) {
    if (static_cast<int>(wrapped(text, columns).size()) <= rows) return columns;
  }
  return whole;
}

int treeNeed(const Window& w) {
  int widest = 0;
  for (const auto& [item, n] : w.nodes) {
    // Indent, expand mark and space, bold mark, text, selection brackets.
    widest = std::max(widest, 2 * treeLevel(w, item) + 2 + 1 + textWidth(n.text) + 2);
  }
  return std::min(widest, kContentCells);
}

// The cells the control needs to show its text whole as drawControl draws
// it, `rows` rows high; 0 when it has no text to fit.
int neededCells(const Window& w, int rows) {
  const std::u16string text = shownText(w.text).text;
  const int marked = textWidth(text) + static_cast<int>(kDisabledWidest.size());
  switch (w.kind) {
    case Kind::Static: {
      const DWORD type = w.style & SS_TYPEMASK;
      if (type == SS_ICON) return textWidth(iconLabel(w));
      if (type == SS_ETCHEDHORZ || type == SS_ETCHEDFRAME) return 0;
      if ((w.style & SS_SUNKEN) != 0) return std::min(marked + 2, kContentCells) + kSpareCells;
      if (rows > 1) return wrappedNeed(u"~" + text + u"~", rows) + kSpareCells;
      return marked + kSpareCells;
    }
    case Kind::Button: {
      const DWORD type = w.style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) return marked + 4;
      if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
          type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        return 4 + marked + kSpareCells;
      }
      return marked + 2 + kSpareCells;  // "[text]"
    }
    case Kind::Combo: {
      int widest = 0;
      for (const ComboEntry& e : w.entries) widest = std::max(widest, textWidth(e.text));
      return std::min(widest + static_cast<int>(kDisabledWidest.size()) + 3, kContentCells) +
             kSpareCells;
    }
    case Kind::Edit: return std::min(marked + 2, kContentCells) + kSpareCells;
    case Kind::Tree: return treeNeed(w);
    case Kind::Tab: {
      int line = 0;
      for (const std::u16string& t : w.tabs) line += textWidth(shownText(t).text) + 2;
      return line;
    }
    case Kind::Trackbar:
    case Kind::Dialog:
    case Kind::Sheet: return 0;
  }
  return 0;
}

struct Span {
  int left;
  int right;
  int cells;
};

int rowsOf(int height) { return std::max(1, height / kCellPixelsY); }

// Every control under `window`, shown or not (what is hidden now may be
// shown later, and the layout stays the same), with what its text needs.
void collectSpans(HWND window, POINT origin, std::vector<Span>& out) {
  std::vector<HWND> controls;
  collectControls(window, controls, true);
  for (HWND control : controls) {
    Window* c = find(control);
    if (c == nullptr) continue;
    RECT r{};
    GetWindowRect(control, &r);
    c->cellNeed = std::max(c->cellNeed, neededCells(*c, rowsOf(r.bottom - r.top)));
    out.push_back({r.left - origin.x, r.right - origin.x, c->cellNeed});
  }
}

// The controls of a sheet's pages not created yet, from their templates, so
// that the sheet does not change its layout when a page is first opened.
void collectTemplateSpans(const Window& sheet, std::vector<Span>& out) {
  const POINT at = sheetPageOrigin();
  for (const SheetPage& page : sheet.pages) {
    if (find(page.window) != nullptr || page.dialogTemplate == nullptr) continue;
    for (const DialogItem& item : page.dialogTemplate->items) {
      Window w;
      if (item.className == nullptr || !classKind(item.className, w.kind)) continue;
      w.style = item.style;
      if (item.text != nullptr) w.text = item.text;
      const int left = at.x + item.x * kPixelsPerUnitX;
      const int height = item.cy * kPixelsPerUnitY;
      const bool icon = w.kind == Kind::Static && (item.style & SS_TYPEMASK) == SS_ICON;
      const int need = icon ? textWidth(w.text) : neededCells(w, rowsOf(height));
      out.push_back({left, left + item.cx * kPixelsPerUnitX, need});
    }
  }
}

// The close box: an upper-case X in brackets, so that it does not read as a
// check box's "[x]", at the right end of the caption line.
constexpr std::u16string_view kCloseBox = u"[X]";
constexpr int kCloseBoxCells = 3;

bool hasCloseBox(const Window& w) {
  return (w.style & WS_CAPTION) == WS_CAPTION && (w.style & WS_SYSMENU) != 0;
}

ColumnMap columnMap(HWND window) {
  ColumnMap map;
  Window* w = find(window);
  if (w == nullptr) return map;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::vector<Span> spans;
  collectSpans(window, origin, spans);
  if (w->kind == Kind::Sheet) collectTemplateSpans(*w, spans);
  // The caption line: "= caption " before the close box.
  RECT client{};
  GetClientRect(window, &client);
  spans.push_back({0, client.right,
                   2 + textWidth(w->text) + 1 + (hasCloseBox(*w) ? kCloseBoxCells + 1 : 0)});
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.right < b.right; });
  for (const Span& span : spans) map.stretch(span.left, span.right, span.cells);
  return map;
}

// The cells a control covers on the screen whose client origin is `origin`
// (screen pixels): its corner cell, and at least one cell each way.
Box cellBox(HWND control, POINT origin, const ColumnMap& map) {
  RECT r{};
  GetWindowRect(control, &r);
  const int column = map.column(r.left - origin.x);
  return {column, floorDiv(r.top - origin.y, kCellPixelsY),
          std::max(1, map.column(r.right - origin.x) - column), rowsOf(r.bottom - r.top)};
}

void drawTree(Grid& g, HWND h, const Window& w, const Box& b) {
  const std::vector<std::uintptr_t> shown = visibleTreeItems(w);
  int row = b.row;
  for (auto it = shown.begin() + static_cast<std::ptrdiff_t>(treeTopIndex(w, shown)); it != shown.end() && row < b.row + b.rows; ++it, ++row) {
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
    g.write(row, b.column, line, b.column + b.columns, kNoMnemonic, h);
  }
}

// `dialog`: the window whose screen is drawn, where Alt+letter looks for
// the control.
void drawControl(Grid& g, HWND dialog, HWND h, const Box& b) {
  Window* w = find(h);
  if (w == nullptr) return;
  const bool disabled = !reallyEnabled(h);
  const int end = b.column + b.columns;
  const Shown label = shownText(w->text);
  const std::u16string& text = label.text;
  // Every control an Alt+letter reaches shows its letter, shared with other
  // controls or not: a person presses it again to get to the next one.
  std::size_t mnemonic = kNoMnemonic;
  if (const char16_t letter = mnemonicOf(w->text);
      letter != 0 && !disabled && carriesMnemonic(dialog, h, letter)) {
    mnemonic = label.mnemonic;
  }
  switch (w->kind) {
    case Kind::Static: {
      const DWORD type = w->style & SS_TYPEMASK;
      if (type == SS_ICON) {
        g.write(b.row, b.column, iconLabel(*w), end, kNoMnemonic, h);
      } else if (type == SS_ETCHEDHORZ || type == SS_ETCHEDFRAME) {
        g.write(b.row, b.column, std::u16string(static_cast<std::size_t>(b.columns), u'-'), end);
      } else if ((w->style & SS_SUNKEN) != 0) {
        // A sunken box reads as a box of text, like an edit.
        g.write(b.row, b.column, u"[" + padded(marked(text, disabled), b.columns - 2 - kSpareCells) + u"]",
                end, after(u"[", mnemonic), h);
      } else {
        const std::u16string t = marked(text, disabled);
        if (b.rows > 1) {
          // A tall label wraps: at the last space that fits, else anywhere.
          int row = b.row;
          for (const std::u16string_view line : wrapped(t, b.columns)) {
            if (row >= b.row + b.rows) {
              g.cut(h);
              break;
            }
            const auto start = static_cast<std::size_t>(line.data() - t.data());
            g.write(row++, b.column, line, end, within(start, line.size(), mnemonic), h);
          }
          return;
        }
        int column = b.column;
        const int spare = b.columns - textWidth(t);
        if (type == SS_RIGHT && spare > 0) column += spare;
        if (type == SS_CENTER && spare > 0) column += spare / 2;
        g.write(b.row, column, t, end, mnemonic, h);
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
        if (fill < 0) g.cut(h);
        g.write(b.row, b.column, top, end, after(kCorner, mnemonic), h);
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
        g.write(b.row, b.column, box + t, end, after(box, mnemonic), h);
      } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        const char16_t* dot = w->check == BST_CHECKED ? u"(o) " : u"( ) ";
        g.write(b.row, b.column, dot + t, end, after(dot, mnemonic), h);
      } else {
        // Push buttons: "[ text ]", or "[text]" where that does not fit.
        const bool roomy = textWidth(t) + 4 + kSpareCells <= b.columns;
        const std::u16string_view open = roomy ? u"[ " : u"[";
        const std::u16string_view close = roomy ? u" ]" : u"]";
        g.write(b.row, b.column, std::u16string(open) + t + std::u16string(close), end,
                after(open, mnemonic), h);
      }
      return;
    }
    case Kind::Combo: {
      const std::u16string sel =
          w->selection >= 0 && w->selection < static_cast<int>(w->entries.size())
              ? w->entries[static_cast<std::size_t>(w->selection)].text
              : std::u16string();
      std::u16string inner = marked(sel, disabled);
      const int room = b.columns - 3 - kSpareCells;
      std::u16string cut;
      int width = 0;
      for (char32_t c : codePoints(inner)) {
        const int cw = zvwin::CellWidth(c);
        if (width + cw > room) {
          g.cut(h);
          break;
        }
        width += cw;
        if (c >= 0x10000) {
          cut.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
          cut.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
          cut.push_back(static_cast<char16_t>(c));
        }
      }
      g.write(b.row, b.column, u"[" + padded(cut, room) + u"v]", end, kNoMnemonic, h);
      return;
    }
    case Kind::Edit:
      g.write(b.row, b.column, u"[" + padded(marked(text, disabled), b.columns - 2 - kSpareCells) + u"]",
              end, kNoMnemonic, h);
      return;
    case Kind::Trackbar: {
      const int inner = std::max(b.columns - 2 - kSpareCells, 1);
      std::u16string bar(static_cast<std::size_t>(inner), disabled ? u'~' : u'-');
      const long long span = static_cast<long long>(w->rangeMax) - w->rangeMin;
      const int slot = span > 0 ? static_cast<int>((static_cast<long long>(w->position) - w->rangeMin) *
                                                   (inner - 1) / span)
                                : 0;
      bar[static_cast<std::size_t>(std::clamp(slot, 0, inner - 1))] = u'o';
      g.write(b.row, b.column, u"|" + bar + u"|", end);
      return;
    }
    case Kind::Tree: drawTree(g, h, *w, b); return;
    case Kind::Tab: {
      std::u16string line;
      for (std::size_t i = 0; i < w->tabs.size(); ++i) {
        const std::u16string t = shownText(w->tabs[i]).text;
        line += static_cast<int>(i) == w->tabSelection ? u"[" + t + u"]" : u" " + t + u" ";
      }
      g.write(b.row, b.column, line, end, kNoMnemonic, h);
      return;
    }
    case Kind::Dialog:
    case Kind::Sheet: return;
  }
}

void drawChildren(Grid& g, HWND dialog, HWND parent, POINT origin, const ColumnMap& map) {
  Window* p = find(parent);
  if (p == nullptr) return;
  const std::vector<HWND> children = p->children;
  for (HWND child : children) {
    Window* c = find(child);
    if (c == nullptr || (c->style & WS_VISIBLE) == 0) continue;
    if (c->kind == Kind::Dialog) {
      drawChildren(g, dialog, child, origin, map);
      continue;
    }
    const Box b = cellBox(child, origin, map);
    if (c->kind == Kind::Tree) paintTree(child);
    drawControl(g, dialog, child, b);
    if (state().focus == child) {
      g.write(b.row, std::max(b.column - 1, 0), u">", g.columns(), kNoMnemonic, child);
    }
  }
}

// The client area in cells, a part cell counted whole; the frame and the
// caption line come on top.
struct Cells {
  int columns;
  int rows;
};
Cells clientCells(HWND window, const ColumnMap& map) {
  RECT client{};
  GetClientRect(window, &client);
  return {map.columnsOf(client.right), std::max(1, floorDiv(client.bottom + kCellPixelsY - 1, kCellPixelsY))};
}

// The screen column (the frame's corner is column 0) where the close box of
// a screen `columns` cells wide starts; -1 when the window has none (it has
// no caption with a system menu, as a page has) or the caption line is too
// short to hold it after its "= ".
int closeBoxColumn(const Window& w, int columns) {
  if (!hasCloseBox(w)) return -1;
  if (columns < kCloseBoxCells + 2) return -1;
  return 1 + columns - kCloseBoxCells;
}

// The hit of cell (x, y) of the grid among the shown children of `parent`,
// boxed as drawChildren draws them; later children are drawn over earlier
// ones, so the last that holds the cell wins.
void hitChildren(HWND parent, POINT origin, const ColumnMap& map, int x, int y, ScreenHit& hit) {
  Window* p = find(parent);
  if (p == nullptr) return;
  for (HWND child : p->children) {
    Window* c = find(child);
    if (c == nullptr || (c->style & WS_VISIBLE) == 0) continue;
    if (c->kind == Kind::Dialog) {
      hitChildren(child, origin, map, x, y, hit);
      continue;
    }
    const Box b = cellBox(child, origin, map);
    if (x < b.column || x >= b.column + b.columns || y < b.row || y >= b.row + b.rows) continue;
    hit = {child, -1};
    if (c->kind == Kind::Tree) hit.treeRow = y - b.row;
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

// The screen of `window`, its mnemonic cells, and the controls whose texts
// are not shown whole (cut, or written over by another control).
std::string renderScreen(HWND window, std::vector<ScreenCell>& mnemonics, std::vector<HWND>& faults) {
  mnemonics.clear();
  faults.clear();
  const Window* w = find(window);
  if (w == nullptr) return {};
  const ColumnMap map = columnMap(window);
  const auto [columns, rows] = clientCells(window, map);
  // The caption line (made first: a tree's custom draw below may end the
  // window), then the client area in a frame.
  Grid caption(columns, 1);
  const int close = closeBoxColumn(*w, columns);
  const int limit = close >= 0 ? close - 1 : columns;
  const std::u16string title = u"= " + w->text + u" ";
  caption.write(0, 0, title, limit, kNoMnemonic, window);
  caption.write(0, textWidth(title), std::u16string(static_cast<std::size_t>(columns), u'='), limit);
  if (close >= 0) caption.write(0, close - 1, kCloseBox, columns);
  Grid grid(columns, rows);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  drawChildren(grid, window, window, origin, map);
  grid.mnemonics(1, 1, mnemonics);
  faults = caption.faults();
  for (HWND h : grid.faults()) faults.push_back(h);
  std::string out = "+" + caption.line(0) + "+\n";
  for (int r = 0; r < rows; ++r) out += "|" + grid.line(r) + "|\n";
  out += "+" + std::string(static_cast<std::size_t>(columns), '-') + "+\n";
  return out;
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
  const ColumnMap map = columnMap(window);
  if (row == 0) {
    const int close = closeBoxColumn(*w, clientCells(window, map).columns);
    hit.closeBox = close >= 0 && column >= close && column < close + kCloseBoxCells;
    return hit;
  }
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  hitChildren(window, origin, map, column - 1, row - 1, hit);
  return hit;
}

std::string RenderTextScreen(HWND window) {
  std::vector<ScreenCell> mnemonics;
  return RenderTextScreen(window, mnemonics);
}

std::string RenderTextScreen(HWND window, std::vector<ScreenCell>& mnemonics) {
  std::vector<HWND> faults;
  return renderScreen(window, mnemonics, faults);
}

std::vector<HWND> TextScreenFaults(HWND window) {
  std::vector<ScreenCell> mnemonics;
  std::vector<HWND> faults;
  (void)renderScreen(window, mnemonics, faults);
  return faults;
}

}  // namespace zvwin
