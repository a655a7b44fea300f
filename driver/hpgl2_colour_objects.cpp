// The job's colour objects: built once per job from the media database and
// the csc1.tbl that the colour-table preparation left in the temporary
// folder, used for every pen colour and raster row, destroyed at the end of
// the picture. Also the pen-colour transform over them.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_colortables.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_job.h"
#include "zv/hpgl2_settings.h"
#include "zvwin/crt.h"

namespace zv {

void* g_preproc_context = nullptr;
void* g_preproc3_context = nullptr;
HbcCsc1* g_csc1_context = nullptr;

namespace {

// A csc1 table larger than this is no table the database could have given;
// reading it would only exhaust memory.
constexpr long kMaxCsc1Bytes = 64L * 1024 * 1024;

ColourBlockAllocator gAllocate = nullptr;

void* allocateBlock(std::size_t size) {
  return gAllocate ? gAllocate(size) : std::malloc(size);
}

// The whole file; empty when it cannot be opened or read, or is too large
// to be a table.
std::vector<std::uint8_t> readWhole(const std::u16string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = _wfopen(path.c_str(), u"rb");
  if (!f) return bytes;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0 && size <= kMaxCsc1Bytes && std::fseek(f, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<std::size_t>(size));
      if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    }
  }
  std::fclose(f);
  return bytes;
}

// Every refusal leaves no object behind: what was built is destroyed and
// the job sees null pointers.
int refuse(const char16_t* debugText) {
  destroyColorContexts();
  if (debugText)
    showDebugBox(debugText);
  else
    showDriverErrorBox();
  return 0;
}

}  // namespace

void setColourBlockAllocator(ColourBlockAllocator allocate) noexcept { gAllocate = allocate; }

void destroyColorContexts() noexcept {
  if (g_csc1_context) {
    hbc2_destroy_csc1(g_csc1_context);
    std::free(g_csc1_context);
    g_csc1_context = nullptr;
  }
  if (g_preproc_context) {
    hbc2_destroy_preproc(g_preproc_context);
    std::free(g_preproc_context);
    g_preproc_context = nullptr;
  }
  if (g_preproc3_context) {
    hbc_destroy_preproc3(g_preproc3_context);
    std::free(g_preproc3_context);
    g_preproc3_context = nullptr;
  }
}

int saturationForEmphasis(int emphasis) noexcept { return emphasis != 0 ? -15 : 0; }

int brightnessOfRow(long row) noexcept {
  if (row < 0 || row >= tables::optionRowCount(tables::OptionTable::Brightness)) return 0;
  // The table's value, read as a signed byte as the preprocessors take it.
  return static_cast<std::int8_t>(
      tables::optionCode(tables::OptionTable::Brightness, static_cast<int>(row)));
}

namespace {

// The print mode's table selector, as the preparation chose it; false when
// the settings or the database no longer give one.
bool jobModeSelector(const void* image, std::uint16_t id, const DriverSettingsValues& s,
                     Clip3TableSelector& selector) {
  std::uint16_t type = 0, mediaClass = 0;
  if (clip3GetMediaType(image, id, &type, &mediaClass) != 1) return false;
  gMediaTables.mediaType = type;
  gMediaTables.mediaClass = mediaClass;
  const long method = s[SettingKey::ClipPrintMethod];
  const long resolution = s[SettingKey::ClipRes];
  if (method < 0 || method > 0xFFFF || resolution < 0 || resolution > 0xFFFF) return false;
  selector = {static_cast<std::uint16_t>(method), static_cast<std::uint16_t>(resolution),
              clip3GetModeTableSet(image, id, static_cast<std::uint16_t>(method),
                                   static_cast<std::uint16_t>(resolution))};
  return selector.tableSet != 0;
}

// The preprocessor of the job's output: grey for monochrome, three channels
// for colour, with the brightness and emphasis the preparation chose.
int createPreprocessor(std::uint32_t hint) {
  const int brightness = brightnessOfRow(gMediaTables.brightnessRow);
  if (gMediaTables.colourOutput == 0) {
    const std::uint32_t size =
        hbc2_create_preproc(0, 0, 0, 0, brightness, 0, 0, nullptr, hint, nullptr);
    if (size == 0) return refuse(u"hbc2_create_preproc error");
    g_preproc_context = allocateBlock(size);
    if (!g_preproc_context ||
        hbc2_create_preproc(0, 0, 0, 0, brightness, 0, 0, nullptr, hint, g_preproc_context) == 0)
      return refuse(u"hbc2_create_preproc error");
    return 1;
  }
  const int saturation = saturationForEmphasis(gMediaTables.emphasis);
  const std::uint32_t size =
      hbc_create_preproc3(nullptr, nullptr, saturation, 0, brightness, 0, hint, nullptr);
  if (size == 0) return refuse(u"hbc2_create_preproc error");
  g_preproc3_context = allocateBlock(size);
  if (!g_preproc3_context || hbc_create_preproc3(nullptr, nullptr, saturation, 0, brightness, 0,
                                                 hint, g_preproc3_context) == 0)
    return refuse(u"hbc2_create_preproc error");
  return 1;
}

// The colour converter from the job's csc1 table in the temporary folder;
// a job without that table converts nothing.
int createConverter(std::uint32_t flags) {
  const std::u16string folder = temporaryFolder();
  const std::u16string csc1Path = folder + u"csc1.tbl";
  if (folder.empty() || !fileExists(csc1Path)) return 1;
  std::vector<std::uint8_t> table = readWhole(csc1Path);
  const HbcBlob blob{static_cast<std::uint32_t>(table.size()), table.data()};
  const int size = hbc2_create_csc1(&blob, flags, nullptr);
  if (size <= 0) return refuse(u"hbc2_create_csc1 error");
  g_csc1_context = static_cast<HbcCsc1*>(allocateBlock(static_cast<std::size_t>(size)));
  if (!g_csc1_context || hbc2_create_csc1(&blob, flags, g_csc1_context) <= 0)
    return refuse(u"hbc2_create_csc1 error");
  return 1;
}

}  // namespace

