#pragma once
// The basic page's lists that the printer's media database decides: papers,
// quality priorities, qualities, colour modes, and whether economy printing
// and the colour-compatibility button are offered.
//
// Every builder loads the database anew (the current paper may have changed
// since the last one) and reads and writes the settings block. A builder
// that cannot reach a usable database shows the build's "driver not
// installed" message owned by the page, ends the sheet with code 2 and
// answers 0; the page then stops what it was doing.

#include <afxwin.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zv/clip3.h"
#include "zv/tables.h"

namespace zv::ui {

// One paper of the paper list, in the order the list shows them.
struct MediaListEntry {
  int comboIndex = -1;  // its entry in the paper combo
  int category = -1;    // category 0..8 of the fallback table; -1 when its type is not there
  std::string name;     // the text shown, in the build's ANSI code page
};
// Grows with the database, so that the combo and the list always hold the
// same papers.
extern std::vector<MediaListEntry> MediaList;

// Of the last priority list: its number of entries, and bit 0 line art and
// text offered, bit 1 image offered.
extern int priorityCount;
extern int priorityKinds;

// The settings pages' own quality pairs (both quality sets and the offered
// list, `qualityPairs`); the driver keeps its own.
extern tables::QualityWorkingSet gUiQuality;

// Set once a builder has shown the database failure and ended the sheet.
extern bool gListsFailed;

// A media database loaded for one builder, freed with the object.
class LoadedMediaDb {
 public:
  LoadedMediaDb() = default;
  LoadedMediaDb(const LoadedMediaDb&) = delete;
  LoadedMediaDb& operator=(const LoadedMediaDb&) = delete;
  // The database of the model `deviceId` in the printer-driver folder; false
  // when the folder, the model's file or a loadable image is missing.
  [[nodiscard]] bool load(std::int32_t deviceId);
  [[nodiscard]] void* image() { return m_image.data(); }

 private:
  std::vector<std::uint8_t> m_image;
};

// The paper's media id, from ClipID's low 16 bits.
[[nodiscard]] constexpr std::uint16_t mediaIdOf(std::int32_t clipId) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(clipId) & 0xFFFFu);
}
// The combo's item data and ClipID of a media id: sign-extended from 16 bits.
[[nodiscard]] constexpr std::int32_t clipIdOf(std::uint16_t mediaId) {
  return static_cast<std::int16_t>(mediaId);
}

// The media-source rule of the paper list: source 0 (or less) lists papers
// with one of the support bits 0x100..0x800, source 1 those with 0x80,
// 0x1000 or 0x2000, any other source none.
[[nodiscard]] bool sourceOffersMedia(std::int32_t mediaSourceCode, std::uint16_t supportMask);

// Whether a print mode whose resolution code is `code` prints at the
// configured x resolution: code 1 at 300 dpi, code 2 at 600 dpi, and every
// code when no resolution is configured (0).
[[nodiscard]] bool printModeMatchesResolution(std::uint16_t code, float configuredResolution);

// Marks, in both quality sets of the pages' own pairs, the rows that the
// paper ClipID offers at the configured resolution (the last matching entry
// of each set's own order wins). 1, or 0 when a print mode cannot be read.
[[nodiscard]] int CheckQualityLevels(CWnd& page, void* image);

// A narrow text of the build's tables (its ANSI code page) as a control
// shows it; empty when it does not convert.
[[nodiscard]] std::u16string wideOfBuildText(std::string_view narrow);

// The page's control `id` as a combo box (null when the page has none), and
// its enabling; a control the page lacks is left alone.
[[nodiscard]] CComboBox* comboOf(CWnd& page, int id);
void enableControl(CWnd& page, int id, bool enable);

// Empties the combo, fills it with the texts of the fixed option table and
// selects `row`; a row outside the table leaves no entry selected.
void fillOptionCombo(CComboBox& combo, tables::OptionTable table, std::int32_t row);

// The error text of the builders: the build's "driver not installed" message
// with the model name of the current Device_ID (empty outside the model
// table).
[[nodiscard]] std::u16string driverMissingText();

[[nodiscard]] int FillPaperTypeList(CWnd& page, const std::u16string& errorText);
[[nodiscard]] int FillPriorityList(CWnd& page, const std::u16string& errorText);
[[nodiscard]] int FillQualityList(CWnd& page, const std::u16string& errorText);
[[nodiscard]] int FillColorModeList(CWnd& page, const std::u16string& errorText);
[[nodiscard]] int UpdateEconomyCheck(CWnd& page, const std::u16string& errorText);
void UpdateCompatButton(CWnd& page);

}  // namespace zv::ui
