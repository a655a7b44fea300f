// RTL raster output: the row buffers, the start and end of a raster block
// with its palette and render algorithm, the rows with their compression
// and the colour processing of RGB rows, and the small row tools.
//
// A raster block sits inside the HP-GL/2 job: a pen-up move to its corner,
// the switch to RTL, the block's set-up, one transfer per row, the end of
// raster graphics and the switch back, then the pen palette and merge mode
// again. Every byte goes to the spool through write_spool.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "zv/hpgl2.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_job.h"
#include "zv/hpgl2_output.h"
#include "zv/rtl_colour.h"
#include "zv/rtl_fragments.h"
#include "zv/rtl_rows.h"
#include "zvwin/format.h"

using zv::hpgl2::Frag;
using zv::rtl::RtlFrag;

namespace {

const char16_t* hp(Frag f) { return zv::hpgl2::fragmentText(f).data(); }
const char16_t* rtl(RtlFrag f) { return zv::rtl::fragmentText(f).data(); }

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The scratch rows of the colour processing; one job at a time per process.
zv::rtl::RowScratch gScratch;

// The input of the last RGB32 row and what processed it. While the seed row
// still holds that row's output, an equal input row needs no processing:
// its output is already in the work row. Line drawings repeat most rows.
struct Rgb32Memo {
  const HPGL2_Driver* owner = nullptr;
  std::vector<std::uint8_t> input;
  zv::rtl::RowColour colour;
  std::size_t count = 0;

  void forget() noexcept { owner = nullptr; }
};
Rgb32Memo gMemo;

bool sameColour(const zv::rtl::RowColour& a, const zv::rtl::RowColour& b) {
  return a.stages.csc1 == b.stages.csc1 && a.stages.preproc == b.stages.preproc &&
         a.stages.preproc3 == b.stages.preproc3 && a.gammaLut == b.gammaLut &&
         a.gammaOn == b.gammaOn && a.colourOutput == b.colourOutput && a.process == b.process &&
         a.keyWhite == b.keyWhite;
}

// The "Debug" boxes of a row whose colour stages failed; the row still goes.
void reportFailures(const zv::rtl::StageFailures& f) {
  if (f.converter) zv::showDebugBox(u"hbc2_xform_csc1 error");
  if (f.preprocessor) zv::showDebugBox(u"hbc_xform_preproc3 error");
}

// The six bytes of a short configure-image-data: colour space RGB, pixel
// encoding, bits per index and bits per primary.
using Cid = std::array<std::uint8_t, 6>;
constexpr Cid kCidTwoColour = {0, 0, 1, 8, 8, 8};
constexpr Cid kCidIndexed = {0, 1, 8, 8, 8, 8};
constexpr Cid kCidDirect = {0, 3, 3, 8, 8, 8};

}  // namespace

// ---- row buffers ------------------------------------------------------------------------

int HPGL2_Driver::allocate_row_buffers(int bytes_per_row) {
  free_row_buffers();
  // A row of no bytes has no block; a size whose slack does not fit an int
  // is no row size either.
  if (bytes_per_row <= 0 || bytes_per_row > INT32_MAX - static_cast<int>(zv::rtl::kCompressedSlack))
    return 1;
  const std::size_t n = static_cast<std::size_t>(bytes_per_row);
  const std::size_t sizes[3] = {n, n + zv::rtl::kCompressedSlack, n + zv::rtl::kCompressedSlack};
  for (int i = 0; i < 3; ++i) {
    // Zeroed: the seed row starts as a row of zeros, as the printer's does.
    m_row_buffers[i].reset(new (std::nothrow) std::uint8_t[sizes[i]]());
    if (!m_row_buffers[i]) {
      free_row_buffers();
      return 1;
    }
  }
  m_row_bytes = bytes_per_row;
  return 0;
}

void HPGL2_Driver::free_row_buffers() {
  for (auto& buffer : m_row_buffers) buffer.reset();
  m_row_bytes = 0;
  if (gMemo.owner == this) gMemo.forget();
}

// ---- the HP-GL/2 side of an image -------------------------------------------------------

void HPGL2_Driver::begin_raster_image(int x, int y, std::uint8_t transparent) {
  move_pen(x, y, 1);
  end_encoded_polyline();
  zv::spoolCommandF(*this, u"%s0", hp(Frag::MC));
  m_cmd_state.merge_control = 0;
  if (m_hpgl2_cmds & zv::kHpglMergeControl) {
    if (transparent == 1 && m_cmd_state.transparency == 0) {
      zv::spoolCommandF(*this, u"%s1", hp(Frag::TR));
      m_cmd_state.transparency = 1;
    } else if (transparent != 1 && m_cmd_state.transparency == 1) {
      zv::spoolCommandF(*this, u"%s0", hp(Frag::TR));
      m_cmd_state.transparency = 0;
    }
  }
}

