// Writers of the colour-table formats: the "CTSI"/"HBC2" container, csc2
// entries (old and new header form, 10-bit and 12-bit delta streams) and
// csc1 tables (every node encoding, and the typed tables).
//
// They are written from the formats, independently of the library's
// readers, so that tests can check the readers against them. Invalid
// requests throw std::invalid_argument (these are tools, not the library).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zv::colour::writers {

// ---- Container ---------------------------------------------------------------
struct ContainerEntry {
  std::string name;  // up to 32 characters; NUL-padded in the directory
  std::vector<uint8_t> data;
};

struct ContainerOptions {
  std::string version = "0031";  // four characters
  uint32_t field12 = 0;          // the u32 at offset 12
  std::array<uint8_t, 8> field16{};
  uint8_t byte31 = 0x1A;
};

// Header, directory in the given order, then the entries' data one after the
// other in the same order.
[[nodiscard]] std::vector<uint8_t> writeContainer(const std::vector<ContainerEntry>& entries,
                                                  const ContainerOptions& options = {});

// ---- csc2 entry ------------------------------------------------------------
enum class Csc2Stream { TenBit, TwelveBit };

struct Csc2Entry {
  bool oldForm = false;
  std::string version = "0020";  // "0011"/"0012" (old form) or "0020" and up
  uint8_t inputs = 3;
  uint8_t outputs = 4;
  uint8_t grid = 16;
  uint8_t encoding = 23;
  uint16_t code = 0x30;  // old form: only the low byte is stored
  uint8_t kind = 3;      // new form only
  uint8_t formFlag = 0;  // non-zero: eight-channel form (old "0012" and new form)
  uint32_t value = 0;
  std::array<uint16_t, 16> curve{};  // the first curve; the other two repeat it
  Csc2Stream stream = Csc2Stream::TwelveBit;
  // Samples per channel, 4096 each, lattice point (i, j, k) at i*256+j*16+k.
  std::vector<std::vector<uint16_t>> channels;
};

// Number of bits each delta-stream case takes, by case (prefix "1", "01",
// "001", "000"), so tests can tell which case a delta went through.
struct DeltaCase {
  int prefixZeros;  // 0 for "1", 1 for "01", 2 for "001", 3 for "000"
  int valueBits;
};
[[nodiscard]] DeltaCase csc2DeltaCase(Csc2Stream stream, int delta);

[[nodiscard]] std::vector<uint8_t> writeCsc2Entry(const Csc2Entry& entry);

// ---- csc1 table ------------------------------------------------------------
struct Csc1Lattice {
  std::string version = "0010";
  uint8_t inputs = 3;
  uint8_t outputs = 3;
  uint8_t n = 2;
  uint8_t encoding = 0;  // 0, 1, 2, 3 or 7
  std::array<std::vector<uint16_t>, 3> axes;  // n values each, 16-bit scale
  // n^3 nodes, axis 0 slowest; values in the encoding's width: 16 bits (0),
  // 12 bits (1), 10 bits (2), 8 bits (3 and 7).
  std::vector<std::array<uint16_t, 3>> nodes;
};

// Value width of a node encoding in bits.
[[nodiscard]] int csc1NodeBits(uint8_t encoding);

[[nodiscard]] std::vector<uint8_t> writeCsc1(const Csc1Lattice& table);

// "csc1" followed by a type: "gray", "thrh" or "blck".
[[nodiscard]] std::vector<uint8_t> writeCsc1Typed(const std::string& type);

}  // namespace zv::colour::writers
