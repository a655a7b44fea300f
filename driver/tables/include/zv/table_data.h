// Numbers of the fixed option and media tables, and the layout of their
// translated texts.
//
// The numbers are the same in every build; the texts differ per language and
// come from the UTF-8 master files in resources/texts, converted at build
// time into the build's ANSI code page (narrow texts) or UTF-16 (wide texts).
// The text generator includes this header, so row counts, media ids and paper
// keys are written down once, here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zv::tables {

// ---- quality sets --------------------------------------------------------

// One quality level: print method (4 finest, 2, 1 fastest) and resolution
// entry (bits 1, 2, 4, 8). Zeros mean the level is not offered.
struct QualityPair {
  std::uint16_t printMethod = 0;
  std::uint16_t resolutionEntry = 0;
  friend constexpr bool operator==(const QualityPair&, const QualityPair&) = default;
};

inline constexpr int kQualityRows = 3;
// Starting pairs of the rows of both quality sets (row 0 the finest).
inline constexpr std::array<QualityPair, kQualityRows> kQualitySetStartPairs{{
    {4, 1}, {2, 1}, {1, 1}}};
// Starting values of the offered-quality list.
inline constexpr std::array<QualityPair, kQualityRows> kOfferedStartPairs{{
    {1, 1}, {2, 1}, {4, 1}}};

// ---- option tables (text + 32-bit value) ---------------------------------

enum class OptionTable : int {
  ColourMatch,  // value selects the colour-space table of the job
  Brightness,   // value handed to the colour preprocessing
  CadProfile,   // value equals the row
  DryPage,      // printer codes from here on; row 0 is the printer's own setting
  DryScan,
  LeadMargin,
  CutSpeed,
};
inline constexpr int kOptionTableCount = 7;

inline constexpr std::array<std::int32_t, 4> kColourMatchValues{1, 3, 2, 0};
inline constexpr std::array<std::int32_t, 5> kBrightnessValues{-10, -5, 0, 5, 10};
inline constexpr std::array<std::int32_t, 6> kCadProfileValues{0, 1, 2, 3, 4, 5};
inline constexpr std::array<std::int32_t, 9> kDryPageCodes{2, 3, 33, 4, 34, 6, 7, 8, 9};
inline constexpr std::array<std::int32_t, 7> kDryScanCodes{2, 3, 10, 11, 12, 13, 14};
inline constexpr std::array<std::int32_t, 3> kLeadMarginCodes{2, 35, 17};
inline constexpr std::array<std::int32_t, 4> kCutSpeedCodes{2, 32, 21, 27};

// The printer's own setting; row 0 of the drying, lead-margin and cut-speed
// tables carries it.
inline constexpr std::int32_t kPrinterSettingCode = 2;

// ---- media categories and the fallback media table -----------------------

inline constexpr int kCategoryRows = 10;  // rows 0..8 named, row 9 empty

struct FallbackMediaRow {
  std::uint32_t mediaId;
  std::int32_t category;
  std::array<std::int32_t, 5> typeCodes;
};

namespace detail {
inline constexpr std::array<std::int32_t, 5> kPlainTypes{3, 3, 3, 3, 3};
inline constexpr std::array<std::int32_t, 5> kPhotoTypes{38, 39, 39, 39, 39};
inline constexpr std::array<std::int32_t, 5> kCoatedTypes{36, 37, 37, 37, 37};
inline constexpr std::array<std::int32_t, 5> kFilmTypes{13, 40, 44, 4, 4};
inline constexpr std::array<std::int32_t, 5> kSpecialTypes{14, 14, 14, 14, 14};
inline constexpr std::array<std::int32_t, 5> kClothTypes{45, 45, 45, 45, 45};
inline constexpr std::array<std::int32_t, 5> kArtTypes{52, 52, 52, 52, 52};
inline constexpr std::array<std::int32_t, 5> kPopTypes{8, 8, 8, 8, 8};
}  // namespace detail