int createColorContexts(HPGL2_Driver&) {
  // Objects of a job that never reached its end picture go first.
  destroyColorContexts();
  const DriverSettingsValues& s = DriverSettings;
  gPicture.optMode = -1;

  // The database the preparation found.
  const std::unique_ptr<std::uint8_t[]> image = loadMediaImage(gMediaTables.databasePath);
  if (!image) return refuse(nullptr);
  std::uint16_t id = 0;
  if (!checkedMediaIdOf(s[SettingKey::ClipID], id) ||
      !selectOptMode(image.get(), id, s[SettingKey::ClipOptMode], gPicture.optMode))
    return refuse(nullptr);
  Clip3TableSelector selector{};
  if (!jobModeSelector(image.get(), id, s, selector)) return refuse(nullptr);

  std::uint32_t hint = 0;
  if (clip3PreprocHint(image.get(), id, &selector, &hint) != 1)
    return refuse(u"clip3PreprocHint error");
  if (createPreprocessor(hint) != 1) return 0;
  std::uint32_t csc1Flags = 0;
  (void)clip3Csc1Hint(image.get(), id, &selector, &csc1Flags);
  if (createConverter(csc1Flags) != 1) return 0;

  if (gMediaTables.colourOutput != 0)
    (void)hbc_set_preproc3_format(g_preproc3_context, HBC_PIXEL_RGB);
  else
    (void)hbc2_set_preproc_format(g_preproc_context, HBC_PIXEL_RGB);
  return 1;
}

// ---- pen colours -------------------------------------------------------------------

namespace {

// One pixel through the converter, whatever sample widths its flags chose:
// 8-bit samples are widened on the way in and narrowed on the way out.
bool convertPixel(HbcCsc1* csc1, std::uint8_t rgb[3]) {
  const std::uint32_t flags = hbc2_get_csc1_flags(csc1);
  // Room for a four-sample pixel of 16-bit samples, so no layout writes past.
  std::uint16_t in16[4] = {}, out16[4] = {};
  std::uint8_t in8[8] = {}, out8[8] = {};
  for (int c = 0; c < 3; ++c) {
    in16[c] = static_cast<std::uint16_t>(rgb[c] * 257);
    in8[c] = rgb[c];
  }
  const void* input = (flags & HBC_IN16) != 0 ? static_cast<const void*>(in16) : in8;
  void* output = (flags & HBC_OUT16) != 0 ? static_cast<void*>(out16) : out8;
  const int ok = hbc2_xform_csc1(csc1, input, nullptr, 1, output);
  for (int c = 0; c < 3; ++c)
    rgb[c] = (flags & HBC_OUT16) != 0 ? static_cast<std::uint8_t>(out16[c] >> 8) : out8[c];
  return ok != 0;
}

}  // namespace

void transformPenColour(bool colourOutput, std::uint8_t rgb[3]) {
  if (g_csc1_context && !convertPixel(g_csc1_context, rgb)) showDebugBox(u"hbc2_xform_csc1 error");
  if (colourOutput) {
    if (!g_preproc3_context) return;
    std::uint8_t out[4] = {rgb[0], rgb[1], rgb[2], 0};
    const int ok = hbc_xform_preproc3_8bit(g_preproc3_context, rgb, nullptr, 1, out);
    for (int c = 0; c < 3; ++c) rgb[c] = out[c];
    if (ok == 0) showDebugBox(u"hbc_xform_preproc3 error");
    return;
  }
  if (!g_preproc_context) return;
  const std::uint8_t grey[3] = {rgb[0], rgb[0], rgb[0]};
  std::uint8_t out[4] = {grey[0], grey[1], grey[2], 0};
  const int ok = hbc2_xform_preproc_8bit(g_preproc_context, grey, 1, out);
  for (int c = 0; c < 3; ++c) rgb[c] = out[c];
  if (ok == 0) showDebugBox(u"hbc_xform_preproc3 error");
}

void applyGreyRule(std::uint8_t rgb[3]) noexcept {
  if (rgb[0] == rgb[1] && rgb[1] == rgb[2]) return;
  rgb[0] = rgb[1] = rgb[2] = greyOf(rgb[0], rgb[1], rgb[2]);
}

}  // namespace zv