void HPGL2_Driver::end_raster_image() {
  if (m_raster_block_open)
    zv::spoolCommandF(*this, u"%s%s", hp(Frag::Esc), rtl(RtlFrag::EndRaster));
  end_raster_graphics();
  leave_raster_mode();
  m_last_x = 0;
  m_last_y = 0;
}

// ---- start and end of a raster block -------------------------------------------------------

void HPGL2_Driver::begin_raster_graphics(int width, int height, int dest_width, int dest_height,
                                         int encoding, const int color[3],
                                         std::uint8_t source_transparent,
                                         std::uint8_t negative_motion, const HT_Palette* palette,
                                         std::uint8_t scaled) {
  // A block of no pixels has no rows to carry; the printer is not asked to
  // start one, and its end writes nothing either.
  m_raster_block_open = 0;
  m_raster_bits = 0;
  if (width <= 0 || height <= 0) return;
  const char16_t* esc = hp(Frag::Esc);
  zv::spoolCommandF(*this, u"%s%s", esc, hp(m_rtl_cmds & zv::kRtlEnter3A ? Frag::Rtl3A : Frag::Rtl1A));
  if (m_rtl_cmds & zv::kRtlPalettePushPop) zv::spoolCommandF(*this, u"%s%s", esc, rtl(RtlFrag::PushPalette));
  if (m_rtl_cmds & zv::kRtlSourceTransparency)
    zv::spoolCommandF(*this, u"%s%s%s", esc, hp(Frag::StarV),
                      rtl(source_transparent == 1 ? RtlFrag::N0 : RtlFrag::N1));
  m_raster_key_white = (m_rtl_cmds & zv::kRtlSourceTransparency) && source_transparent == 1 ? 1 : 0;
  if (!m_old_hpgl2)
    zv::spoolCommandF(*this, u"%s%s", esc,
                      rtl(negative_motion == 1 ? RtlFrag::NegativeMotionOn : RtlFrag::NegativeMotionOff));
  zv::spoolCommandF(*this, u"%s%s%d%s", esc, rtl(RtlFrag::StarT), m_x_res, rtl(RtlFrag::R));
  zv::spoolCommandF(*this, u"%s%s%d%s%d%s", esc, rtl(RtlFrag::StarR), width, rtl(RtlFrag::LowerS),
                    height, rtl(RtlFrag::T));
  if (m_rtl_cmds & zv::kRtlScaling)
    zv::spoolCommandF(*this, u"%s%s%d%s%d%s", esc, rtl(RtlFrag::StarT), dest_width,
                      rtl(RtlFrag::LowerH), dest_height, rtl(RtlFrag::V));

  if (m_old_hpgl2 && encoding != zv::kEncodingTwoColour) {
    // The block keeps the default format, one bit a pixel of black ink:
    // its rows are reduced to that, an entry of the palette printing ink
    // when its colour is dark.
    m_raster_bits = 1;
    for (int i = 0; i < HT_Palette::kEntries; ++i) {
      const HT_Palette_Entry* e = palette ? &palette->entry(i) : nullptr;
      m_raster_ink[i] = e && e->count != 0 &&
                                zv::greyOf(e->color.r, e->color.g, e->color.b) <
                                    zv::rtl::kDefaultFormatInkBelow
                            ? 1
                            : 0;
    }
  }
  if (!m_old_hpgl2 && (m_rtl_cmds & zv::kRtlImageData)) {
    const int system = current_options().color_system();
    const int r = color ? color[0] : 0, g = color ? color[1] : 0, b = color ? color[2] : 0;
    auto configure = [&](const Cid& cid) {
      zv::spoolCommandF(*this, u"%s%s", esc, hp(Frag::ConfigureImageData));
      (void)write_spool(cid.data(), static_cast<int>(cid.size()));
    };
    auto assignIndex1 = [&](int red, int green, int blue) {
      zv::spoolCommandF(*this, u"%s%s%d%s%d%s%d%s%s%s", esc, hp(Frag::StarV), red,
                        rtl(RtlFrag::LowerA), green, rtl(RtlFrag::LowerB), blue,
                        rtl(RtlFrag::LowerC), hp(Frag::One), rtl(RtlFrag::I));
    };
    if (system == HT_COLOR_SYSTEM_BITONAL) {
      configure(kCidTwoColour);
    } else if (system == HT_COLOR_SYSTEM_RGB) {
      if (encoding == zv::kEncodingTwoColour) {
        configure(kCidTwoColour);
        assignIndex1(m_gamma_lut[clampByte(r)], m_gamma_lut[clampByte(g)], m_gamma_lut[clampByte(b)]);
      } else if (encoding == zv::kEncodingIndexed || encoding == zv::kEncodingIndexedToo) {
        configure(kCidIndexed);
        if (palette) download_raster_palette(*palette);
      } else {
        configure(kCidDirect);
      }
    } else if (encoding == zv::kEncodingTwoColour) {
      configure(kCidTwoColour);
      const HT_Palette* own = renderer_options().palette();
      const HT_RGB32 wanted{clampByte(b), clampByte(g), clampByte(r), 255};
      const int index = own ? own->closest_match(wanted, false) : -1;
      if (index >= 0 && index < HT_Palette::kEntries) {
        const HT_RGB32 c = own->entry(index).color;
        assignIndex1(c.r, c.g, c.b);
      }
    } else if (encoding == zv::kEncodingRgb || encoding == zv::kEncodingRgbRows) {
      // Indexed images sent as RGB rows (and direct colour): the block
      // must declare the three bytes a pixel its rows carry.
      configure(kCidDirect);
    } else {
      configure(kCidIndexed);
      if (palette) download_raster_palette(*palette);
    }
  }

  setup_raster_color();
  zv::spoolCommandF(*this, u"%s%s%s", esc, rtl(RtlFrag::StarR),
                    rtl((m_rtl_cmds & zv::kRtlScaling) || scaled == 1 ? RtlFrag::StartScaled
                                                                 : RtlFrag::StartAtCursor));
  m_raster_block_open = 1;
}

