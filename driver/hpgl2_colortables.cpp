// The job's colour tables: the paper and quality checks against the media
// database, and the seven tables written to the temporary folder.
#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "hterrors.h"
#include "zv/colour/hbc_codec.h"
#include "zv/driver_directory.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_colortables.h"
#include "zv/hpgl2_job.h"
#include "zv/hpgl2_settings.h"
#include "zvwin/crt.h"

namespace zv {

MediaTableValues gMediaTables;

namespace {

using tables::Message;
using tables::QualityPair;
using tables::QualitySet;

// ---- the tables as data ------------------------------------------------------

using BlobFetch = std::uint32_t (*)(const void* image, std::uint16_t id,
                                    const Clip3TableSelector* selector, void* buffer,
                                    std::uint32_t capacity);

// The shared input gamma belongs to no media and no print mode.
std::uint32_t fetchInGamma(const void* image, std::uint16_t, const Clip3TableSelector*,
                           void* buffer, std::uint32_t capacity) {
  return clip3GetInGammaTable(image, buffer, capacity);
}

struct TableKind {
  ColourTable table;
  const char16_t* stem;
  BlobFetch fetch;
};

constexpr std::array<TableKind, kColourTableCount> kTableKinds{{
    {ColourTable::Csc1, u"csc1", clip3GetCsc1Table},
    {ColourTable::InGamma, u"ingamma", fetchInGamma},
    {ColourTable::Csc2, u"csc2", clip3GetCsc2Table},
    {ColourTable::OutGamma, u"outgamma", clip3GetOutGammaTable},
    {ColourTable::Ed, u"ed", clip3GetEdTable},
    {ColourTable::ResoParam, u"resoparam", clip3GetResoParamTable},
    {ColourTable::Index, u"index", clip3GetIndexTable},
}};

// csc1 entries: by CAD profile (whose value is its row), and by the code of
// the colour-matching row.
constexpr std::array<const char*, 6> kCadProfileEntries{"h_cad",  "h_cad2", "h_cad3",
                                                        "h_cad4", "h_cad5", "h_cad6"};
constexpr std::array<const char*, 4> kColourMatchEntries{"h_through", "h_srgb_per", "h_srgb_sat",
                                                         "h_srgb_col"};

// A setting used as a row; -1 (no row) for a value no int row can hold.
int asRow(long value) { return value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1; }

// Entry of a name list by the code a fixed table gives for a setting's row;
// null when the row lies outside the fixed table or its code outside the list.
template <std::size_t N>
const char* entryByCode(const std::array<const char*, N>& names, tables::OptionTable table,
                        long row) {
  const std::int32_t code = tables::optionCode(table, asRow(row));
  if (code < 0 || static_cast<std::size_t>(code) >= N) return nullptr;
  return names[static_cast<std::size_t>(code)];
}

// ---- refusals -------------------------------------------------------------------

// Each refusal shows its box and ends the preparation with 0.
int refuseNotInstalled() {
  showRefusalBox(Message::DriverNotInstalled, Message::WarningCaption);
  return 0;
}
int refuseDriverError() {
  showDriverErrorBox();
  return 0;
}
int refuseMediaNotSet() {
  showRefusalBox(Message::PaperTypeNotSet, Message::InvalidSettingsCaption);
  return 0;
}
int refuseInvalidSettings() {
  showInvalidSettingsBox();
  return 0;
}

// ---- files -------------------------------------------------------------------------

// Writes `bytes` as the whole file at `path` (binary). A file that cannot be
// created is left out; one whose write fails is removed again, so that no
// cut table stands in the folder.
void writeWholeFile(const std::u16string& path, const std::uint8_t* bytes, std::size_t size) {
  std::FILE* f = _wfopen(path.c_str(), u"wb");
  if (!f) return;
  const bool written = std::fwrite(bytes, size, 1, f) == 1;
  if (std::fclose(f) != 0 || !written) (void)_wremove(path.c_str());
}

// The row of a quality set that a print method fills (row 0 the finest).
int qualityRowOf(std::uint16_t method) { return method == 4 ? 0 : method == 2 ? 1 : 2; }

// One table: its blob to "<stem>.dat", the selected entry, decoded, to
// "<stem>.tbl". 1 when the job may go on (the table may be left out), 0 when
// the database or the blob refuses (the caller shows the driver-error box).
int prepareTable(const TableKind& kind, const void* image, std::uint16_t id,
                 const EntryChoice& choice, bool& entryMissing) {
  const Clip3TableSelector& selector = gMediaTables.selector;
  const std::u16string base = gMediaTables.tempFolder + kind.stem;
  const std::uint32_t size = kind.fetch(image, id, &selector, nullptr, 0);
  if (size == 0) return 1;  // the database has no such table for this mode
  std::unique_ptr<std::uint8_t[]> blob(new (std::nothrow) std::uint8_t[size]());
  if (!blob) return 0;
  // A fetch that fails after its size answer would leave a zero-filled table
  // that looks like the real one.
  if (kind.fetch(image, id, &selector, blob.get(), size) != size) return 0;
  writeWholeFile(base + u".dat", blob.get(), size);
  // The .dat file is what the table is made from: when the folder did not
  // take it, the table is left out.
  if (!fileExists(base + u".dat")) return 1;

  const char* name = colourTableEntryName(kind.table, choice);
  if (!name) {
    entryMissing = true;
    return 0;
  }
  HbcBlob container{size, blob.get()};
  HbcBlob out{0, nullptr};
  if (hbc_extract_table(&container, &out, name) != 1) return 0;
  if (out.size == 0) return 1;
  std::unique_ptr<std::uint8_t[]> table(new (std::nothrow) std::uint8_t[out.size]());
  if (!table) return 1;
  out.data = table.get();
  if (hbc_extract_table(&container, &out, name) == 1)
    writeWholeFile(base + u".tbl", table.get(), out.size);
  return 1;
}

}  // namespace

std::u16string_view colourTableStem(ColourTable table) noexcept {
  for (const TableKind& k : kTableKinds)
    if (k.table == table) return k.stem;
  return {};
}

const char* colourTableEntryName(ColourTable table, const EntryChoice& c) noexcept {
  const bool colour = c.colourOutput != 0;
  const bool eco = c.printEco != 0;
  switch (table) {
    case ColourTable::Csc1:
      if (colour)
        return c.selectedColor != 0
                   ? entryByCode(kCadProfileEntries, tables::OptionTable::CadProfile, c.profile)
                   : entryByCode(kColourMatchEntries, tables::OptionTable::ColourMatch,
                                 c.colorMatch);
      return c.selectedMono != 0 ? "h_mono" : "h_black";
    case ColourTable::InGamma:
      return "x_08";
    case ColourTable::Csc2:
      if (colour) return c.selectedColor != 0 ? "x_cad" : "x_std";
      return c.selectedMono != 0 ? "x_mono" : "x_black";
    case ColourTable::OutGamma:
      if (colour) {
        if (c.selectedColor != 0) return eco ? "x_cad_eprn" : "x_cad";
        return eco ? "x_std_eprn" : "x_std";
      }
      if (c.selectedMono != 0) return eco ? "x_std_eprn" : "x_std";
      return eco ? "x_black_eprn" : "x_black";
    case ColourTable::Ed:
    case ColourTable::Index:
      return eco ? "x_std_eprn" : "x_std";
    case ColourTable::ResoParam:
      return "x_std";
  }
  return nullptr;
}

std::unique_ptr<std::uint8_t[]> loadMediaImage(const std::u16string& path) {
  if (path.empty()) return nullptr;
  const std::string nativePath = zvwin::NativePath(path);
  const std::uint32_t size = clip3Load(nativePath.c_str(), nullptr, 0);
  if (size == 0) return nullptr;
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[size]());
  if (!image || clip3Load(nativePath.c_str(), image.get(), size) == 0) return nullptr;
  return image;
}

