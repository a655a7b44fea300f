// Writer of media databases (.CIP main file and .med companion) for tests,
// benchmarks and the sample printer. Everything a reader may meet can be
// described, including files that are wrong on purpose: every count, size
// and length word can be overridden, and compressed items can carry
// hand-given LZ token lists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::mkmediadb {

using Bytes = std::vector<uint8_t>;

struct DescriptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// LZ stream of compressed items.

struct LzToken {
  enum class Kind {
    Literal,  // one byte
    Match,    // copy `length` bytes from `distance` back; 2 = short form
    End,      // end marker (short form with distance byte 0)
    Bits,     // `nbits` raw bits of `value` (1 to 5), for broken streams
    Byte,     // one raw byte between the bit words
  };
  Kind kind = Kind::Literal;
  uint8_t byte = 0;
  uint32_t length = 0;
  uint32_t distance = 0;
  // Match of 3 or more written with a second bit 0, which the decoder reads
  // as a long match only when fewer than 2 output bytes remain.
  bool secondBitZero = false;
  uint32_t value = 0;
  unsigned nbits = 0;

  static LzToken literal(uint8_t b) { return {Kind::Literal, b}; }
  static LzToken match(uint32_t length, uint32_t distance) {
    LzToken t;
    t.kind = Kind::Match;
    t.length = length;
    t.distance = distance;
    return t;
  }
  static LzToken end() { return {Kind::End}; }
  static LzToken bits(uint32_t value, unsigned n) {
    LzToken t;
    t.kind = Kind::Bits;
    t.value = value;
    t.nbits = n;
    return t;
  }
  static LzToken rawByte(uint8_t b) { return {Kind::Byte, b}; }
};

// Encodes tokens as the decoder reads them. Throws DescriptionError for a
// match no token form can express (length 2 beyond distance 2303, 3 to 5
// beyond 4351, 6 to 264 beyond 8447, or a length outside 2 to 264).
[[nodiscard]] Bytes lzEncode(const std::vector<LzToken>& tokens);
// Greedy parse: at every position the longest match the token forms allow
// within the window (nearest on ties), else a literal.
[[nodiscard]] std::vector<LzToken> lzTokenize(const Bytes& data);
[[nodiscard]] Bytes lzCompress(const Bytes& data);

// ---------------------------------------------------------------------------
// Database model.

struct Item {
  Bytes data;
  bool compressed = false;
  std::optional<std::vector<LzToken>> tokens;  // stream given by hand
  std::optional<uint32_t> unpackedSize;        // default: data.size()
  std::optional<uint32_t> length;              // length field L; default: actual
  uint16_t reserved = 0;                       // the word before the stream
};

struct PrintMode {
  uint16_t resolution = 1;  // resolution entry 1, 2, 4 or 8: selects the slot
  uint16_t word6 = 0;
  std::array<uint16_t, 6> params{};  // params[0]: resolution code 1 = 300 dpi, 2 = 600 dpi
  uint16_t flags = 0;
  uint16_t word22 = 0;
  uint16_t resoParamItem = 0;
  uint16_t edItem = 0;
  uint16_t section10Item = 0;
  uint32_t preprocHint = 0;
  uint32_t csc1Hint = 0;
  std::array<uint32_t, 5> extraHints{};
  // Table index entry.
  uint16_t tableSet = 0;
  uint16_t indexWord6 = 0;
  uint16_t section15Item = 0;
  uint16_t section16Item = 0;
  uint16_t csc1Item = 0;
  uint16_t csc2Item = 0;
  uint16_t indexWord16 = 0;
  uint16_t indexWord18 = 0;
  uint16_t outGammaItem = 0;
  uint16_t indexItem = 0;
  uint16_t section12Item = 0;
};

struct MethodBlock {
  uint16_t method = 1;  // 1, 2 or 4: selects the block
  std::optional<uint16_t> resolutionMask;  // default: OR of the modes' entries
  std::vector<PrintMode> modes;
};

struct ModeEntry {
  uint32_t optMode = 2;
  uint32_t qualityFlags = 0;
  std::optional<uint16_t> printMethodMask;  // default: OR of the blocks' methods
  std::array<uint16_t, 3> defaultPrintMode{};
  uint16_t word20 = 0;
  std::array<uint16_t, 3> section7Item{};  // for methods 1, 2, 4
  std::vector<MethodBlock> methods;
};