void HPGL2_Driver::download_raster_palette(const HT_Palette& palette) {
  for (int i = 0; i < HT_Palette::kEntries; ++i) {
    const HT_Palette_Entry& e = palette.entry(i);
    if (e.count == 0) continue;
    zv::spoolCommandF(*this, u"%s%s%d%s%d%s%d%s%d%s", hp(Frag::Esc), hp(Frag::StarV), e.color.r,
                      rtl(RtlFrag::LowerA), e.color.g, rtl(RtlFrag::LowerB), e.color.b,
                      rtl(RtlFrag::LowerC), i, rtl(RtlFrag::I));
  }
}

void HPGL2_Driver::setup_raster_color() {
  if (!(m_rtl_cmds & zv::kRtlRenderAlgorithm) || m_raster_color_ready) return;
  int algorithm = 0;
  if (const HT_ResColorMem* entry = zv::configuredColourEntry(m_plotter_def)) {
    if (!entry->kind_fixed) {
      switch (entry->kind) {
        case 2: algorithm = 11; break;
        case 3: algorithm = 7; break;
        case 8: algorithm = 13; break;
        default: break;
      }
    }
  } else if (m_color_output == 0) {
    algorithm = 13;
  }
  if (algorithm != 0)
    zv::spoolCommandF(*this, u"%s%s%d%s", hp(Frag::Esc), rtl(RtlFrag::StarT), algorithm,
                      rtl(RtlFrag::J));
  m_raster_color_ready = 1;
}

void HPGL2_Driver::end_raster_graphics() {
  m_raster_key_white = 0;
  m_raster_bits = 0;
  if (!m_raster_block_open) return;
  m_raster_block_open = 0;
  if (m_rtl_cmds & zv::kRtlPalettePushPop)
    zv::spoolCommandF(*this, u"%s%s", hp(Frag::Esc), rtl(RtlFrag::PopPalette));
  zv::spoolCommandF(*this, u"%s%s", hp(Frag::Esc), hp(Frag::EnterHpgl2));
}

void HPGL2_Driver::leave_raster_mode() {
  if (!(m_rtl_cmds & zv::kRtlPalettePushPop) && !m_virtual_pens) download_pen_palette();
  emit_merge_control();
}

void HPGL2_Driver::build_gamma_table() {
  zv::rtl::buildGammaTable(static_cast<double>(m_gamma), m_gamma_lut);
}

// ---- rows -------------------------------------------------------------------------------

