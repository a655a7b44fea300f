// Colour-table container codec: finds a named entry of a "CTSI"/"HBC2"
// container and hands it out as a table image, decoding compressed csc2
// entries into the printer's block layout and copying every other entry
// unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zv/colour/hbc_common.h"

// Two-call protocol: with output->data null, stores the needed size in
// output->size; with a buffer of at least that size, fills it and stores the
// number of bytes produced. Returns 1 when done, 0 on any failure (output
// size is then left unchanged). The container is outside input.
[[nodiscard]] int hbc_extract_table(const HbcBlob* container, HbcBlob* output, const char* name);

namespace zv::colour {

// ---- Container layout ------------------------------------------------------
inline constexpr size_t kContainerHeadSize = 40;
inline constexpr size_t kDirEntrySize = 40;
inline constexpr size_t kDirNameSize = 32;
inline constexpr size_t kDirNameCompared = 31;
inline constexpr uint32_t kContainerVersionMin = 0x30303330;  // "0030"
inline constexpr uint32_t kContainerVersionMax = 0x3030337A;  // "003z"

// ---- Decoded image layout --------------------------------------------------
inline constexpr size_t kImageHeadSize = 16;
inline constexpr size_t kBlockHeadSize = 96;
inline constexpr size_t kPlaneSize = 16384;
inline constexpr size_t kLatticePoints = 4096;  // 16 x 16 x 16
inline constexpr uint32_t kKind2BlockSize = 32988;
inline constexpr uint32_t kKind3BlockSize = 65760;
inline constexpr size_t kKind2AxisOffset = 32864;
inline constexpr size_t kKind3AxisOffset = 65632;
inline constexpr size_t kCurvePoints = 16;
inline constexpr size_t kCurvesSize = 3 * kCurvePoints * 2;

// Code-to-kind table of old-form csc2 entries (which carry a table code but
// no kind): data, ended by an all-zero row.
struct CodeKindRow {
  uint8_t code;
  uint8_t kind;
  uint32_t valid;
};
inline constexpr std::array<CodeKindRow, 25> kCodeKindTable = {{
    {0x25, 2, 1}, {0x26, 2, 1}, {0x48, 2, 1}, {0x49, 2, 1}, {0x30, 3, 1},
    {0x31, 3, 1}, {0x32, 3, 1}, {0x33, 3, 1}, {0x34, 3, 1}, {0x35, 3, 1},
    {0x36, 3, 1}, {0x50, 3, 1}, {0x51, 3, 1}, {0x52, 3, 1}, {0x53, 3, 1},
    {0x54, 3, 1}, {0x55, 3, 1}, {0x56, 3, 1}, {0x57, 3, 1}, {0x58, 3, 1},
    {0x59, 3, 1}, {0x5A, 3, 1}, {0x5D, 3, 1}, {0x5E, 3, 1}, {0, 0, 0},
}};

// Kind (2 or 3) of a table code, 0 for a code the table does not hold.
[[nodiscard]] uint8_t hbc_kind_of_code(uint8_t code) noexcept;

struct EntryLocation {
  uint32_t offset = 0;
  uint32_t length = 0;
};

struct Csc2EntryHeader {
  bool isCsc2 = false;       // false: not a csc2 entry, copied as it is
  bool oldForm = false;
  uint32_t version = 0;      // the four version characters, big-endian
  uint8_t outputs = 0;
  uint8_t encoding = 0;
  uint8_t kind = 0;          // 2 or 3
  bool eightChannel = false; // kind 3 only
  uint16_t code = 0;
  uint32_t value = 0;
  uint32_t blocks = 0;
  uint32_t blockSize = 0;
  uint32_t decodedSize = 0;
  size_t curveOffset = 0;   // within the entry
  size_t streamOffset = 0;  // within the entry
  size_t streamEnd = 0;     // within the entry (the old form's trailer follows)
};

// How the delta streams are read: whole words with one leading-zero count a
// prefix (what extraction uses), or the plain bit-at-a-time reader kept as
// the reference of the word reader.
enum class Csc2BitReading : uint8_t { Words, Bits };

// Internal steps; each answers a result code (HBC_OK or a negative HBC_ERR_*).
[[nodiscard]] int hbc_check_container(std::span<const uint8_t> container) noexcept;
[[nodiscard]] int hbc_find_entry(std::span<const uint8_t> container, const char* name,
                                 EntryLocation& where) noexcept;
[[nodiscard]] int hbc_parse_csc2_header(std::span<const uint8_t> entry, Csc2EntryHeader& h) noexcept;
[[nodiscard]] int hbc_decode_kind2(std::span<const uint8_t> entry, const Csc2EntryHeader& h,
                                   std::span<uint8_t> out,
                                   Csc2BitReading reading = Csc2BitReading::Words) noexcept;
[[nodiscard]] int hbc_decode_kind3(std::span<const uint8_t> entry, const Csc2EntryHeader& h,
                                   std::span<uint8_t> out,
                                   Csc2BitReading reading = Csc2BitReading::Words) noexcept;

}  // namespace zv::colour
