// Fixed option and media tables of the plug-in.
//
// The driver and the settings pages share these tables because the settings
// store row numbers that the driver later turns into printer codes. Every
// look-up is checked: a row outside a table selects no row, which reads as an
// empty text, code -1 or "not found" (-1), never memory outside the table.
//
// Texts are per build. Tables(build) gives the view of any build (tests look
// at all eight side by side); a plug-in module uses thisBuildTables(). Narrow
// texts are bytes in the build's ANSI code page, wide texts UTF-16; the
// storage behind every returned view is NUL-terminated.
//
// The quality pairs are working storage and live in QualityWorkingSet, of
// which each user (driver, settings pages) keeps its own copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zv/build.h"
#include "zv/table_data.h"

namespace zv::tables {

enum class QualitySet : int { A = 0, B = 1 };

// Build-independent numbers -------------------------------------------------

// Rows of an option table; 0 for an unknown table.
[[nodiscard]] int optionRowCount(OptionTable table);
// The value or printer code of a row; -1 outside the table.
[[nodiscard]] std::int32_t optionCode(OptionTable table, int row);

// Model and media-database file name of a device row (wide, "qRT480" and
// "\ZVMDB7AM.CIP" for row 0); empty for rows 1 to 3 and outside the table.
[[nodiscard]] std::u16string_view deviceModelName(int deviceId);
[[nodiscard]] std::u16string_view mediaDbFileName(int deviceId);

// Category (0..8) of the first fallback row whose type codes hold the media
// type; -1 when no row does.
[[nodiscard]] int mediaCategoryOfType(std::int32_t mediaType);
// Row of the fallback media table with this media id (the database's
// unsigned 16-bit id); -1 when none.
[[nodiscard]] int fallbackMediaRowOfId(std::uint32_t mediaId);

// Rules the plug-in, the driver and the settings pages agree on -------------

// The media database format this driver reads, as the database's info gives
// it (four bytes, the NUL included).
inline constexpr char kMediaDbFormat[4] = {'3', '.', '0', '\0'};
[[nodiscard]] constexpr bool isMediaDbFormat(const char (&version)[4]) {
  for (std::size_t i = 0; i < sizeof kMediaDbFormat; ++i)
    if (version[i] != kMediaDbFormat[i]) return false;
  return true;
}

// The device row a Device_ID setting names; -1 (no model, no database)
// outside the table.
[[nodiscard]] constexpr int deviceRowOf(long long deviceId) {
  return deviceId >= 0 && deviceId < kDeviceRows ? static_cast<int>(deviceId) : -1;
}

// A media's quality flags with this bit take their levels from set B.
inline constexpr std::uint32_t kQualityFlagSetB = 0x100;
[[nodiscard]] constexpr QualitySet qualitySetOf(std::uint32_t qualityFlags) {
  return (qualityFlags & kQualityFlagSetB) != 0 ? QualitySet::B : QualitySet::A;
}

// A print mode's flags with this bit offer economy printing.
inline constexpr std::uint16_t kPrintModeEconomy = 0x100;

// Texts and per-build numbers ---------------------------------------------

class Tables {
 public:
  constexpr explicit Tables(BuildIndex build) : build_(build) {}

  [[nodiscard]] constexpr BuildIndex build() const { return build_; }
  [[nodiscard]] const BuildConstants& constants() const { return BuildRecord(build_); }

  // Narrow texts (the build's ANSI code page).
  [[nodiscard]] std::string_view qualityText(QualitySet set, int row) const;
  [[nodiscard]] std::string_view priorityText(int row) const;    // rows 0..1
  [[nodiscard]] std::string_view colourModeText(int row) const;  // rows 0..3
  [[nodiscard]] std::string_view optionText(OptionTable table, int row) const;
  [[nodiscard]] std::string_view categoryText(int row) const;    // rows 0..9, 9 empty
  // Display name of the fallback row with this media id; empty when none.
  [[nodiscard]] std::string_view fallbackMediaName(std::uint32_t mediaId) const;
  [[nodiscard]] std::string_view fallbackMediaNameAt(int row) const;

  // Paper sizes: 52 rows in the host-10 builds, 47 in the host-9 builds.
  [[nodiscard]] int paperSizeCount() const;
  [[nodiscard]] std::u16string_view paperSizeName(int row) const;  // wide
  [[nodiscard]] std::u16string_view paperSizeKey(int row) const;
  [[nodiscard]] std::int32_t paperSizeCode(int row) const;  // -1 outside
  // First row whose whole name begins the configured media size name; -1
  // when none (an empty name matches nothing). Longer names that begin with a
  // shorter one stand first, so the first match is the most specific.
  [[nodiscard]] int findPaperSizeRow(std::u16string_view mediaSizeName) const;
  // The code of that row; -1 (custom size) when none.
  [[nodiscard]] std::int32_t paperSizeCodeOf(std::u16string_view mediaSizeName) const;

  // Message texts (wide); 2 and 3 hold one "%s" for the model name.
  [[nodiscard]] std::u16string_view message(Message id) const;

 private:
  BuildIndex build_;
};

// The tables of the build this module belongs to.
[[nodiscard]] inline Tables thisBuildTables() { return Tables(ThisBuild().index); }

// Working storage of the quality levels ------------------------------------

// The pairs of both quality sets and the offered-quality list
// (`qualityPairs`). A new set (default-constructed, or from
// makeQualityWorkingSet()) holds the starting values; the driver and the
// settings pages each keep their own and never share it.
class QualityWorkingSet {
 public:
  QualityWorkingSet();

  // Every pair of both sets and of the offered list set to (0, 0), as before
  // a rebuild of the quality levels.
  void clear();

  // The pair of a row of a quality set; (0, 0) outside the set.
  [[nodiscard]] QualityPair setPair(QualitySet set, int row) const;
  // False, and nothing written, outside the set.
  [[nodiscard]] bool setSetPair(QualitySet set, int row, QualityPair pair);

  // The offered-quality list (`qualityPairs`), one pair per entry of the
  // quality list; (0, 0) outside it.
  [[nodiscard]] QualityPair offered(int index) const;
  [[nodiscard]] bool setOffered(int index, QualityPair pair);

  friend bool operator==(const QualityWorkingSet&, const QualityWorkingSet&) = default;

 private:
  QualityPair sets_[2][kQualityRows]{};
  QualityPair offered_[kQualityRows]{};
};

// A new working set with the starting values of the tables.
[[nodiscard]] QualityWorkingSet makeQualityWorkingSet();

}  // namespace zv::tables