bool checkedMediaIdOf(long setting, std::uint16_t& id) {
  if (setting < -0x8000 || setting > 0xFFFF) return false;
  id = static_cast<std::uint16_t>(setting & 0xFFFF);
  return true;
}

bool selectOptMode(void* image, std::uint16_t id, long setting, int& jobOptMode) {
  jobOptMode = -1;
  (void)clip3FilterByMask(image, 16, 1);
  std::uint32_t optModes = 0;
  if (clip3GetOptModeMask(image, id, 1, &optModes) == 0) return false;
  if ((setting & 0x2) != 0) {
    if (clip3SetOptMode(image, id, 2) == 0) return false;
    jobOptMode = 3;
  } else if ((setting & 0x4) != 0) {
    if (clip3SetOptMode(image, id, 4) == 0) return false;
    jobOptMode = 2;
  }
  return true;
}

int fileExists(std::u16string_view path) {
  const std::u16string terminated(path);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(terminated.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}

std::u16string temporaryFolder() {
  // Asked for its size first: a folder of any length fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD needed = GetTempPathW(0, nullptr);
    if (needed == 0) return {};
    std::u16string folder(needed, u'\0');
    const DWORD length = GetTempPathW(needed, folder.data());
    if (length == 0) return {};
    if (length < needed) {
      folder.resize(length);
      return folder;
    }
    // The folder grew between the two calls; ask again.
  }
  return {};
}

