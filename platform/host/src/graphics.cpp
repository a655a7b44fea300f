// Strings, palettes, options and renderer data of the graphics library.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <new>

#include "zenfa.h"
#include "zvwin/format.h"

// ---- HT_String ------------------------------------------------------------------

void HT_String::copy(const char16_t* text) {
  // A null pointer empties the string rather than keeping the old text, so copy(nullptr) and
  // copy(u"") give the same result.
  if (text) {
    m_text.assign(text);
  } else {
    m_text.clear();
  }
}

void HT_String::concatenate(const char16_t* text) {
  // A null pointer leaves the text unchanged.
  if (text) m_text.append(text);
}

void HT_String::Format(const char16_t* format, ...) {
  // A null format empties the string; otherwise the formatted result replaces the whole text
  // rather than being appended to it.
  if (!format) {
    m_text.clear();
    return;
  }
  va_list args;
  va_start(args, format);
  m_text = zvwin::FormatWV(format, args);
  va_end(args);
}

// ---- HT_Palette -----------------------------------------------------------------

struct HT_Palette::Block {
  // The number of palettes sharing this block. It starts at 1 for the palette that made it, and
  // the last palette to let go deletes the block.
  std::atomic<int> refs{1};
  HT_Palette_Entry entries[kEntries];
};

HT_Palette::HT_Palette() : m_block(new Block) {}

HT_Palette::HT_Palette(const HT_Palette& other) : HT_Counted(other), m_block(other.m_block) {
  ++m_block->refs;
}

HT_Palette& HT_Palette::operator=(const HT_Palette& other) {
  // Comparing blocks rather than objects makes self-assignment, and assignment between palettes
  // already sharing a block, a no-op.
  if (m_block != other.m_block) {
    // The new block is counted before the old one is dropped.
    ++other.m_block->refs;
    if (--m_block->refs == 0) delete m_block;
    m_block = other.m_block;
  }
  return *this;
}

HT_Palette::~HT_Palette() {
  if (--m_block->refs == 0) delete m_block;
}

const HT_Palette_Entry& HT_Palette::entry(int index) const noexcept {
  static const HT_Palette_Entry kNone{};
  // An out-of-range index returns a shared default-constructed entry instead of failing, so
  // callers may read any index.
  return index >= 0 && index < kEntries ? m_block->entries[index] : kNone;
}

// Copy-on-write. A block held only by this palette is written in place. Otherwise this palette
// takes a private copy of all kEntries entries and drops its share of the old block, which the
// other holders keep.
void HT_Palette::unshare() {
  if (m_block->refs.load() == 1) return;
  Block* own = new Block;
  std::copy(std::begin(m_block->entries), std::end(m_block->entries), own->entries);
  if (--m_block->refs == 0) delete m_block;
  m_block = own;
}

// The route to a writable entry. Unsharing first keeps a write from showing through palettes that
// copied this one. An out-of-range index returns null without unsharing.
HT_Palette_Entry* HT_Palette::entry_helper(int index) {
  if (index < 0 || index >= kEntries) return nullptr;
  unshare();
  return &m_block->entries[index];
}

// Installing another palette shares its block, as assignment does, and returns true.
bool HT_Palette::install(const HT_Palette& other) {
  *this = other;
  return true;
}