void HPGL2_Driver::send_raster_row(std::span<const std::uint8_t> bytes, int method) {
  // Outside a block the bytes would land in HP-GL/2.
  if (!m_raster_block_open) return;
  const char16_t* esc = hp(Frag::Esc);
  const int n = bytes.size() > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX
                                                                   : static_cast<int>(bytes.size());
  zv::spoolCommandF(*this, u"%s%s%s%s%s%d%s", esc, rtl(RtlFrag::StarB),
                    rtl(zv::rtl::methodFragment(method)), esc, rtl(RtlFrag::StarB), n,
                    rtl(RtlFrag::RowData));
  if (n > 0) (void)write_spool(bytes.data(), n);
}

void HPGL2_Driver::compress_and_send_row(std::span<const std::uint8_t> row) {
  if (gMemo.owner == this) gMemo.forget();
  if (row.data() == nullptr || row.empty()) return;
  std::uint8_t* seed = m_row_buffers[2].get();
  std::uint8_t* compressed = m_row_buffers[1].get();
  const std::size_t room = m_row_bytes > 0 ? static_cast<std::size_t>(m_row_bytes) : 0;
  if (!seed || !compressed || row.size() > room) {
    // No buffers, or a row longer than they were made for: it goes out as
    // it is, and the seed (as far as it reaches) takes it, as the printer's
    // seed takes the row cut to its width.
    send_raster_row(row, zv::rtl::kCodeUnencoded);
    if (seed) std::memcpy(seed, row.data(), room);
    return;
  }
  const std::size_t n = row.size();
  const zv::rtl::RowEncoding e = zv::rtl::chooseRowEncoding(
      row, std::span<const std::uint8_t>(seed, room + zv::rtl::kCompressedSlack),
      std::span<std::uint8_t>(compressed, room + zv::rtl::kCompressedSlack));
  if (e.code == zv::rtl::kCodeUnencoded)
    send_raster_row(row, e.code);
  else
    send_raster_row(std::span<const std::uint8_t>(compressed, static_cast<std::size_t>(e.length)),
                    e.code);
  if (e.repeatsSeed()) return;
  std::memcpy(seed, row.data(), n);
  // The printer fills a short row with zeros, and its seed with it; a
  // delta row leaves the rest of the seed as it was.
  if (e.code != zv::rtl::kCodeDelta && n < room) std::memset(seed + n, 0, room - n);
}

void HPGL2_Driver::send_index8_row(std::span<const std::uint8_t> bytes) {
  if (m_raster_bits) {
    std::uint8_t* work = m_row_buffers[0].get();
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(m_row_bytes));
    if (!work || !bytes.data() || n == 0) return;
    zv::rtl::reduceIndexRowToBits(bytes.data(), n, m_raster_ink, work);
    compress_and_send_row(std::span<const std::uint8_t>(work, (n + 7) / 8));
    return;
  }
  compress_and_send_row(bytes);
}

void HPGL2_Driver::send_bitonal_row(std::span<const std::uint8_t> bytes) {
  compress_and_send_row(bytes);
}

namespace {

zv::rtl::RowColour rowColourOf(const HPGL2_Driver& d) {
  zv::rtl::RowColour c;
  c.stages = {zv::g_csc1_context, zv::g_preproc_context, zv::g_preproc3_context};
  c.gammaLut = d.m_gamma_lut;
  c.gammaOn = d.m_gamma > 1.0f;
  c.colourOutput = d.m_color_output != 0;
  c.process = !d.m_output_failed && !d.m_output_suppressed;
  c.keyWhite = d.m_raster_key_white == 1;
  return c;
}

}  // namespace

void HPGL2_Driver::transform_rgb32_row(std::span<const std::uint8_t> pixels, int count) {
  std::uint8_t* work = m_row_buffers[0].get();
  if (!work || pixels.data() == nullptr || count <= 0) return;
  // As many pixels as the caller's row holds and the work row takes.
  std::size_t n = std::min(static_cast<std::size_t>(count), pixels.size() / 4);
  n = std::min(n, static_cast<std::size_t>(m_row_bytes) / 3);
  if (n == 0) return;
  if (m_raster_bits) {
    zv::rtl::reduceColourRowToBits(pixels.data(), n, 4, true, work);
    compress_and_send_row(std::span<const std::uint8_t>(work, (n + 7) / 8));
    return;
  }
  const zv::rtl::RowColour colour = rowColourOf(*this);
  const std::span<const std::uint8_t> input = pixels.first(4 * n);
  if (gMemo.owner == this && gMemo.count == n && sameColour(gMemo.colour, colour) &&
      std::equal(input.begin(), input.end(), gMemo.input.begin())) {
    // The work row and the seed both hold this row's output already: the
    // row is the seed again, an empty delta row, as compress_and_send_row
    // would find.
    send_raster_row({}, zv::rtl::kCodeDelta);
    return;
  }
  reportFailures(zv::rtl::transformRgb32(colour, input.data(), n, work, gScratch));
  compress_and_send_row(std::span<const std::uint8_t>(work, 3 * n));
  gMemo.owner = this;
  gMemo.count = n;
  gMemo.colour = colour;
  gMemo.input.assign(input.begin(), input.end());
}

