#pragma once
// The job's colour tables: before a job is spooled the device looks its paper
// up in the printer's media database, checks that the chosen quality exists
// for that paper at the device's resolution, and leaves seven tables in the
// temporary folder (each as the database's blob, "<name>.dat", and as the
// entry the colour options select, decoded, "<name>.tbl"). The job header
// then downloads six of them to the printer.
//
// All of it is module-level, as the rest of the job: one job at a time per
// process.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zv/clip3.h"
#include "zv/tables.h"

class HPGL2_Driver;

namespace zv {

// The seven tables, in the order they are prepared.
enum class ColourTable : int { Csc1, InGamma, Csc2, OutGamma, Ed, ResoParam, Index };
inline constexpr int kColourTableCount = 7;

// File stem of a table ("csc1", "ingamma", ...).
[[nodiscard]] std::u16string_view colourTableStem(ColourTable table) noexcept;

// What selects the entry of each table.
struct EntryChoice {
  int colourOutput = 0;   // 1 colour, 0 monochrome
  long selectedColor = 0;
  long selectedMono = 0;
  long profile = 0;       // row of the CAD profile table
  long colorMatch = 0;    // row of the colour-matching table
  long printEco = 0;
};

// The entry name of a table for these options; null when an option that the
// choice reads lies outside its table.
[[nodiscard]] const char* colourTableEntryName(ColourTable table, const EntryChoice& choice) noexcept;

// What the preparation keeps for the job's colour objects, its header and its
// job-attribute record. Refreshed by every preparation; a refused one leaves
// what it reached.
struct MediaTableValues {
  int xResolution = 0;
  int colourOutput = 0;
  long brightnessRow = 0;  // row of the brightness table
  int emphasis = 0;        // the emphasis setting of the colour mode
  std::uint16_t mediaType = 0;
  std::uint16_t mediaClass = 0;
  std::uint16_t databaseCode = 0;
  std::u16string databasePath;  // wide; empty until a driver folder was found
  std::u16string tempFolder;    // wide, with its final separator
  Clip3TableSelector selector{};
  // The driver's own quality pairs (the settings pages keep theirs).
  tables::QualityWorkingSet quality;
};
extern MediaTableValues gMediaTables;

// 1 when the seven tables are in place (or were left out as the database
// gives them), 0 after a message box. Throws the severe error of the
// begin-picture site when there is no printer-driver folder. May rewrite
// ClipPrintMethod and ClipRes of DriverSettings to the matching quality.
[[nodiscard]] int prepareMediaColorTables(HPGL2_Driver& device);

// The media database image of the file at `path` (wide), zero-filled as the
// reader expects; null for no path or a file that cannot be loaded.
[[nodiscard]] std::unique_ptr<std::uint8_t[]> loadMediaImage(const std::u16string& path);

// The media id of the ClipID setting: 16 bits, stored sign-extended from
// 0x8000 up. False for a value no media id gives.
[[nodiscard]] bool checkedMediaIdOf(long setting, std::uint16_t& id);

// Narrows the image to the modes the job prints and sets the media's
// optimisation mode as the ClipOptMode setting asks (bit 0x2 line art and
// text before bit 0x4 image); `jobOptMode` gets the job's mode (3, 2, or -1
// for neither). False when the database refuses.
[[nodiscard]] bool selectOptMode(void* image, std::uint16_t id, long setting, int& jobOptMode);

// Whether a print mode of resolution code `code` prints at x resolution `xRes`.
using ModeMatch = bool (*)(std::uint16_t code, float xRes);

// Marks in both quality sets of `quality` the rows (method 4 row 0, 2 row 1,
// 1 row 2) that the media `id` of the image offers in a mode that `matches`
// the resolution: set A tries the resolution entries 4, 2, 1, 8, set B 8, 1,
// 2, 4, and the last match of each order wins. 1, or 0 when a print mode's
// parameters cannot be read. The driver and the settings pages share it,
// each with its own working set and matching rule.
[[nodiscard]] int markSupportedQualities(const void* image, std::uint16_t id, float xResolution,
                                         ModeMatch matches, tables::QualityWorkingSet& quality);

// Fills both quality sets of gMediaTables.quality with what the media ClipID
// supports at the kept x resolution; 1, or 0 when a print mode's parameters
// cannot be read.
[[nodiscard]] int buildModeSupportTable(const void* image);

// 1 when a file search for the wide path finds something, else 0.
[[nodiscard]] int fileExists(std::u16string_view path);

// The temporary folder as the system answers it, with its final separator;
// empty when it cannot be asked.
[[nodiscard]] std::u16string temporaryFolder();

// Sends one table file into the spool: 0 when it was handled (also when it
// could not be read, which sends nothing for it), -1 when it cannot be opened
// (after the error line on the standard error stream) or held in memory.
[[nodiscard]] std::int16_t sendTableFile(HPGL2_Driver& device, std::u16string_view path);

}  // namespace zv
