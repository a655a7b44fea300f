// The fixed frame of every job: the PJL header with the switch to HP-GL/2,
// the page set-up, the end of page, and the configuration values that the
// job-attribute record needs.
#include <cmath>
#include <limits>
#include <string_view>

#include "zv/hpgl2.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_output.h"
#include "zv/hpgl2_settings.h"
#include "zv/tables.h"

using zv::gPageSetup;
using zv::spoolCommand;
using zv::spoolCommandF;
using zv::hpgl2::Frag;

namespace {

// The configuration's parts; null when the definition or the part is
// missing, which every reader takes as "nothing configured".
HT_Plotter_Configuration* configurationOf(const HT_Plotter_Definition* def) {
  return def ? def->get_plotter_configuration() : nullptr;
}
HT_Plotter_Capabilities* capabilitiesOf(const HT_Plotter_Definition* def) {
  return def ? def->get_plotter_capabilities() : nullptr;
}
// Goes from the definition through the configuration to its media part; a null at either step
// gives null.
HT_Media_Configuration* mediaOf(const HT_Plotter_Definition* def) {
  HT_Plotter_Configuration* config = configurationOf(def);
  return config ? config->get_media_configuration() : nullptr;
}

// Truncation towards zero that cannot leave the range of a long: the sizes
// come from the configuration, and a value that is no number counts as 0.
long truncToLong(double v) {
  // A value at or beyond half the range of a long comes back as that half, with its sign, and a
  // NaN comes back as 0. For example, 1e300 gives the largest long divided by 2.
  if (!std::isfinite(v)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<long>::max() / 2);
  if (v >= kMax) return static_cast<long>(kMax);
  if (v <= -kMax) return -static_cast<long>(kMax);
  return static_cast<long>(v);
}
int truncToInt(double v) {
  if (!std::isfinite(v)) return 0;
  // The comparisons are made in double, so 3e9 gives the largest int and -3e9 the smallest.
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

void HPGL2_Driver::read_media_source_code() {
  // 0 (source "P0") stays when there is no media or no name matches. For example, "P2" gives 2,
  // and "P9" leaves 0.
  gPageSetup.MediaSourceCode = 0;
  const HT_Media_Configuration* media = mediaOf(m_plotter_def);
  if (!media) return;
  constexpr std::u16string_view kSources[] = {u"P0", u"P1", u"P2", u"P3"};
  for (int i = 0; i < 4; ++i)
    if (media->source_name().str() == kSources[i]) gPageSetup.MediaSourceCode = i;
}

const HT_ResColorMem* zv::configuredColourEntry(const HT_Plotter_Definition* definition) {
  const HT_Plotter_Configuration* config = configurationOf(definition);
  const HT_ResColorMem_Configuration* rcm =
      config ? config->get_res_color_mem_configuration() : nullptr;
  const HT_Plotter_Capabilities* caps = capabilitiesOf(definition);
  const HT_ResColorMem_Capabilities* rcmCaps =
      caps ? caps->get_res_color_mem_capabilities() : nullptr;
  // Null when the configuration's part, the capabilities' part or a capability entry with the
  // configured name is missing.
  return rcm && rcmCaps ? rcmCaps->find(rcm->get_name()) : nullptr;
}

void HPGL2_Driver::read_output_color_flags() {
  // All three start at 0, so a definition without a colour part leaves them 0.
  m_color_output = 0;
  m_color_kind = 0;
  m_color_kind_unknown = 0;
  const HT_Plotter_Configuration* config = configurationOf(m_plotter_def);
  const HT_ResColorMem_Configuration* rcm =
      config ? config->get_res_color_mem_configuration() : nullptr;
  if (!rcm) return;
  // Only output kind 4 counts as colour output; recordInputsOf copies this flag into the record's
  // colour mode.
  m_color_output = rcm->get_entry().output_kind == 4 ? 1 : 0;
  const HT_ResColorMem* entry = zv::configuredColourEntry(m_plotter_def);
  // With a fixed kind or no entry, the kind stays 0 and is not marked unknown.
  if (!entry || entry->kind_fixed) return;
  // Kinds -1 and 3 give 2, and kinds 2 and 8 give 0. Any other kind keeps 0 and sets the unknown
  // flag.
  switch (entry->kind) {
    case -1:
    case 3:
      m_color_kind = 2;
      break;
    case 2:
    case 8:
      m_color_kind = 0;
      break;
    default:
      m_color_kind_unknown = 1;
      break;
  }
}

void HPGL2_Driver::write_job_header() {
  const std::u16string_view esc = zv::hpgl2::fragmentText(Frag::Esc);
  spoolCommand(*this, std::u16string(esc) + u"%-12345X");
  spoolCommand(*this, u"@PJL JOB\r\n");
  spoolCommandF(*this, u"@PJL SET RESOLUTIONEX=%d\r\n", m_x_res);
  spoolCommand(*this, u"@PJL ENTER LANGUAGE=HPGL2\r\n");
  (void)zv::downloadColorTables(*this);
  // Both reads fill gPageSetup before the HP-GL/2 commands begin; the job-attribute record reads
  // them at end picture.
  read_media_option_flag();
  lookup_media_size_code();
  spoolCommand(*this, std::u16string(esc) + u"%0B;BP;IN;");
}

void HPGL2_Driver::read_media_option_flag() {
  // Only an option of exactly 0 clears the flag; putMedia turns it on only for a source other than
  // "P1".
  gPageSetup.MediaOptionFlag = 1;
  const HT_Media_Configuration* media = mediaOf(m_plotter_def);
  if (media && media->source_settings().option == 0) gPageSetup.MediaOptionFlag = 0;
}

void HPGL2_Driver::lookup_media_size_code() {
  // Without media, -1 stays, and putMedia then sends a custom size with the width and height.
  gPageSetup.PaperSizeCode = -1;
  const HT_Media_Configuration* media = mediaOf(m_plotter_def);
  if (!media) return;
  gPageSetup.PaperSizeCode = zv::tables::thisBuildTables().paperSizeCodeOf(media->size_name().str());
}

void HPGL2_Driver::write_plot_setup() {
  const HT_Media_Configuration* media = mediaOf(m_plotter_def);
  static constexpr float kNoArea[4] = {0, 0, 0, 0};
  const float* area = media ? media->printable_area() : kNoArea;
  // Both bounds are inclusive. With no media, kNoArea makes w and h 1, so W and H come out 0.
  const float w = area[1] - area[0] + 1;
  const float h = area[3] - area[2] + 1;

  const HT_Plotter_Capabilities* caps = capabilitiesOf(m_plotter_def);
  const HT_Media_Capabilities* sizes = caps ? caps->get_media_capabilities() : nullptr;
  const HT_Media_Size* size = sizes && media ? sizes->find_media(media->size_name()) : nullptr;
  m_media_width = size ? size->width_mm : 0.0f;
  m_media_height = size ? size->height_mm : 0.0f;

  // A source that takes the page turned, or a page not wider than high, is
  // turned by 90 degrees.
  m_rotated = 0;
  const bool feedsAcross = media ? media->source_settings().feeds_across : true;
  // No media means feedsAcross, yet its 1 by 1 area is not wider than high, so it turns too.
  if (!feedsAcross || !(h < w)) m_rotated = 1;

  // establish keeps the resolution at 1 or more; the guard keeps a division
  // by zero out of reach all the same.
  const float sx = 1016.0f / static_cast<float>(m_x_res >= 1 ? m_x_res : 1016);
  const float sy = 1016.0f / static_cast<float>(m_y_res >= 1 ? m_y_res : 1016);
  constexpr double kMmPerInch = 25.4f;
  // Millimetres to plotter units, rounded: for example, w 211 gives 210 / 25.4 × 1016 + 0.5, which
  // is 8400.
  const long W = truncToLong((static_cast<double>(w) - 1) / kMmPerInch * 1016 + 0.5);
  const long H = truncToLong((static_cast<double>(h) - 1) / kMmPerInch * 1016 + 0.5);
  gPageSetup.PlotWidth = W;
  gPageSetup.PlotHeight = H;
  gPageSetup.ScaleX = sx;
  gPageSetup.ScaleY = sy;
  gPageSetup.MediaWidthMm = truncToInt(m_media_width);
  gPageSetup.MediaHeightMm = truncToInt(m_media_height);

  // H goes before W.
  spoolCommandF(*this, u"PS%ld,%ld", H, W);
  // A turned page takes its corners in the other order.
  if (m_rotated)
    spoolCommandF(*this, u"IP0,%ld,%ld,0", H, W);
  else
    spoolCommandF(*this, u"IP%ld,0,0,%ld", W, H);
  // One user unit is one device pixel.
  spoolCommandF(*this, u"SC0,%ld,0,%ld", truncToLong(static_cast<float>(W) / sx),
                truncToLong(static_cast<float>(H) / sy));
  spoolCommand(*this, u"IW;");
  spoolCommand(*this, u"PUPA0,0PR");
  if (m_rotated) spoolCommandF(*this, u"%s90", zv::hpgl2::fragmentText(Frag::RO).data());
}

void HPGL2_Driver::emit_end_of_page() {
  if (!emulation_enabled()) return;
  // endSpool calls this for the job's last page, so it is also silent when emulation is off.
  spoolCommand(*this, u";PUSP0;PG;");
}

void HPGL2_Driver::emit_replot(int copies) {
  // The page is drawn once already, so RP asks for the extra copies only: 3 copies send RP2, and 1
  // or fewer send nothing.
  if (copies <= 1 || !emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d;", zv::hpgl2::fragmentText(Frag::RP).data(), copies - 1);
}

void HPGL2_Driver::read_roll_standard_flag() {
  const HT_Media_Configuration* media = mediaOf(m_plotter_def);
  // This is set only for device ID 0 with a media whose second name is exactly "Roll_Standard1".
  m_roll_standard = zv::DriverSettings[zv::SettingKey::Device_ID] == 0 && media &&
                            media->second_name().str() == u"Roll_Standard1"
                        ? 1
                        : 0;
}