// Searched by media type (first row whose type codes hold it) and by media id
// (first row with that id). Ids are unique and the type-code sets of the
// groups do not overlap between categories, so the order inside a group does
// not matter.
inline constexpr std::array<FallbackMediaRow, 104> kFallbackMedia{{
    // plain papers, postcard, newsprint proof papers
    {0x100, 0, detail::kPlainTypes}, {0x101, 0, detail::kPlainTypes},
    {0x102, 0, detail::kPlainTypes}, {0x103, 0, detail::kPlainTypes},
    {0x104, 0, detail::kPlainTypes}, {0x105, 0, detail::kPlainTypes},
    {0x106, 0, detail::kPlainTypes}, {0x107, 0, detail::kPlainTypes},
    {0x108, 0, detail::kPlainTypes}, {0x10F, 0, detail::kPlainTypes},
    {0x201, 0, detail::kPlainTypes}, {0x202, 0, detail::kPlainTypes},
    // glossy and semi-glossy photo papers, photo cards
    {0x300, 2, detail::kPhotoTypes}, {0x301, 2, detail::kPhotoTypes},
    {0x302, 2, detail::kPhotoTypes}, {0x303, 2, detail::kPhotoTypes},
    {0x304, 2, detail::kPhotoTypes}, {0x305, 2, detail::kPhotoTypes},
    {0x306, 2, detail::kPhotoTypes}, {0x307, 2, detail::kPhotoTypes},
    {0x30A, 2, detail::kPhotoTypes}, {0x30B, 2, detail::kPhotoTypes},
    {0x30C, 2, detail::kPhotoTypes}, {0x30D, 2, detail::kPhotoTypes},
    {0x30F, 2, detail::kPhotoTypes}, {0x310, 2, detail::kPhotoTypes},
    {0x311, 2, detail::kPhotoTypes}, {0x312, 2, detail::kPhotoTypes},
    {0x31C, 2, detail::kPhotoTypes}, {0x323, 2, detail::kPhotoTypes},
    {0x613, 2, detail::kPhotoTypes}, {0x324, 2, detail::kPhotoTypes},
    {0x614, 2, detail::kPhotoTypes},
    // coated, heavyweight coated and semi-glossy papers
    {0x400, 1, detail::kCoatedTypes}, {0x401, 1, detail::kCoatedTypes},
    {0x402, 1, detail::kCoatedTypes}, {0x403, 1, detail::kCoatedTypes},
    {0x404, 1, detail::kCoatedTypes}, {0x405, 1, detail::kCoatedTypes},
    {0x500, 1, detail::kCoatedTypes}, {0x501, 1, detail::kCoatedTypes},
    {0x502, 1, detail::kCoatedTypes}, {0x503, 1, detail::kCoatedTypes},
    {0x504, 1, detail::kCoatedTypes}, {0x600, 1, detail::kCoatedTypes},
    {0x601, 1, detail::kCoatedTypes}, {0x603, 1, detail::kCoatedTypes},
    {0x604, 1, detail::kCoatedTypes}, {0x608, 1, detail::kCoatedTypes},
    {0x60F, 1, detail::kCoatedTypes}, {0x610, 1, detail::kCoatedTypes},
    // glossy films and backprint films
    {0x700, 5, detail::kFilmTypes}, {0x701, 5, detail::kFilmTypes},
    {0x800, 5, detail::kFilmTypes}, {0x801, 5, detail::kFilmTypes},
    {0x802, 5, detail::kFilmTypes},
    // special media, matte and backlit films, synthetic papers, CAD films
    {0x900, 8, detail::kSpecialTypes}, {0x901, 8, detail::kSpecialTypes},
    {0x902, 8, detail::kSpecialTypes}, {0x903, 8, detail::kSpecialTypes},
    {0x904, 8, detail::kSpecialTypes}, {0x905, 8, detail::kSpecialTypes},
    {0x906, 8, detail::kSpecialTypes}, {0x907, 8, detail::kSpecialTypes},
    {0x908, 8, detail::kSpecialTypes}, {0x909, 8, detail::kSpecialTypes},
    {0x90A, 8, detail::kSpecialTypes}, {0xC00, 8, detail::kSpecialTypes},
    {0xC01, 8, detail::kSpecialTypes}, {0xC02, 8, detail::kSpecialTypes},
    {0xC03, 8, detail::kSpecialTypes}, {0xC04, 8, detail::kSpecialTypes},
    {0xC05, 8, detail::kSpecialTypes}, {0xC06, 8, detail::kSpecialTypes},
    {0xC07, 8, detail::kSpecialTypes}, {0xC08, 8, detail::kSpecialTypes},
    {0xC0A, 8, detail::kSpecialTypes},
    // cloths
    {0xD00, 4, detail::kClothTypes}, {0xD01, 4, detail::kClothTypes},
    {0xD02, 4, detail::kClothTypes}, {0xD03, 4, detail::kClothTypes},
    {0xD04, 4, detail::kClothTypes},
    // fine-art papers, canvases, Japanese paper
    {0xF01, 3, detail::kArtTypes}, {0xF02, 3, detail::kArtTypes},
    {0xF03, 3, detail::kArtTypes}, {0xF04, 3, detail::kArtTypes},
    {0xF05, 3, detail::kArtTypes}, {0xF06, 3, detail::kArtTypes},
    {0xF07, 3, detail::kArtTypes}, {0xF08, 3, detail::kArtTypes},
    {0xF09, 3, detail::kArtTypes},
    // proof papers and coated proof papers
    {0xB00, 8, detail::kSpecialTypes}, {0xB01, 8, detail::kSpecialTypes},
    {0xB02, 8, detail::kSpecialTypes}, {0xB03, 8, detail::kSpecialTypes},
    {0xB04, 8, detail::kSpecialTypes}, {0xB05, 8, detail::kSpecialTypes},
    {0xB06, 8, detail::kSpecialTypes}, {0xB07, 8, detail::kSpecialTypes},
    {0xB08, 8, detail::kSpecialTypes}, {0xB09, 8, detail::kSpecialTypes},
    // POP board
    {0xD001, 6, detail::kPopTypes},
    // OHP films
    {0x110, 0, detail::kPlainTypes}, {0x113, 0, detail::kPlainTypes},
}};