struct Media {
  uint16_t id = 0;
  uint8_t status = 0;
  uint8_t type = 0;
  uint16_t mediaClass = 0;
  uint32_t attributes = 0;
  uint32_t filterMark = 0;
  uint16_t supportMask0 = 0;
  uint16_t supportMask1 = 0;
  uint16_t auxMask0 = 0;
  uint16_t auxMask1 = 0;
  uint16_t auxValue = 0;
  uint16_t section11Item = 0;
  uint32_t groupValue = 0;
  uint16_t auxWord = 0;
  std::optional<uint16_t> modeCount;    // default: modes.size()
  std::optional<uint32_t> optModeMask;  // default: OR of the modes' optMode
  uint32_t optModeMask2 = 0;
  uint32_t selectedOptMode = 0;
  std::array<std::string, 20> names;  // bytes as stored, at most 64 used
  std::vector<ModeEntry> modes;
  std::optional<uint32_t> recordLength;  // cut or zero-extend the record
  std::optional<uint32_t> lengthWord;    // length word written before it
};

struct Section {
  Bytes raw;                 // plain content (also used for sections 2 without media)
  bool itemSection = false;  // content is items (head word + items)
  std::vector<Item> items;
  uint32_t headWord = 0;
  std::optional<uint16_t> count;  // default: items, media, or 1 for non-empty raw
  std::optional<uint32_t> size;   // default: actual size
};

struct SectionSet {
  std::array<Section, 29> sections;  // index 1 to 28
  std::vector<Media> media;          // section 2 (when non-empty)
  uint32_t mediaHeadWord = 0;
};

struct Header {
  std::string signature = std::string("clip", 4);  // 9 bytes, zero-padded
  std::string formatVersion = "3.0";
  std::string dataVersion = "1.0";
  std::string release = "20260101";
  std::string shortText;
  std::string revision;
  uint16_t code = 0;
};

struct Tail {
  uint16_t id = 0;
  SectionSet set;
  std::optional<uint32_t> length;  // default: 224 + its sections
};

struct Database {
  Header header;
  SectionSet main;
  std::vector<Tail> tails;
  Bytes trailer;                        // appended after the tail records
  std::optional<uint32_t> truncateTo;   // cut the file
};

struct Companion {
  std::string version = "2.00";
  uint32_t headerOffset = 128;              // where the database starts (>= 69)
  std::optional<uint32_t> headerOffsetField;  // value written at 65; default headerOffset
  Database db;
};

// Section contents with a layout of their own.
[[nodiscard]] Bytes languageSection(const std::vector<std::string>& codes);  // 44 bytes
[[nodiscard]] Bytes section13(uint32_t value);                               // 12 bytes
struct Entry21 {
  uint32_t result = 0;
  uint32_t value = 0;
  std::array<uint8_t, 8> bytes{};
  uint32_t word16 = 0;
  uint8_t byte20 = 0;
};
[[nodiscard]] Bytes entrySection(const std::vector<Entry21>& entries);  // sections 15 and 16

// Helpers that fill a set's sections.
void setLanguages(SectionSet& set, const std::vector<std::string>& codes);
void addItem(SectionSet& set, int section, Item item);

[[nodiscard]] Bytes mediaRecord(const Media& media);
[[nodiscard]] Bytes sectionSetBytes(const SectionSet& set);  // table + sections 1 to 27
[[nodiscard]] Bytes buildCip(const Database& db);
[[nodiscard]] Bytes buildMed(const Companion& med);

// ---------------------------------------------------------------------------
// Text description.

struct Description {
  std::string cipName = "ZVMDB7AM.CIP";
  Database cip;
  std::optional<std::string> medName;
  std::optional<Companion> med;
};

// Parses the readable description (see tools/mkmediadb/sample/sample.txt).
[[nodiscard]] Description parseDescription(const std::string& text);
// Writes the described files into `dir`; answers the paths written.
std::vector<std::string> writeDescription(const Description& d, const std::string& dir);
void writeFile(const std::string& path, const Bytes& bytes);

// Test data: deterministic content for items.
[[nodiscard]] Bytes noiseBytes(size_t n, uint32_t seed);       // incompressible
[[nodiscard]] Bytes gradientBytes(size_t n, uint32_t seed);    // smooth table-like
[[nodiscard]] Bytes textBytes(size_t n);                       // repetitive text

// A colour-table container of the family ("csc1", "ingamma", "csc2",
// "outgamma", "ed", "resoparam", "index") with every entry name the job
// pipeline selects: csc1 lattices and typed tables, compressed csc2 tables,
// opaque bytes for the tables the printer reads itself. Built with the
// colour library's writers; without them (haveColourTableWriter() false)
// the item is opaque bytes.
[[nodiscard]] bool haveColourTableWriter();
[[nodiscard]] Bytes colourTableItem(const std::string& family, uint32_t seed);

}  // namespace zv::mkmediadb
