// Pen selection: how a rendition becomes the HP-GL/2 pen that draws it. In
// colour system 1 the palette holds 256 pens, of which pens 1 to 7 are
// redefined on demand for colours the palette lacks; colour system 0 uses
// the rendition's own pen index; colour system 2 one pen. A pen colour sent
// to the printer first passes the job's colour objects.
#include <cstring>

#include "zv/hpgl2.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_pens.h"

namespace {

// A colour as the command-state cache keeps it.
int packed(HT_RGB32 c) noexcept { return (c.r << 16) | (c.g << 8) | c.b; }

bool sameColour(HT_RGB32 a, HT_RGB32 b) noexcept {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

}  // namespace

namespace zv {

HT_RGB32 devicePenColour(const HPGL2_Driver& d, HT_RGB32 c) noexcept {
  if (d.m_raster_device && d.m_gamma > 1.0f) {
    c.r = d.m_gamma_lut[c.r];
    c.g = d.m_gamma_lut[c.g];
    c.b = d.m_gamma_lut[c.b];
  }
  return c;
}

void transformDevicePen(const HPGL2_Driver& d, std::uint8_t rgb[3]) {
  // Once the job sends nothing more, its colours need no work.
  if (d.m_output_failed || d.m_output_suppressed) return;
  transformPenColour(d.m_color_output != 0, rgb);
}

int exactPaletteEntry(const HT_Palette& palette, HT_RGB32 c) noexcept {
  // The host may answer -1 for an exact match it does not find: a miss.
  const int i = palette.closest_match(c, true);
  return i >= 0 && i < HT_Palette::kEntries && sameColour(palette.entry(i).color, c) ? i : -1;
}

namespace {

// The host's exact match scans the whole palette on every primitive. Its
// answer depends only on the palette's entries and the colour, so it is kept
// per colour beside a copy of the entries it was found in; any difference in
// the entries (another job's palette, a redefined pen written by anyone, a
// palette replaced) empties it. The one change this file makes itself, a pen
// redefined to a colour the palette lacked, is written into the copy: it
// makes only that colour's answer and answers naming that pen out of date,
// and every answer is checked against its entry before use.
class ExactEntryCache {
 public:
  ExactEntryCache() { clear(); }

  // exactPaletteEntry's answer; `anyUsed` tells whether some entry is used.
  int find(const HT_Palette& palette, HT_RGB32 c, bool& anyUsed) noexcept {
    const HT_Palette_Entry* live = &palette.entry(0);
    if (std::memcmp(live, m_seen, sizeof m_seen) != 0) {
      std::memcpy(m_seen, live, sizeof m_seen);
      clear();
    }
    Slot& s = m_slots[slotOf(c)];
    const std::uint32_t key = keyOf(c);
    if (s.key == key) {
      if (s.entry < 0) return usedOr(-1, anyUsed);
      const HT_Palette_Entry& e = m_seen[s.entry];
      if (e.count > 0 && sameColour(e.color, c)) return usedOr(s.entry, anyUsed);
    }
    s.key = key;
    s.entry = static_cast<std::int16_t>(exactPaletteEntry(palette, c));
    return usedOr(s.entry, anyUsed);
  }

  // The caller has just given entry `index`, after a miss of `c` found by
  // find over this palette, the colour `c`.
  void redefined(const HT_Palette& palette, int index, HT_RGB32 c) noexcept {
    m_seen[index] = palette.entry(index);
    Slot& s = m_slots[slotOf(c)];
    s.key = keyOf(c);
    s.entry = static_cast<std::int16_t>(index);
  }

 private:
  struct Slot {
    std::uint32_t key;  // colour | 1 << 24; 0 = empty
    std::int16_t entry;
  };
  static constexpr int kSlots = 1024;