// ---- paper sizes -----------------------------------------------------------

// The one row whose code differs between the host versions takes its code
// from the build record (BuildConstants::jisB4Code).
inline constexpr std::int32_t kCodeOfBuild = -2;

struct PaperSizeRow {
  std::u16string_view key;  // names the size independently of the language
  std::int32_t code;        // paper-size code of the job-attribute record
};

// Every size of the host-10 builds, in their table order.
inline constexpr std::array<PaperSizeRow, 52> kPaperSizes{{
    {u"ISO_A0", 30},       {u"ISO_A1", 31},       {u"INCH_17X24", 135},  {u"ISO_A2", 32},
    {u"ISO_A3_PLUS", 71},  {u"ISO_A3", 1},        {u"ISO_A4", 2},        {u"ISO_B0", 33},
    {u"ISO_B1", 34},       {u"ISO_B2", 35},       {u"ISO_B3", 36},       {u"ISO_B4", 37},
    {u"JIS_B0", 49},       {u"JIS_B1", 50},       {u"JIS_B2", 51},       {u"JIS_B3", 52},
    {u"JIS_B4", kCodeOfBuild},                    {u"ANSI_E", 113},      {u"ANSI_F", 114},
    {u"ANSI_D", 112},      {u"ANSI_C", 103},      {u"SUPER_B", 111},     {u"LEDGER", 11},
    {u"LETTER", 13},       {u"LEGAL", 12},        {u"ARCH_E1", 107},     {u"ARCH_E2", 108},
    {u"ARCH_E3", 109},     {u"ARCH_E", 110},      {u"ARCH_D", 106},      {u"ARCH_C", 104},
    {u"ARCH_B", 102},      {u"ARCH_A", 105},      {u"DIN_C0", 41},       {u"DIN_C1", 42},
    {u"DIN_C2", 43},       {u"DIN_C3", 44},       {u"DIN_C4", 45},       {u"INCH_20X24", 126},
    {u"INCH_18X22", 125},  {u"INCH_14X17", 122},  {u"INCH_10X15", 128},  {u"INCH_10X12", 123},
    {u"PHOTO_8X10", 101},  {u"MM_300X900", 134},  {u"POSTER_20X30", 115},
    {u"POSTER_30X40", 116}, {u"INCH_42X60", 118}, {u"INCH_44X62", 119},  {u"INCH_16x20", 127},
    {u"A3_PLUSPLUS", 117}, {u"INCH_12X16", 130},
}};