void HPGL2_Driver::transform_rgb24_row(std::span<const std::uint8_t> bytes, int count) {
  std::uint8_t* work = m_row_buffers[0].get();
  if (!work || bytes.data() == nullptr || count <= 0) return;
  std::size_t n = std::min(static_cast<std::size_t>(count), bytes.size());
  n = std::min(n, static_cast<std::size_t>(m_row_bytes));
  if (m_raster_bits) {
    zv::rtl::reduceColourRowToBits(bytes.data(), n / 3, 3, false, work);
    compress_and_send_row(std::span<const std::uint8_t>(work, (n / 3 + 7) / 8));
    return;
  }
  reportFailures(zv::rtl::transformRgb24(rowColourOf(*this), bytes.data(), n, work, gScratch));
  compress_and_send_row(std::span<const std::uint8_t>(work, n));
}

// ---- the small operations ---------------------------------------------------------------

int HPGL2_Driver::image_pen_for_color() { return -1; }
bool HPGL2_Driver::supports_raster() { return true; }

int HPGL2_Driver::set_band_entry(int a, int b, int c, int index) {
  if (index >= 0 && index < 256) {
    m_band_table[index][0] = a;
    m_band_table[index][1] = b;
    m_band_table[index][2] = c;
  }
  return c;
}

int HPGL2_Driver::count_used_pens() {
  const HT_Palette* palette = m_palette ? m_palette.get() : renderer_options().palette();
  if (!palette) return 0;
  int used = 0;
  for (int i = 0; i < HT_Palette::kEntries; ++i) used += palette->entry(i).count != 0 ? 1 : 0;
  return used;
}

void HPGL2_Driver::build_dither_masks(std::span<const int, 256> matrix,
                                      std::span<std::uint16_t, 16 * 256> masks) {
  zv::rtl::buildDitherMasks(matrix, masks);
}

void HPGL2_Driver::rgb_row_to_gray(std::span<const std::uint8_t> r,
                                   std::span<const std::uint8_t> g,
                                   std::span<const std::uint8_t> b, std::span<std::uint8_t> gray) {
  zv::rtl::rgbPlanesToGray(r, g, b, gray);
}

int HPGL2_Driver::next_run_length(std::span<const int> runs, int& position) {
  return zv::rtl::nextRunLength(runs, position);
}

void HPGL2_Driver::dither_row_to_planes(std::span<const std::uint8_t> row, int row_index,
                                        bool color, std::span<const std::uint8_t, 256> curve,
                                        std::span<const std::uint16_t, 16 * 256> masks,
                                        std::span<std::uint8_t> planes[3]) {
  zv::rtl::ditherRowToPlanes(row, row_index, color, curve, masks, planes);
}

int HPGL2_Driver::pack_bits_row(std::span<const std::uint8_t> row, std::span<std::uint8_t> out) {
  return zv::rtl::packBitsRow(row, out);
}

int HPGL2_Driver::encode_run_length(std::span<const std::uint8_t> row) {
  std::uint8_t* out = m_row_buffers[1].get();
  const std::size_t room = m_row_bytes > 0 ? static_cast<std::size_t>(m_row_bytes) : 0;
  if (!out) return static_cast<int>(std::min<std::size_t>(row.size(), INT32_MAX));
  return zv::rtl::encodeRunLength(row, {out, room + zv::rtl::kCompressedSlack});
}

int HPGL2_Driver::encode_delta_row(std::span<const std::uint8_t> row) {
  std::uint8_t* out = m_row_buffers[1].get();
  const std::uint8_t* seed = m_row_buffers[2].get();
  const std::size_t room = m_row_bytes > 0 ? static_cast<std::size_t>(m_row_bytes) : 0;
  if (!out || !seed) return static_cast<int>(std::min<std::size_t>(row.size(), INT32_MAX));
  return zv::rtl::encodeDeltaRow(row, {seed, room + zv::rtl::kCompressedSlack},
                                 {out, room + zv::rtl::kCompressedSlack});
}