  static std::uint32_t keyOf(HT_RGB32 c) noexcept {
    return static_cast<std::uint32_t>(packed(c)) | (1u << 24);
  }
  static std::size_t slotOf(HT_RGB32 c) noexcept {
    return ((static_cast<std::uint32_t>(packed(c)) * 2654435761u) >> 22) & (kSlots - 1);
  }
  int usedOr(int entry, bool& anyUsed) const noexcept {
    anyUsed = entry >= 0;
    for (int i = 0; !anyUsed && i < HT_Palette::kEntries; ++i) anyUsed = m_seen[i].count > 0;
    return entry;
  }
  void clear() noexcept {
    for (Slot& s : m_slots) s = Slot{0, -1};
  }

  HT_Palette_Entry m_seen[HT_Palette::kEntries] = {};
  Slot m_slots[kSlots];
};

ExactEntryCache& exactEntryCache() {
  thread_local ExactEntryCache cache;
  return cache;
}

}  // namespace

int cachedPaletteEntry(const HT_Palette& palette, HT_RGB32 c) noexcept {
  bool anyUsed = false;
  return exactEntryCache().find(palette, c, anyUsed);
}

int paletteColourToPen(HPGL2_Driver& d, HT_RGB32 c, int fallback) {
  HT_Palette& palette = *d.m_palette;
  ExactEntryCache& cache = exactEntryCache();
  bool anyUsed = false;
  const int i = cache.find(palette, c, anyUsed);
  if (!anyUsed) return fallback;
  // Before the palette is ready the nearest entry answers; an exact one is
  // the host's first exact entry, the one found above.
  if (!d.m_palette_ready) return i >= 0 ? i : palette.closest_match(c, false);

  if (i >= 0) {
    if (i >= 1 && i <= 7) (void)d.m_free_pens.move_to_back(static_cast<short>(i));
    return i;
  }

  // The least recently used redefinable pen takes the colour.
  const short p = d.m_free_pens.front(1);
  (void)d.m_free_pens.move_to_back(p);
  release_palette_entry(palette, p);
  set_palette_entry(palette, p, c);
  cache.redefined(palette, p, c);
  std::uint8_t rgb[3] = {c.r, c.g, c.b};
  if (d.m_color_output == 0) applyGreyRule(rgb);
  d.end_encoded_polyline();
  transformDevicePen(d, rgb);
  d.emit_pen_color(p, rgb[0], rgb[1], rgb[2]);
  return p;
}


}  // namespace zv

void HPGL2_Driver::select_pen_for_rendition(const HT_Rendition& rendition) {
  // Fill_Mode 1 on a monochrome device draws everything with the pen last
  // set to black.
  auto penToSelect = [this](int pen) {
    return m_fill_mode == 1 && m_color_output == 0 && m_color_kind_unknown == 0 ? m_black_pen
                                                                               : pen;
  };
  // A pen is sent only when it differs from the one in force; `sent` may be
  // the black pen that stands in for it.
  auto selectIfChanged = [this](int pen, int sent) {
    if (pen == m_cmd_state.pen) return;
    end_encoded_polyline();
    emit_select_pen(sent);
    m_cmd_state.pen = pen;
  };
  const int system = m_virtual_pens ? 0 : current_options().color_system();
  if (system == HT_COLOR_SYSTEM_RGB) {
    int pen = map_line_color_to_pen(rendition);
    if (pen == 0) pen = 1;
    selectIfChanged(pen, penToSelect(pen));
  } else if (system == HT_COLOR_SYSTEM_BITONAL) {
    // One pen for everything: selected once after each cache reset.
    if (m_cmd_state.pen < 1) {
      end_encoded_polyline();
      emit_select_pen(penToSelect(map_line_color_to_pen(rendition)));
      m_cmd_state.pen = 1;
    }
  } else {
    // Virtual pens and the fixed palette take the rendition's own pen.
    const int pen = rendition.line_pen();
    selectIfChanged(pen, pen);
  }
}

int HPGL2_Driver::map_line_color_to_pen(const HT_Rendition& rendition) {
  const int system = current_options().color_system();
  if (system == HT_COLOR_SYSTEM_RGB) {
    const HT_RGB32 c = zv::devicePenColour(*this, rendition.line_color());
    if (m_palette) return zv::paletteColourToPen(*this, c, 1);
    if (packed(c) != m_cmd_state.line_color) {
      end_encoded_polyline();
      emit_pen_color(1, c.r, c.g, c.b);
      m_cmd_state.line_color = packed(c);
    }
    return 1;
  }
  if (system == HT_COLOR_SYSTEM_BITONAL) {
    if (m_raster_device) return 1;
    return zv::currentPhysicalPen(*this);
  }
  return rendition.line_pen();
}

int HPGL2_Driver::map_fill_color_to_pen(const HT_Rendition& rendition) {
  const int system = current_options().color_system();
  if (system == HT_COLOR_SYSTEM_RGB) {
    const HT_RGB32 c = zv::devicePenColour(*this, rendition.fill_color());
    if (m_palette) return zv::paletteColourToPen(*this, c, 0);
    if (packed(c) != m_cmd_state.fill_color) {
      emit_pen_color(2, c.r, c.g, c.b);
      m_cmd_state.fill_color = packed(c);
    }
    return 2;
  }
  if (system == HT_COLOR_SYSTEM_BITONAL) return 0;
  return rendition.fill_pen();
}

namespace zv {

int currentPhysicalPen(const HPGL2_Driver& d) {
  const HT_Plotter_Configuration* config =
      d.plotter_definition() ? d.plotter_definition()->get_plotter_configuration() : nullptr;
  const HT_Pen_Configuration* pens = config ? config->get_phys_pen_configuration() : nullptr;
  const HT_Physical_Pen* current = pens ? pens->current_pen() : nullptr;
  const long number = current ? penNumberOfName(current->name.text()) : 0;
  return number < 1 ? 1 : static_cast<int>(number);
}

}  // namespace zv

void HPGL2_Driver::download_pen_palette() {
  if (m_virtual_pens) return;
  const int system = current_options().color_system();
  if (system == HT_COLOR_SYSTEM_BITONAL || (system == HT_COLOR_SYSTEM_RGB && !m_palette)) return;

  emit_pen_count_and_range(HT_Palette::kEntries);
  const bool mono = m_color_output == 0;
  // The colour as the printer is to get it: grey on a monochrome device, the
  // near-black 1,1,1 as black, then the job's colour processing.
  auto send = [&](int pen, HT_RGB32 c) {
    std::uint8_t rgb[3] = {c.r, c.g, c.b};
    if (mono) zv::applyGreyRule(rgb);
    if (rgb[0] == 1 && rgb[1] == 1 && rgb[2] == 1) rgb[0] = rgb[1] = rgb[2] = 0;
    zv::transformDevicePen(*this, rgb);
    emit_pen_color(pen, rgb[0], rgb[1], rgb[2]);
  };

  if (system == HT_COLOR_SYSTEM_RGB) {
    for (int i = 1; i < HT_Palette::kEntries; ++i) {
      const HT_Palette_Entry& e = m_palette->entry(i);
      send(i, e.count != 0 ? e.color : HT_RGB32{});
    }
    return;
  }
  const HT_Palette* palette = renderer_options().palette();
  for (int i = 1; i < HT_Palette::kEntries; ++i) {
    const HT_Palette_Entry* e = palette ? &palette->entry(i) : nullptr;
    if (!e || e->count == 0) {
      emit_pen_color(i, 0, 0, 0);
      continue;
    }
    HT_RGB32 c = e->color;
    // The printer takes pure white as "no ink"; a white pen still draws.
    if (c.r == 255 && c.g == 255 && c.b == 255) c = HT_RGB32{254, 254, 254, c.a};
    send(i, c);
  }
}
