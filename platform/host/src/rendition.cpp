// Renditions and the fixed line-pattern and fill-bitmap tables (the
// standard image routines are in draw_images.cpp).
#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "zenfa.h"

// ---- HT_Rendition -------------------------------------------------------------------

struct HT_Rendition::Block {
  std::atomic<int> refs{1};
  HT_Rendition_Values values;
};

HT_Rendition::HT_Rendition() : m_block(nullptr) {
  // The renderer's defaults: one block every new rendition shares until it
  // writes; its own reference keeps it for the life of the process.
  static Block* const shared = new Block;
  m_block = shared;
  ++m_block->refs;
}

HT_Rendition::HT_Rendition(const HT_Renderer_Data&) : HT_Rendition() {}

HT_Rendition::HT_Rendition(const HT_Rendition& other) noexcept : m_block(other.m_block) {
  ++m_block->refs;
}

HT_Rendition& HT_Rendition::operator=(const HT_Rendition& other) noexcept {
  if (m_block != other.m_block) {
    ++other.m_block->refs;
    if (--m_block->refs == 0) delete m_block;
    m_block = other.m_block;
  }
  return *this;
}

HT_Rendition::~HT_Rendition() {
  if (--m_block->refs == 0) delete m_block;
}

const HT_Rendition_Values& HT_Rendition::values() const noexcept { return m_block->values; }

HT_Rendition_Values& HT_Rendition::modify() {
  if (m_block->refs.load() != 1) {
    Block* own = new Block;
    own->values = m_block->values;
    if (--m_block->refs == 0) delete m_block;
    m_block = own;
  }
  return m_block->values;
}

void HT_Rendition::set_color(HT_RGB32 color, bool fill_only) {
  HT_Rendition_Values& v = modify();
  if (!fill_only) v.line_color = color;
  v.fill_color = color;
}

// ---- fixed tables ---------------------------------------------------------------------

namespace {

// Length (1/100 inch), then dash and gap lengths. Kind 0 is solid; the
// kinds past 16 exist in the library but no plotter language draws them.
const std::vector<std::vector<std::int16_t>>& hostPatterns() {
  static const std::vector<std::vector<std::int16_t>> patterns = {
      {0},                        // 0 solid
      {50, 30, 20},               // 1 dashed
      {50, 0, 20},                // 2 dotted
      {50, 26, 12, 0, 12},        // 3 dash dot
      {50, 25, 75},               // 4 short dash
      {100, 50, 50},              // 5 medium dash
      {50, 75, 25},               // 6 long dash
      {100, 25, 75},              // 7 short dash, long gap
      {100, 40, 12, 12, 12, 12, 12},  // 8 dash dot dot
      {100, 75, 25},              // 9 long dash, short gap
      {100, 60, 40},              // 10 medium dash
      {100, 40, 12, 12, 12, 12, 12},  // 11 centre
      {100, 50, 25, 0, 25},       // 12 phantom
      {100, 70, 10, 10, 10},      // 13 dash short dash
      {100, 10, 10},              // 14 fine dots
      {150, 100, 25, 0, 25},      // 15 long dash dot
      {25, 12, 13},               // 16 fine dashes
      {100, 20, 10, 20, 50},      // 17 double dash
      {200, 120, 80},             // 18 long dash, long gap
      {100, 5, 5, 5, 85},         // 19 double dot
      {300, 150, 50, 50, 50},     // 20 border
  };
  return patterns;
}

// 8 x 8 fill bitmaps of the hatch kinds; every other kind is clear.
struct FillBitmap {
  int kind;
  std::uint8_t rows[8];
};
constexpr FillBitmap kFillBitmaps[] = {
    {64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // solid
    {66, {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},  // cross hatch
    {68, {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},  // horizontal
    {69, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},  // 45 degrees
    {70, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},  // 135 degrees
    {72, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}},  // vertical
};
constexpr std::uint8_t kClearBitmap[8] = {};

}  // namespace

HT_Zenfa_Tables ZENFA;

HT_Zenfa_Tables::HT_Zenfa_Tables() : m_patterns(hostPatterns()) {}

std::span<const std::int16_t> HT_Zenfa_Tables::line_pattern(int kind) const noexcept {
  if (kind < 0 || kind >= line_pattern_count()) return {};
  return m_patterns[static_cast<std::size_t>(kind)];
}

std::span<const std::uint8_t, 8> HT_Zenfa_Tables::fill_bitmap(int kind) const noexcept {
  for (const FillBitmap& b : kFillBitmaps)
    if (b.kind == kind) return std::span<const std::uint8_t, 8>(b.rows);
  return std::span<const std::uint8_t, 8>(kClearBitmap);
}

void HT_Zenfa_Tables::set_line_pattern(int kind, std::vector<std::int16_t> values) {
  if (kind < 0 || kind > 4096) return;
  if (kind >= line_pattern_count()) m_patterns.resize(static_cast<std::size_t>(kind) + 1);
  m_patterns[static_cast<std::size_t>(kind)] = std::move(values);
}

void HT_Zenfa_Tables::reset() { m_patterns = hostPatterns(); }