int markSupportedQualities(const void* image, std::uint16_t id, float xResolution,
                           ModeMatch matches, tables::QualityWorkingSet& quality) {
  struct SetOrder {
    QualitySet set;
    std::array<std::uint16_t, 4> entries;
  };
  // Later matches overwrite earlier ones, so each set keeps the match that
  // comes last in its order.
  static constexpr std::array<SetOrder, 2> kOrders{{{QualitySet::A, {4, 2, 1, 8}},
                                                    {QualitySet::B, {8, 1, 2, 4}}}};
  const std::uint16_t methods = clip3GetPrintMethodMask(image, id);
  for (const std::uint16_t method : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{4}}) {
    if ((methods & method) == 0) continue;
    const std::uint16_t resolutions = clip3GetResMask(image, id, method);
    for (const SetOrder& order : kOrders) {
      for (const std::uint16_t entry : order.entries) {
        if ((resolutions & entry) == 0) continue;
        std::uint16_t params[6] = {};
        if (clip3GetPrintModeParams(image, id, method, entry, params) != 1) return 0;
        if (matches(params[0], xResolution))
          (void)quality.setSetPair(order.set, qualityRowOf(method), {method, entry});
      }
    }
  }
  return 1;
}

int buildModeSupportTable(const void* image) {
  std::uint16_t id = 0;
  if (!checkedMediaIdOf(DriverSettings[SettingKey::ClipID], id)) return 0;
  // The job prints at the device's own resolution: only its code matches.
  const ModeMatch exact = [](std::uint16_t code, float xRes) {
    return (code == 1 && xRes == 300) || (code == 2 && xRes == 600);
  };
  return markSupportedQualities(image, id, static_cast<float>(gMediaTables.xResolution), exact,
                                gMediaTables.quality);
}