// Rows of each host version's table, as indices into kPaperSizes. The host-9
// builds lack the DIN_C sizes and list INCH_10X12 before INCH_10X15.
inline constexpr std::array<std::uint8_t, 52> kHost10PaperRows{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
inline constexpr std::array<std::uint8_t, 47> kHost9PaperRows{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 38, 39, 40, 42, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51};

// The rows of a host version's table (9 or 10).
[[nodiscard]] constexpr std::span<const std::uint8_t> paperRowsOfHost(int hostVersion) {
  if (hostVersion == 10) return kHost10PaperRows;
  return kHost9PaperRows;
}

// ---- model and file names ------------------------------------------------

inline constexpr int kDeviceRows = 4;
inline constexpr std::size_t kDeviceNameChars = 64;  // wide field, NUL included
inline constexpr std::array<std::u16string_view, kDeviceRows> kDeviceModelNames{
    u"qRT480", u"", u"", u""};
inline constexpr std::array<std::u16string_view, kDeviceRows> kMediaDbFileNames{
    u"\\ZVMDB7AM.CIP", u"", u"", u""};

// ---- messages --------------------------------------------------------------

enum class Message : int {
  ResolutionUnusable = 0,   // media cannot be printed at this resolution/colour count
  WarningCaption = 1,
  DriverNotInstalled = 2,   // one %s: the model name
  DriverError = 3,          // one %s: the model name
  PaperTypeNotSet = 4,
  SheetCaption = 5,
  OkButton = 6,
  CancelButton = 7,
  HelpButton = 8,
  CurrentDrawingName = 9,
  HelpFile = 10,
  InvalidSettingsCaption = 11,
};
inline constexpr int kMessageCount = 12;

// ---- labels of the settings pages' own templates -------------------------

enum class UiText : int {
  BasicPageCaption = 0,
  SupportPageCaption = 1,
  SupportInfoTitle = 2,   // its mnemonic is the support-information button's
  SupportInfoText = 3,
  SupportInfoButton = 4,
  ManualTitle = 5,        // its mnemonic is the manual button's
  ManualText = 6,
  ManualButton = 7,
  PaperTypeLabel = 8,
  PaperDetailButton = 9,
  PriorityLabel = 10,
  QualityLabel = 11,
  ColourModeLabel = 12,
  ColourMatchLabel = 13,
  BrightnessLabel = 14,
  DarkerText = 15,
  BrighterText = 16,
  EmphasisCheck = 17,
  EconomyCheck = 18,
  CompatibilityButton = 19,
  OutputMethodButton = 20,
  RestoreDefaultsButton = 21,
  // The output method, colour compatibility and paper detail dialogs (their
  // OK, Cancel and Help are the message texts).
  DialogRestoreButton = 22,
  OutputCaption = 23,
  OutputGroup = 24,
  PrintRadio = 25,
  SaveToBoxRadio = 26,
  BoxNumberLabel = 27,
  BoxRangeText = 28,
  DataNameLabel = 29,
  PrintAfterSaveCheck = 30,
  ProfileCaption = 31,
  ProfileLabel = 32,
  DetailCaption = 33,
  DryingGroup = 34,
  BetweenPagesLabel = 35,
  BetweenScansLabel = 36,
  MarginGroup = 37,
  LeadMarginLabel = 38,
  CutSpeedLabel = 39,
  OutlineFirstCheck = 40,
  MediaTreeRoot = 41,     // the root of the paper detail dialog's tree
};
inline constexpr int kUiTextCount = 42;

// ---- layout of the translated texts ---------------------------------------

enum class TextGroup : int {
  QualityA,
  QualityB,
  Priority,
  ColourMode,
  ColourMatch,
  Brightness,
  CadProfile,
  DryPage,
  DryScan,
  LeadMargin,
  CutSpeed,
  Category,
  MediaName,
  PaperName,
  Message,
  Ui,
};
inline constexpr int kTextGroupCount = 16;

enum class TextEncoding { Narrow, Wide };

// How the rows of a group are named in the master files.
enum class RowKeys {
  Number,   // "<group>.<row>"
  MediaId,  // "<group>.0x<id>" in the row order of kFallbackMedia
  PaperKey, // "<group>.<key>" in the row order of the build's paper table
};

struct TextGroupSpec {
  std::string_view key;   // prefix of the keys in the master files
  TextEncoding encoding;  // narrow: the build's ANSI code page; wide: UTF-16
  // Size of the field, terminating NUL included: bytes for narrow texts,
  // UTF-16 units for wide ones; 0 when the field is sized by its text.
  std::size_t field;
  RowKeys rowKeys;
  int rows;               // for PaperKey groups, the largest table (host 10)
};

inline constexpr std::array<TextGroupSpec, kTextGroupCount> kTextGroups{{
    {"quality_a", TextEncoding::Narrow, 80, RowKeys::Number, kQualityRows},
    {"quality_b", TextEncoding::Narrow, 80, RowKeys::Number, kQualityRows},
    {"priority", TextEncoding::Narrow, 0, RowKeys::Number, 2},
    {"colour_mode", TextEncoding::Narrow, 0, RowKeys::Number, 4},
    {"colour_match", TextEncoding::Narrow, 64, RowKeys::Number, int{kColourMatchValues.size()}},
    {"brightness", TextEncoding::Narrow, 64, RowKeys::Number, int{kBrightnessValues.size()}},
    {"cad_profile", TextEncoding::Narrow, 64, RowKeys::Number, int{kCadProfileValues.size()}},
    {"dry_page", TextEncoding::Narrow, 64, RowKeys::Number, int{kDryPageCodes.size()}},
    {"dry_scan", TextEncoding::Narrow, 64, RowKeys::Number, int{kDryScanCodes.size()}},
    {"lead_margin", TextEncoding::Narrow, 64, RowKeys::Number, int{kLeadMarginCodes.size()}},
    {"cut_speed", TextEncoding::Narrow, 64, RowKeys::Number, int{kCutSpeedCodes.size()}},
    {"category", TextEncoding::Narrow, 64, RowKeys::Number, kCategoryRows},
    {"media", TextEncoding::Narrow, 64, RowKeys::MediaId, int{kFallbackMedia.size()}},
    {"paper", TextEncoding::Wide, 64, RowKeys::PaperKey, int{kPaperSizes.size()}},
    {"message", TextEncoding::Wide, 0, RowKeys::Number, kMessageCount},
    {"ui", TextEncoding::Wide, 0, RowKeys::Number, kUiTextCount},
}};

}  // namespace zv::tables
