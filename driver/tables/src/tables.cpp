/*
 * Implements the checked look-ups over the fixed tables. Option codes and texts go through
 * kOptionTables. A build's paper row is mapped through its host version's index list into
 * kPaperSizes. Texts come from the generated texts, by build and group. The compile-time checks at
 * the top tie the data together, so an edit that breaks a count or a row index fails the build.
 * Each look-up turns a bad table, row or build into an empty view, -1 or 0.
 */
#include "zv/tables.h"

#include <algorithm>
#include <array>
#include <span>

#include "zv/texts.h"

namespace zv::tables {
namespace {

// Pins the table sizes that the build records and the text layout count on.
static_assert(kFallbackMedia.size() == 104);
static_assert(kHost10PaperRows.size() == 52 && kHost9PaperRows.size() == 47);
// The drying, lead-margin and cut-speed tables must start with the printer's own setting in row 0.
static_assert(kDryPageCodes[0] == kPrinterSettingCode && kDryScanCodes[0] == kPrinterSettingCode &&
              kLeadMarginCodes[0] == kPrinterSettingCode && kCutSpeedCodes[0] == kPrinterSettingCode);

// Each model and file name plus its NUL must fit the 64-unit wide field; the empty rows 1 to 3
// always fit.
constexpr bool deviceNamesFit() {
  for (std::size_t i = 0; i < kDeviceRows; ++i)
    if (kDeviceModelNames[i].size() + 1 > kDeviceNameChars ||
        kMediaDbFileNames[i].size() + 1 > kDeviceNameChars)
      return false;
  return true;
}
static_assert(deviceNamesFit());

// The build records and the paper tables must agree on the row counts.
constexpr bool paperCountsAgree() {
  // For example, a host-9 build record must give 47, the length of kHost9PaperRows.
  for (const BuildConstants& b : kBuilds) {
    if (static_cast<std::size_t>(b.paperSizeCount) != paperRowsOfHost(b.hostVersion).size())
      return false;
  }
  return true;
}
static_assert(paperCountsAgree());

// Every index in a host's row list must name a row of kPaperSizes, which lets paperSizeAt index
// without a further check.
constexpr bool paperRowsInRange(std::span<const std::uint8_t> rows) {
  for (std::uint8_t r : rows)
    if (r >= kPaperSizes.size()) return false;
  return true;
}
static_assert(paperRowsInRange(kHost10PaperRows) && paperRowsInRange(kHost9PaperRows));

// Values and text group of each option table, in the order of OptionTable.
struct OptionTableRow {
  // A view of the namespace-level array, so its size is the row count that optionRowCount reports.
  std::span<const std::int32_t> codes;
  TextGroup texts;
};
// Indexed by the OptionTable value, so the order of these rows must follow the enum's.
constexpr std::array<OptionTableRow, kOptionTableCount> kOptionTables{{
    {kColourMatchValues, TextGroup::ColourMatch},
    {kBrightnessValues, TextGroup::Brightness},
    {kCadProfileValues, TextGroup::CadProfile},
    {kDryPageCodes, TextGroup::DryPage},
    {kDryScanCodes, TextGroup::DryScan},
    {kLeadMarginCodes, TextGroup::LeadMargin},
    {kCutSpeedCodes, TextGroup::CutSpeed},
}};

// nullptr for a value that names no table.
const OptionTableRow* findOptionTable(OptionTable table) {
  // A value cast from any int may name no table, so the range is checked before indexing.
  const int t = static_cast<int>(table);
  if (t < 0 || t >= kOptionTableCount) return nullptr;
  return &kOptionTables[static_cast<std::size_t>(t)];
}

// Host version 10 takes all 52 rows; any other version takes the 47 rows of host 9.
std::span<const std::uint8_t> paperRowsOf(BuildIndex build) {
  return paperRowsOfHost(BuildRecord(build).hostVersion);
}

// The size behind a row of the build's paper table; nullptr outside it.
const PaperSizeRow* paperSizeAt(BuildIndex build, int row) {
  // An unknown build gives nullptr before its record is read.
  if (!KnownBuild(build) || row < 0) return nullptr;
  const std::span<const std::uint8_t> rows = paperRowsOf(build);
  if (static_cast<std::size_t>(row) >= rows.size()) return nullptr;
  // The mapping has two steps: the build's row picks an index, and the index picks the size. On
  // host 9, row 33 gives index 38 (INCH_20X24), because the five DIN_C rows are skipped.
  return &kPaperSizes[rows[static_cast<std::size_t>(row)]];
}

}  // namespace

int optionRowCount(OptionTable table) {
  const OptionTableRow* t = findOptionTable(table);
  return t ? static_cast<int>(t->codes.size()) : 0;
}

std::int32_t optionCode(OptionTable table, int row) {
  const OptionTableRow* t = findOptionTable(table);
  if (!t || row < 0 || static_cast<std::size_t>(row) >= t->codes.size()) return -1;
  return t->codes[static_cast<std::size_t>(row)];
}

std::u16string_view deviceModelName(int deviceId) {
  if (deviceId < 0 || deviceId >= kDeviceRows) return {};
  return kDeviceModelNames[static_cast<std::size_t>(deviceId)];
}

std::u16string_view mediaDbFileName(int deviceId) {
  if (deviceId < 0 || deviceId >= kDeviceRows) return {};
  return kMediaDbFileNames[static_cast<std::size_t>(deviceId)];
}

int mediaCategoryOfType(std::int32_t mediaType) {
  for (const FallbackMediaRow& row : kFallbackMedia) {
    // The first match wins. For example, media type 39 finds the first photo row and gives
    // category 2.
    if (std::find(row.typeCodes.begin(), row.typeCodes.end(), mediaType) != row.typeCodes.end())
      return row.category;
  }
  return -1;
}

int fallbackMediaRowOfId(std::uint32_t mediaId) {
  for (std::size_t i = 0; i < kFallbackMedia.size(); ++i)
    if (kFallbackMedia[i].mediaId == mediaId) return static_cast<int>(i);
  return -1;
}

std::string_view Tables::qualityText(QualitySet set, int row) const {
  switch (set) {
    case QualitySet::A: return texts::Narrow(build_, TextGroup::QualityA, row);
    case QualitySet::B: return texts::Narrow(build_, TextGroup::QualityB, row);
  }
  // Reached only for a QualitySet value outside A and B.
  return {};
}

std::string_view Tables::priorityText(int row) const {
  return texts::Narrow(build_, TextGroup::Priority, row);
}

std::string_view Tables::colourModeText(int row) const {
  return texts::Narrow(build_, TextGroup::ColourMode, row);
}

std::string_view Tables::optionText(OptionTable table, int row) const {
  const OptionTableRow* t = findOptionTable(table);
  return t ? texts::Narrow(build_, t->texts, row) : std::string_view{};
}

std::string_view Tables::categoryText(int row) const {
  return texts::Narrow(build_, TextGroup::Category, row);
}

std::string_view Tables::fallbackMediaName(std::uint32_t mediaId) const {
  // An unknown id reaches the text look-up as row -1.
  return fallbackMediaNameAt(fallbackMediaRowOfId(mediaId));
}

std::string_view Tables::fallbackMediaNameAt(int row) const {
  return texts::Narrow(build_, TextGroup::MediaName, row);
}

int Tables::paperSizeCount() const {
  // An unknown build counts 0 rows, so findPaperSizeRow finds nothing for it.
  return KnownBuild(build_) ? static_cast<int>(paperRowsOf(build_).size()) : 0;
}

std::u16string_view Tables::paperSizeName(int row) const {
  // The generated names follow the build's own row order.
  return texts::Wide(build_, TextGroup::PaperName, row);
}

std::u16string_view Tables::paperSizeKey(int row) const {
  const PaperSizeRow* size = paperSizeAt(build_, row);
  return size ? size->key : std::u16string_view{};
}

std::int32_t Tables::paperSizeCode(int row) const {
  const PaperSizeRow* size = paperSizeAt(build_, row);
  if (!size) return -1;
  // The JIS_B4 row holds the marker kCodeOfBuild and takes its real code from the build record.
  return size->code == kCodeOfBuild ? constants().jisB4Code : size->code;
}

int Tables::findPaperSizeRow(std::u16string_view mediaSizeName) const {
  const int rows = paperSizeCount();
  for (int i = 0; i < rows; ++i) {
    const std::u16string_view name = paperSizeName(i);
    // An empty name would match every input, so it is skipped. Otherwise a configured name that
    // begins with a row's whole name matches that row, even if more text follows.
    if (!name.empty() && mediaSizeName.starts_with(name)) return i;
  }
  return -1;
}

std::int32_t Tables::paperSizeCodeOf(std::u16string_view mediaSizeName) const {
  // When no row matches, row -1 reaches paperSizeCode, which returns -1, the custom-size code.
  return paperSizeCode(findPaperSizeRow(mediaSizeName));
}

std::u16string_view Tables::message(Message id) const {
  // The Message values serve directly as the row numbers of the message group.
  return texts::Wide(build_, TextGroup::Message, static_cast<int>(id));
}

}  // namespace zv::tables