namespace {

// The brightness row and emphasis the job's kind of output takes.
void chooseBrightness(const DriverSettingsValues& s, int colour) {
  if (colour == 0) {
    gMediaTables.brightnessRow = s[SettingKey::SelectedMono] != 0 ? s[SettingKey::BrightMono]
                                                                  : s[SettingKey::BrightBkink];
    gMediaTables.emphasis = 0;
    return;
  }
  const bool cad = s[SettingKey::SelectedColor] != 0;
  gMediaTables.brightnessRow = cad ? s[SettingKey::BrightCAD] : s[SettingKey::BrightColor];
  gMediaTables.emphasis =
      static_cast<int>((cad ? s[SettingKey::StrongCAD] : s[SettingKey::StrongColor]) != 0);
}

// The device's media database, whole in memory; null once its refusal has
// been shown. A printer without its driver directory cannot print at all.
std::unique_ptr<std::uint8_t[]> loadJobMediaDatabase(const DriverSettingsValues& s) {
  // A device row outside the table has no database, like the empty rows.
  const int deviceRow = tables::deviceRowOf(s[SettingKey::Device_ID]);
  char16_t wideDir[kDriverDirectoryChars];
  char narrowDir[kDriverDirectoryChars];
  if (!get_printer_driver_directory(wideDir, narrowDir)) {
    (void)refuseNotInstalled();
    Throw(Site::MediaTablesNoDriverDirectory);
  }
  const std::u16string_view fileName = tables::mediaDbFileName(deviceRow);
  const std::u16string path = std::u16string(wideDir) + std::u16string(fileName);
  if (fileName.empty() || !fileExists(path)) return (void)refuseNotInstalled(), nullptr;
  gMediaTables.databasePath = path;
  std::unique_ptr<std::uint8_t[]> image = loadMediaImage(path);
  Clip3DbInfo info{};
  if (!image || clip3GetDbInfo(image.get(), &info) == 0 ||
      !tables::isMediaDbFormat(info.formatVersion))
    return (void)refuseNotInstalled(), nullptr;
  gMediaTables.databaseCode = info.databaseCode;
  return image;
}

// The job's paper, a visible one of the database: its id, or 0 after its
// refusal.
int checkJobMedia(const void* image, const DriverSettingsValues& s, std::uint16_t& id) {
  std::uint16_t type = 0, mediaClass = 0;
  std::uint32_t attributes = 0;
  if (!checkedMediaIdOf(s[SettingKey::ClipID], id) ||
      clip3GetMediaType(image, id, &type, &mediaClass) == 0 ||
      clip3GetMediaFlags(image, id, &attributes) == 0 || (attributes & kClip3AttrHidden) != 0)
    return refuseMediaNotSet();
  return 1;
}

// The qualities the paper offers at the device's resolution, in the order
// of the set its quality flags apply, and how many; 0 after a refusal when
// none.
int offerQualities(const void* image, std::uint16_t id, int& offered) {
  tables::QualityWorkingSet& quality = gMediaTables.quality;
  quality.clear();
  std::uint32_t qualityFlags = 0;
  if (buildModeSupportTable(image) != 1 || clip3GetQualityFlags(image, id, &qualityFlags) != 1)
    return refuseDriverError();
  bool anyPair = false;
  for (const QualitySet set : {QualitySet::A, QualitySet::B})
    for (int row = 0; row < tables::kQualityRows; ++row)
      anyPair = anyPair || quality.setPair(set, row) != QualityPair{};
  if (!anyPair) return refuseInvalidSettings();
  const QualitySet applies = tables::qualitySetOf(qualityFlags);
  offered = 0;
  for (int row = 0; row < tables::kQualityRows; ++row) {
    const QualityPair pair = quality.setPair(applies, row);
    if (pair != QualityPair{}) (void)quality.setOffered(offered++, pair);
  }
  if (offered == 0) return refuseInvalidSettings();
  return 1;
}

// The job's quality must be one offered at the device's resolution; the
// settings take the offered pair. 0 after a refusal when none matches.
int matchJobQuality(DriverSettingsValues& s, int offered) {
  const std::uint16_t wantedEntry = gMediaTables.xResolution == 300 ? 1 : 2;
  for (int i = 0; i < offered; ++i) {
    const QualityPair pair = gMediaTables.quality.offered(i);
    if (pair.printMethod == s[SettingKey::ClipPrintMethod] && pair.resolutionEntry == wantedEntry) {
      s[SettingKey::ClipPrintMethod] = pair.printMethod;
      s[SettingKey::ClipRes] = pair.resolutionEntry;
      return 1;
    }
  }
  return refuseInvalidSettings();
}

// The print mode's media type and class and the selector of its tables;
// 0 after a refusal when the database lacks them.
int selectModeTables(const void* image, std::uint16_t id, const DriverSettingsValues& s) {
  const auto method = static_cast<std::uint16_t>(s[SettingKey::ClipPrintMethod]);
  const auto resolution = static_cast<std::uint16_t>(s[SettingKey::ClipRes]);
  std::uint16_t params[6] = {};
  std::uint16_t type = 0, mediaClass = 0;
  if (clip3GetPrintModeParams(image, id, method, resolution, params) != 1 ||
      clip3GetMediaType(image, id, &type, &mediaClass) != 1)
    return refuseDriverError();
  gMediaTables.mediaType = type;
  gMediaTables.mediaClass = mediaClass;
  const std::uint16_t tableSet = clip3GetModeTableSet(image, id, method, resolution);
  if (tableSet == 0) return refuseDriverError();
  gMediaTables.selector = {method, resolution, tableSet};
  return 1;
}

// The seven tables of the job in the temporary folder, each from the entry
// the settings choose; 0 after a refusal when one cannot be made.
int writeJobTables(const void* image, std::uint16_t id, const DriverSettingsValues& s,
                   int colour) {
  gMediaTables.tempFolder = temporaryFolder();
  // Without a temporary folder no table can be written (and the job makes
  // no spool file); nothing is written anywhere else instead.
  if (gMediaTables.tempFolder.empty()) return 1;
  // Tables of an earlier job must not stand in for a table this paper lacks.
  for (const TableKind& kind : kTableKinds)
    for (const char16_t* ext : {u".dat", u".tbl"})
      (void)_wremove((gMediaTables.tempFolder + kind.stem + ext).c_str());
  const EntryChoice choice{colour,
                           s[SettingKey::SelectedColor],
                           s[SettingKey::SelectedMono],
                           s[SettingKey::Profile],
                           s[SettingKey::ColorMatch],
                           s[SettingKey::PrintEco]};
  for (const TableKind& kind : kTableKinds) {
    bool entryMissing = false;
    if (prepareTable(kind, image, id, choice, entryMissing) != 1)
      return entryMissing ? refuseInvalidSettings() : refuseDriverError();
  }
  return 1;
}
}  // namespace

int prepareMediaColorTables(HPGL2_Driver& device) {
  DriverSettingsValues& s = DriverSettings;
  gMediaTables.xResolution = device.m_x_res;
  device.read_output_color_flags();
  const int colour = device.m_color_output != 0 ? 1 : 0;
  gMediaTables.colourOutput = colour;
  chooseBrightness(s, colour);
  const std::unique_ptr<std::uint8_t[]> image = loadJobMediaDatabase(s);
  if (!image) return 0;
  std::uint16_t id = 0;
  if (checkJobMedia(image.get(), s, id) != 1) return 0;
  int jobOptMode = -1;  // the job's colour objects keep their own
  if (!selectOptMode(image.get(), id, s[SettingKey::ClipOptMode], jobOptMode))
    return refuseDriverError();
  int offered = 0;
  if (offerQualities(image.get(), id, offered) != 1 || matchJobQuality(s, offered) != 1 ||
      selectModeTables(image.get(), id, s) != 1)
    return 0;
  return writeJobTables(image.get(), id, s, colour);
}

}  // namespace zv
