// The basic page's lists that the printer's media database decides.
//
// The database and the stored settings are outside input: a stored index or
// id that no list holds selects nothing here (the page picks its fallback),
// a name that fills its whole field is cut at the field, and the paper list
// grows with the database instead of stopping at a fixed count.
#include "zv/ui/media_lists.h"

#include <afxcmn.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "zv/build.h"
#include "zv/control_ids.h"
#include "zv/driver_directory.h"
#include "zv/hpgl2_colortables.h"
#include "zv/ui/settings.h"
#include "zv/ui/sheet.h"
#include "zvwin/crt.h"
#include "zvwin/format.h"

namespace zv::ui {

// Filled by FillPaperTypeList with one entry per paper that reached the combo, holding the combo
// index, the category and the narrow name. It is cleared at the start of each fill, so it never
// outlives a rebuilt paper combo.
std::vector<MediaListEntry> MediaList;
// Set by FillPriorityList to the number of optimisation modes the paper's mask offers.
// OnCbnSelchangePriority reads it together with priorityKinds.
int priorityCount = 0;
// Bit 0x1 is set when the line-art entry is offered and bit 0x2 when the image entry is offered.
// Both are reset to 0 at each priority fill.
int priorityKinds = 0;
// Holds the quality rows that CheckQualityLevels marks and, through setOffered, maps each quality
// combo index to its print method and resolution entry. Callers clear it before each quality fill.
tables::QualityWorkingSet gUiQuality;
// Set only by databaseFailure. OnInitDialog resets it before the paper fill and checks it right
// after, to tell a failed database from an empty list.
bool gListsFailed = false;

namespace {

using tables::QualityPair;
using tables::QualitySet;

using namespace zv::res::basic;

// The two optimisation-mode bits. The priority combo stores one of them as item data, and that
// value becomes ClipOptMode.
constexpr std::uint32_t kOptLineArt = 0x2;
constexpr std::uint32_t kOptImage = 0x4;

}  // namespace

// Converts in two passes with the build's ANSI code page. The first call asks for the length and
// the second fills the buffer. Because the length is passed explicitly, no terminator is counted.
// Empty input and any conversion failure both give an empty string.
std::u16string wideOfBuildText(std::string_view narrow) {
  if (narrow.empty()) return {};
  const UINT codePage = ThisBuild().ansiCodePage;
  const int bytes = static_cast<int>(narrow.size());
  const int n = MultiByteToWideChar(codePage, 0, narrow.data(), bytes, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  if (MultiByteToWideChar(codePage, 0, narrow.data(), bytes, out.data(), n) != n) return {};
  return out;
}

// Rows come from the build's option table in order. A stored row outside 0..rows-1 selects
// nothing, so the combo shows no entry rather than a wrong one.
void fillOptionCombo(CComboBox& combo, tables::OptionTable table, std::int32_t row) {
  combo.ResetContent();
  const tables::Tables texts = tables::thisBuildTables();
  const int rows = tables::optionRowCount(table);
  for (int r = 0; r < rows; ++r) combo.AddString(wideOfBuildText(texts.optionText(table, r)).c_str());
  combo.SetCurSel(row >= 0 && row < rows ? row : -1);
}

// Yields null when the page has no control with that id. Every caller here checks for that before
// use.
CComboBox* comboOf(CWnd& page, int id) { return static_cast<CComboBox*>(page.GetDlgItem(id)); }

// A missing control is skipped silently.
void enableControl(CWnd& page, int id, bool enable) {
  if (CWnd* w = page.GetDlgItem(id)) w->EnableWindow(enable ? TRUE : FALSE);
}

namespace {

// Adds a narrow text with its item data; the new entry's index, or -1.
int addEntry(CComboBox* combo, std::string_view text, std::int32_t data) {
  // With no combo nothing is added, and the -1 makes callers skip the entry.
  if (!combo) return -1;
  const std::u16string wide = wideOfBuildText(text);
  const int index = combo->AddString(wide.c_str());
  // The int32 is widened through intptr_t, so a negative value keeps its sign. itemValue in the
  // settings page reverses this cast.
  if (index >= 0) combo->SetItemData(index, static_cast<DWORD_PTR>(static_cast<std::intptr_t>(data)));
  return index;
}

void resetCombo(CComboBox* combo) {
  if (combo) combo->ResetContent();
}

// The common failure: the message owned by the page, the sheet ended with 2.
int databaseFailure(CWnd& page, const std::u16string& errorText) {
  // Always returns 0, so a builder can return this call directly as its "failed" result.
  const std::u16string_view caption =
      tables::thisBuildTables().message(tables::Message::WarningCaption);
  const std::u16string captionText(caption);
  page.MessageBox(errorText.c_str(), captionText.c_str(), MB_ICONERROR);
  gListsFailed = true;
  endSheetFromPage(page);
  return 0;
}

// The optimisation mode the priority asks for: 2, else 4, else none (0).
std::uint32_t chosenOptMode() {
  // Line art wins when both bits are stored. For example, a stored mode of 6 gives 2, 4 gives 4,
  // and 1 gives 0.
  const std::int32_t mode = gSettings[SettingKey::ClipOptMode];
  if ((mode & kOptLineArt) != 0) return kOptLineArt;
  if ((mode & kOptImage) != 0) return kOptImage;
  return 0;
}

// Opens the database for a builder and drops the media that are not to be
// listed; false after the common failure (or, for the paper list, before
// it: see there).
bool openFiltered(CWnd& page, const std::u16string& errorText, LoadedMediaDb& db) {
  // databaseFailure returns 0, so this comparison always yields false after the message is shown.
  // The filter call that follows removes hidden media from the loaded image.
  if (!db.load(gSettings[SettingKey::Device_ID])) return databaseFailure(page, errorText) != 0;
  (void)clip3FilterByMask(db.image(), kClip3AttrHidden, 1);
  return true;
}

// Sets the chosen optimisation mode for the paper; true when the mode-entry
// queries may follow.
bool setChosenOptMode(void* image) {
  // Short-circuits when no mode is chosen, so clip3SetOptMode is not called. Callers then skip
  // readModeEntry and keep their zeroed flags and default mode.
  const std::uint32_t mode = chosenOptMode();
  return mode != 0 && clip3SetOptMode(image, mediaIdOf(gSettings[SettingKey::ClipID]), mode) != 0;
}

// The paper's optimisation-mode mask; false when the paper has no detail data.
bool optModeMask(void* image, std::uint32_t& mask) {
  // Zeroed first, so a failed query leaves an empty mask.
  mask = 0;
  return clip3GetOptModeMask(image, mediaIdOf(gSettings[SettingKey::ClipID]), 1, &mask) != 0;
}

// The quality-mode queries of an optimisation mode that is set: the rows at
// the configured resolution, the default print mode and the quality flags.
bool readModeEntry(CWnd& page, void* image, std::uint16_t defaultMode[3], std::uint32_t& flags) {
  // The three queries run in order and stop at the first one that does not answer 1.
  // CheckQualityLevels also marks gUiQuality as it goes, so that working set must be cleared
  // beforehand.
  const std::uint16_t id = mediaIdOf(gSettings[SettingKey::ClipID]);
  return CheckQualityLevels(page, image) == 1 &&
         clip3GetDefaultPrintMode(image, id, chosenOptMode(), defaultMode) == 1 &&
         clip3GetQualityFlags(image, id, &flags) == 1;
}

}  // namespace

// The image is cleared first, so any false return leaves it empty.
bool LoadedMediaDb::load(std::int32_t deviceId) {
  m_image.clear();
  std::array<char16_t, kDriverDirectoryChars> wideDir{};
  std::array<char, kDriverDirectoryChars> narrowDir{};
  // Both the wide and narrow directory buffers are filled. Only the wide one builds the path.
  if (!get_printer_driver_directory(wideDir, narrowDir)) return false;
  const int row = tables::deviceRowOf(deviceId);
  const std::u16string_view fileName = tables::mediaDbFileName(row);
  // A device row without a database file name fails here, before any file access.
  if (fileName.empty()) return false;
  const std::u16string path = std::u16string(wideDir.data()) + std::u16string(fileName);
  if (!fileExists(path)) return false;
  const std::string nativePath = zvwin::NativePath(path);
  // The first call, with no buffer, returns the size needed. The second fills a buffer of exactly
  // that size.
  const std::uint32_t size = clip3Load(nativePath.c_str(), nullptr, 0);
  if (size == 0) return false;
  m_image.assign(size, 0);
  if (clip3Load(nativePath.c_str(), m_image.data(), size) == 0) {
    // Emptied again so a failed second read never leaves a partial image behind.
    m_image.clear();
    return false;
  }
  return true;
}

// A source code of 0 or below accepts any of bits 0x0F00, and code 1 accepts 0x0080, 0x1000 or
// 0x2000. Any other code offers nothing. For example, mask 0x0200 is offered on source 0 but not
// on source 1.
bool sourceOffersMedia(std::int32_t mediaSourceCode, std::uint16_t supportMask) {
  if (mediaSourceCode <= 0) return (supportMask & 0x0F00u) != 0;
  if (mediaSourceCode == 1) return (supportMask & (0x0080u | 0x1000u | 0x2000u)) != 0;
  return false;
}

// For a nonzero configured resolution, code 1 matches only 300 and code 2 matches only 600.
bool printModeMatchesResolution(std::uint16_t code, float configuredResolution) {
  const float at300 = code == 1 ? 300.0f : 0.0f;
  const float at600 = code == 2 ? 600.0f : 0.0f;
  return at300 == configuredResolution || at600 == configuredResolution;
}

// The page argument is unused. The result is compared with 1 by readModeEntry.
int CheckQualityLevels(CWnd&, void* image) {
  return markSupportedQualities(image, mediaIdOf(gSettings[SettingKey::ClipID]),
                                gSettings.configuredResolution, printModeMatchesResolution, gUiQuality);
}

// The driver-missing message formatted with the model name of the stored device. The list builders
// show it when they fail.
std::u16string driverMissingText() {
  const int row = tables::deviceRowOf(gSettings[SettingKey::Device_ID]);
  const std::u16string model(tables::deviceModelName(row));
  const std::u16string format(tables::thisBuildTables().message(tables::Message::DriverNotInstalled));
  return zvwin::FormatW(format.c_str(), model.c_str());
}

// This builder does not go through openFiltered. Hidden media are instead skipped by their flags
// further down. It returns the database's media count, not the number of entries listed.
int FillPaperTypeList(CWnd& page, const std::u16string& errorText) {
  LoadedMediaDb db;
  if (!db.load(gSettings[SettingKey::Device_ID])) return databaseFailure(page, errorText);
  Clip3DbInfo info{};
  // Both an unreadable database header and an unknown format version end in the common failure.
  if (clip3GetDbInfo(db.image(), &info) == 0 ||
      !tables::isMediaDbFormat(info.formatVersion))
    return databaseFailure(page, errorText);

  const int n = clip3CountMedia(db.image());
  // Cleared together with the combo, so the list and the combo describe the same entries.
  MediaList.clear();
  CComboBox* combo = comboOf(page, kPaperCombo);
  resetCombo(combo);
  const tables::Tables texts = tables::thisBuildTables();
  const char* language = ThisBuild().mediaNameLanguage;
  // Media positions are counted from 1 up to n.
  for (int j = 1; j <= n; ++j) {
    std::uint16_t id = 0;
    // A failed per-media query ends the fill with 0 and no message. Entries already added stay in
    // the combo and in MediaList.
    if (clip3GetMediaId(db.image(), j, &id) == 0) return 0;
    std::uint16_t type = 0, mediaClass = 0;
    if (clip3GetMediaType(db.image(), id, &type, &mediaClass) == 0) return 0;
    const int category = tables::mediaCategoryOfType(type);
    const std::uint16_t support = clip3GetSupportMask(db.image(), id, 1);

    // The database fills the whole field when the name does: it is cut there.
    char field[kClip3NameSize + 1] = {};
    std::string name;
    // The field is one byte longer than the name size and starts zeroed. strnlen then bounds the
    // copy even when the database fills the whole field.
    const int length = clip3GetMediaName(db.image(), id, language, field);
    if (length > 0)
      name.assign(field, strnlen(field, kClip3NameSize));
    else
      name = texts.fallbackMediaName(id);

    std::uint32_t attributes = 0;
    (void)clip3GetMediaFlags(db.image(), id, &attributes);
    if (name.empty() || (attributes & kClip3AttrHidden) != 0 || support == 0) continue;
    if (!sourceOffersMedia(gSettings.MediaSourceCode, support)) continue;

    // The paper's item data is the clip id. The settings page copies it into ClipID when the paper
    // is chosen.
    const std::int32_t clipId = clipIdOf(id);
    const int index = addEntry(combo, name, clipId);
    if (index < 0) continue;  // the list holds what the combo holds
    MediaList.push_back({index, category, name});
    // The stored paper counts as found only when both the stored index and the stored clip id land
    // on the same entry. For example, stored kind 3 must be the entry at index 3 with that same
    // id.
    if (index == gSettings[SettingKey::Paper_Kind] && clipId == gSettings[SettingKey::ClipID])
      gSettings.paperNotFound = 0;
  }
  return n;
}

// Returns 0 only after a failure. Otherwise it returns the number of combo entries, or 1 when none
// were added, so an empty combo still counts as success.
int FillPriorityList(CWnd& page, const std::u16string& errorText) {
  LoadedMediaDb db;
  if (!openFiltered(page, errorText, db)) return 0;
  std::uint32_t mask = 0;
  if (!optModeMask(db.image(), mask)) return databaseFailure(page, errorText);

  CComboBox* combo = comboOf(page, kPriorityCombo);
  resetCombo(combo);
  // These values are reset because they describe only the paper whose mask is read now.
  gSettings.priorityDefault = 0;
  gSettings.lineArtOffered = 0;
  priorityCount = 0;
  priorityKinds = 0;
  const tables::Tables texts = tables::thisBuildTables();
  const std::int32_t stored = gSettings[SettingKey::PriorityPicture];
  const std::int32_t optMode = gSettings[SettingKey::ClipOptMode];
  int last = -1;
  struct Offer {
    std::uint32_t bit;
    int textRow;
    int kindBit;
  };
  // The image entry first, then line art and text.
  static constexpr Offer kOffers[] = {{kOptImage, 1, 0x2}, {kOptLineArt, 0, 0x1}};
  for (const Offer& offer : kOffers) {
    if ((mask & offer.bit) == 0) continue;
    const int index = addEntry(combo, texts.priorityText(offer.textRow),
                               static_cast<std::int32_t>(offer.bit));
    if (index >= 0) last = index;
    // The stored priority is found only when its index is present and the stored ClipOptMode holds
    // that entry's bit.
    if (index >= 0 && index == stored && (optMode & static_cast<std::int32_t>(offer.bit)) != 0)
      gSettings.priorityNotFound = 0;
    ++priorityCount;
    priorityKinds |= offer.kindBit;
  }
  // When line art is offered beside the image entry, line art sits at index 1 and becomes the
  // default. For example, mask 6 gives default 1, mask 2 gives default 0, and mask 4 leaves it 0.
  if ((mask & kOptLineArt) != 0) {
    gSettings.priorityDefault = 1;
    gSettings.lineArtOffered = 1;
  }
  if (mask == kOptLineArt) gSettings.priorityDefault = 0;
  return last + 1 > 0 ? last + 1 : 1;
}

// Returns 0 after a failure, -1 when nothing is offered (controls disabled, print method and
// resolution cleared), and otherwise the number of entries. The caller must clear gUiQuality
// first.
int FillQualityList(CWnd& page, const std::u16string& errorText) {
  LoadedMediaDb db;
  if (!openFiltered(page, errorText, db)) return 0;
  std::uint32_t mask = 0;
  if (!optModeMask(db.image(), mask)) return databaseFailure(page, errorText);

  std::uint16_t defaultMode[3] = {};
  std::uint32_t flags = 0;
  // When no optimisation mode is chosen, the mode-entry queries are skipped. The flags then stay 0
  // and the default mode stays all zero.
  if (setChosenOptMode(db.image()) && !readModeEntry(page, db.image(), defaultMode, flags))
    return databaseFailure(page, errorText);

  // Both controls are enabled up front. They are disabled again below when the list turns out
  // empty.
  enableControl(page, kQualityCombo, true);
  enableControl(page, kQualityLabel, true);
  CComboBox* combo = comboOf(page, kQualityCombo);
  resetCombo(combo);

  const QualitySet inUse = tables::qualitySetOf(flags);
  bool anyRow = false;
  // Looks across both quality sets, not just the one in use, to decide whether the paper has any
  // quality row at all.
  for (const QualitySet set : {QualitySet::A, QualitySet::B})
    for (int row = 0; row < tables::kQualityRows; ++row)
      anyRow = anyRow || gUiQuality.setPair(set, row).printMethod != 0;
  if (!anyRow) {
    enableControl(page, kQualityCombo, false);
    enableControl(page, kQualityLabel, false);
    gSettings[SettingKey::ClipPrintMethod] = 0;
    gSettings[SettingKey::ClipRes] = 0;
    for (int row = 0; row < tables::kQualityRows; ++row)
      (void)gUiQuality.setOffered(row, gUiQuality.setPair(inUse, row));
    return -1;
  }

  // The default falls to entry 0 unless a row's print method matches the database's default mode.
  gSettings[SettingKey::PrintQuaDefault] = 0;
  const tables::Tables texts = tables::thisBuildTables();
  int last = -1;
  for (int row = 0; row < tables::kQualityRows; ++row) {
    const QualityPair pair = gUiQuality.setPair(inUse, row);
    if (pair.printMethod == 0) continue;
    // Quality entries carry no useful item data. Their meaning lives in gUiQuality's offered slot
    // at the same combo index.
    const int index = addEntry(combo, texts.qualityText(inUse, row), 0);
    if (index < 0) continue;
    last = index;
    if (pair.printMethod == defaultMode[0]) gSettings[SettingKey::PrintQuaDefault] = index;
    if (index == gSettings[SettingKey::PrintQuality] &&
        pair.printMethod == gSettings[SettingKey::ClipPrintMethod])
      gSettings.qualityNotFound = 0;
    (void)gUiQuality.setOffered(index, pair);
  }
  // Rows only of the other set leave this set's list empty: nothing offered.
  if (last < 0) {
    enableControl(page, kQualityCombo, false);
    enableControl(page, kQualityLabel, false);
    gSettings[SettingKey::ClipPrintMethod] = 0;
    gSettings[SettingKey::ClipRes] = 0;
    return -1;
  }
  return last + 1;
}

// Returns 0 after a failure and -1 when colour capability is -2, with the controls disabled.
// Otherwise it returns the entry count, or 1 for an empty list, which choose later disables.
int FillColorModeList(CWnd& page, const std::u16string& errorText) {
  LoadedMediaDb db;
  if (!openFiltered(page, errorText, db)) return 0;
  std::uint32_t mask = 0;
  if (!optModeMask(db.image(), mask)) return databaseFailure(page, errorText);

  std::uint32_t flags = 0;
  // Without a chosen optimisation mode the flags stay 0. No entry is then offered and the combo
  // stays empty.
  if (setChosenOptMode(db.image()) &&
      clip3GetQualityFlags(db.image(), mediaIdOf(gSettings[SettingKey::ClipID]), &flags) != 1)
    return databaseFailure(page, errorText);

  enableControl(page, kColourModeCombo, true);
  enableControl(page, kColourModeLabel, true);
  CComboBox* combo = comboOf(page, kColourModeCombo);
  resetCombo(combo);
  // A capability of -2 offers no colour modes at all.
  if (gSettings.colorCapability == -2) {
    enableControl(page, kColourModeCombo, false);
    enableControl(page, kColourModeLabel, false);
    return -1;
  }

  struct Offer {
    std::uint32_t flag;
    int textRow;
    std::int32_t data;
  };
  // Colour, colour (CAD) on a colour configuration; monochrome, monochrome
  // with black ink otherwise.
  static constexpr Offer kColour[] = {{0x1, 0, 0}, {0x8, 1, 1}};
  static constexpr Offer kMono[] = {{0x2, 2, 1}, {0x10, 3, 0}};
  // Item data 1 marks the second colour entry and the first monochrome entry. The page stores it
  // as SelectedColor or SelectedMono.
  const bool colour = gSettings.colorCapability > 0;
  const std::int32_t selected = colour ? gSettings[SettingKey::SelectedColor] : gSettings[SettingKey::SelectedMono];
  const tables::Tables texts = tables::thisBuildTables();
  int last = -1;
  for (const Offer& offer : colour ? std::span<const Offer>(kColour) : std::span<const Offer>(kMono)) {
    if ((flags & offer.flag) == 0) continue;
    const int index = addEntry(combo, texts.colourModeText(offer.textRow), offer.data);
    if (index < 0) continue;
    last = index;
    // Found only when the stored index holds the entry whose item data equals the stored
    // selection.
    if (index == gSettings[SettingKey::ColorMode] && selected == offer.data) gSettings.colorModeNotFound = 0;
  }
  return last + 1 > 0 ? last + 1 : 1;
}

// Returns 0 after a failure or when no print mode is known. Returns 1 when the economy flag could
// be read.
int UpdateEconomyCheck(CWnd& page, const std::u16string& errorText) {
  LoadedMediaDb db;
  if (!openFiltered(page, errorText, db)) return 0;
  std::uint32_t mask = 0;
  if (!optModeMask(db.image(), mask)) return databaseFailure(page, errorText);
  std::uint16_t defaultMode[3] = {};
  std::uint32_t qualityFlags = 0;
  if (setChosenOptMode(db.image()) && !readModeEntry(page, db.image(), defaultMode, qualityFlags))
    return databaseFailure(page, errorText);

  auto* check = static_cast<CButton*>(page.GetDlgItem(kEconomyCheck));
  // A stored quality outside the offered list has no print mode to ask.
  const std::int32_t quality = gSettings[SettingKey::PrintQuality];
  std::uint16_t flags = 0;
  // The range check comes first, so offered() is never called with a stored quality outside
  // 0..kQualityRows-1.
  const bool known = quality >= 0 && quality < tables::kQualityRows &&
                     clip3GetPrintModeFlags(
                         db.image(), mediaIdOf(gSettings[SettingKey::ClipID]),
                         static_cast<std::uint16_t>(gSettings[SettingKey::ClipPrintMethod]),
                         gUiQuality.offered(quality).resolutionEntry, &flags) == 1;
  if (!known) {
    gSettings[SettingKey::PrintEco] = 0;
    if (check) check->SetCheck(BST_UNCHECKED);
    enableControl(page, kEconomyCheck, false);
    return 0;
  }
  // Only a print mode with the economy flag enables the check. The check then shows the stored
  // value.
  if ((flags & tables::kPrintModeEconomy) != 0) {
    enableControl(page, kEconomyCheck, true);
    if (check) check->SetCheck(gSettings[SettingKey::PrintEco] != 0 ? BST_CHECKED : BST_UNCHECKED);
  } else {
    gSettings[SettingKey::PrintEco] = 0;
    if (check) check->SetCheck(BST_UNCHECKED);
    enableControl(page, kEconomyCheck, false);
    (void)page.UpdateData(TRUE);
  }
  return 1;
}

// Disabled first, then enabled only on a colour configuration whose selected colour entry carries
// item data 1.
void UpdateCompatButton(CWnd& page) {
  enableControl(page, kCompatButton, false);
  if (gSettings.colorCapability > 0 && gSettings[SettingKey::SelectedColor] != 0)
    enableControl(page, kCompatButton, true);
}

}  // namespace zv::ui