namespace {

// Level i of n from 0 to 255 under a gamma; a gamma that is no positive
// number counts as 1.
std::uint8_t rampLevel(int i, int n, float gamma) {
  // t runs from 0 at i = 0 to 1 at i = n - 1. For example, n = 5, i = 2 and gamma 2.2 give t =
  // 0.5, v = 0.5^(1/2.2) ≈ 0.730, and 0.730 × 255 rounds to 186.
  const double t = static_cast<double>(i) / (n - 1);
  const double g = std::isfinite(gamma) && gamma > 0.0f ? gamma : 1.0;
  const double v = g == 1.0 ? t : std::pow(t, 1.0 / g);
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

bool HT_Palette::install(const HT_Gray_Ramp& ramp) {
  // A ramp rejected by validate() leaves the palette untouched. Otherwise levels() gray, opaque
  // entries are written from first_entry() upward, each with count 1 so that closest_match
  // considers them.
  if (!ramp.validate()) return false;
  unshare();
  const int n = ramp.levels();
  for (int i = 0; i < n; ++i) {
    const std::uint8_t v = rampLevel(i, n, ramp.gamma());
    m_block->entries[ramp.first_entry() + i] = {HT_RGB32{v, v, v, 255}, 1};
  }
  return true;
}

bool HT_Palette::install(const HT_Color_Cube& cube) {
  if (!cube.validate()) return false;
  unshare();
  // The blue index varies fastest, so the entry for (r, g, b) is first_entry() + (r × g() + g) ×
  // b() + b. In a 6×6×6 cube, (1, 2, 3) lands at first_entry() + 51.
  int i = cube.first_entry();
  for (int r = 0; r < cube.r(); ++r)
    for (int g = 0; g < cube.g(); ++g)
      for (int b = 0; b < cube.b(); ++b)
        m_block->entries[i++] = {HT_RGB32{rampLevel(b, cube.b(), cube.gamma()),
                                          rampLevel(g, cube.g(), cube.gamma()),
                                          rampLevel(r, cube.r(), cube.gamma()), 255},
                                 1};
  return true;
}

// Uses the squared RGB distance over entries with a positive count, ignoring alpha. A zero
// distance returns at once; otherwise the first entry with the smallest distance wins. With
// exact_only the result is -1 unless some entry matches exactly, and it is also -1 when no entry
// is in use.
int HT_Palette::closest_match(HT_RGB32 color, bool exact_only) const noexcept {
  int best = -1;
  long best_distance = 0;
  for (int i = 0; i < kEntries; ++i) {
    const HT_Palette_Entry& e = m_block->entries[i];
    if (e.count <= 0) continue;
    const long dr = e.color.r - color.r, dg = e.color.g - color.g, db = e.color.b - color.b;
    const long d = dr * dr + dg * dg + db * db;
    if (d == 0) return i;
    if (!exact_only && (best < 0 || d < best_distance)) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

bool HT_Palette::shares_entries_with(const HT_Palette& other) const noexcept {
  // True only while both palettes hold one block, as after a copy, assignment or install(palette)
  // with no write through entry_helper or another install since.
  return m_block == other.m_block;
}

// ---- options --------------------------------------------------------------------

HT_Option::HT_Option(const HT_String& name, int scope, bool value) : m_name(name), m_scope(scope) {
  // Only the first value slot is set, to 1 or 0.
  m_value[0] = value ? 1 : 0;
}

HT_Option_Table::~HT_Option_Table() {
  for (HT_Option* o : m_options) delete o;
}

// The table takes ownership of every option it is handed. A duplicate name keeps the option
// already present and deletes the new one (unless it is that same object), and a failed push_back
// deletes it too. So the pointer passed in may be used afterwards only if it is the one returned.
HT_Option* HT_Option_Table::add(HT_Option* option) {
  if (!option) return nullptr;
  if (HT_Option* present = find(option->name().text())) {
    if (present != option) delete option;
    return present;
  }
  try {
    m_options.push_back(option);
  } catch (const std::bad_alloc&) {
    delete option;
    return nullptr;
  }
  return option;
}

// Linear search in insertion order; the first option with that name wins. A null name finds
// nothing.
HT_Option* HT_Option_Table::find(const char16_t* name) const noexcept {
  if (!name) return nullptr;
  for (HT_Option* o : m_options)
    if (o->name().str() == name) return o;
  return nullptr;
}

// ---- renderer ---------------------------------------------------------------------

HT_Renderer_Options::HT_Renderer_Options() = default;
HT_Renderer_Options::HT_Renderer_Options(const HT_Renderer_Options& other) = default;
HT_Renderer_Options& HT_Renderer_Options::operator=(const HT_Renderer_Options& other) = default;
HT_Renderer_Options::~HT_Renderer_Options() = default;

HT_Renderer_Data::HT_Renderer_Data() = default;
HT_Renderer_Data::~HT_Renderer_Data() = default;

void* HT_Renderer_Data::host_query(int) { return nullptr; }
HT_Renderer_Options& HT_Renderer_Data::renderer_options() { return m_renderer_options; }
const HT_Renderer_Options& HT_Renderer_Data::renderer_options_const() const {
  return m_renderer_options;
}
void HT_Renderer_Data::optimize_current_options() {}
void HT_Renderer_Data::optimize_current_renderer_options() {}
HT_Option_Table* HT_Renderer_Data::option_table() { return nullptr; }
int HT_Renderer_Data::establish() { return 0; }
// The renderer options are copied into the current set before establish() runs, so establish sees
// the latest renderer options.
int HT_Renderer_Data::establish_all() {
  update_current_options();
  return establish();
}
int HT_Renderer_Data::begin_picture(const HT_Document_Info&) { return 0; }
int HT_Renderer_Data::begin_picture_all(const HT_Document_Info& info) { return begin_picture(info); }
int HT_Renderer_Data::end_picture() { return 0; }
int HT_Renderer_Data::end_picture_all() { return end_picture(); }
void HT_Renderer_Data::update(void*) {}
void HT_Renderer_Data::update_all(void* what) { update(what); }

void HT_Renderer_Data::set_standard_actions(bool standard) {
  // Our host has no drawing fallbacks of its own yet: both settings start
  // from an empty table.
  (void)standard;
  for (HT_Action_Entry& e : m_actions) e = HT_Action_Entry{};
}

void HT_Renderer_Data::update_current_options() { m_current = renderer_options_const(); }

bool HT_Renderer_Data::set_action(int number, HT_Renderer_Data* device,
                                  HT_Action_Function function, void* data) {
  if (number < 0 || number >= kActionCount) return false;
  // The entry is enabled only when a function is given, so passing null disables the action while
  // still storing device and data.
  m_actions[number] = HT_Action_Entry{device, function, data, function != nullptr};
  return true;
}

const HT_Action_Entry* HT_Renderer_Data::action(int number) const noexcept {
  // Null for a number outside 0..kActionCount-1.
  return number >= 0 && number < kActionCount ? &m_actions[number] : nullptr;
}
