#include "zv/colour/hbc_codec.h"

#include <cstring>

#include "zv/colour/bit_reader.h"

namespace zv::colour {
namespace {

constexpr uint32_t kMagicCtsi = fourCC("CTSI");
constexpr uint32_t kTypeHbc2 = fourCC("HBC2");
constexpr uint32_t kMagicCsc2 = fourCC("csc2");
constexpr uint32_t kCsc2Old11 = fourCC("0011");
constexpr uint32_t kCsc2Old12 = fourCC("0012");
constexpr uint32_t kCsc2NewMin = fourCC("0020");

constexpr size_t kOldHeaderSize = 12;
constexpr size_t kNewHeaderSize = 32;
constexpr size_t kOld11TrailerSize = 5;
constexpr size_t kOld12TrailerSize = 6;

void storeBe32(uint8_t* p, uint32_t v) noexcept {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Writes the image header and every block head into the zero-filled image.
int writeHeads(const Csc2EntryHeader& h, std::span<uint8_t> out) noexcept {
  uint8_t* img = out.data();
  img[1] = static_cast<uint8_t>(h.code);
  storeBe32(img + 4, static_cast<uint32_t>(out.size()));
  storeBe32(img + 8, h.blocks);
  for (uint32_t b = 0; b < h.blocks; ++b) {
    const size_t start = kImageHeadSize + size_t{b} * h.blockSize;
    if (out.size() - start <= kBlockHeadSize) return HBC_ERR_RANGE;
    uint8_t* head = img + start;
    storeBe32(head + 0, 18);
    storeBe32(head + 4, h.value);
    storeBe32(head + 8, h.blockSize);
    storeBe32(head + 16, 1);
    storeBe32(head + 20, b + 1);
    if (h.kind == 2) {
      storeBe32(head + 24, 0xE0000000u);
    } else {
      storeBe32(head + 24, 0xC8000000u);
      storeBe32(head + 28, h.eightChannel ? 0x27000002u : 0x05A00000u);
      storeBe32(head + 32, 0x8000FFFFu);
      storeBe32(head + 36, 0x8000FFFFu);
      storeBe32(head + 52, 0x8000FFFFu);
    }
  }
  return HBC_OK;
}

// Reads the first curve and scales it to the lattice's sample range. Every
// point is divided by the unscaled last point, so that point must not be 0.
int scaleCurve(std::span<const uint8_t> entry, const Csc2EntryHeader& h, uint32_t scale,
               uint32_t (&p)[kCurvePoints]) noexcept {
  BeReader r(entry);
  if (r.seek(h.curveOffset) != HBC_OK) return HBC_ERR_RANGE;
  uint16_t raw[kCurvePoints];
  for (uint16_t& v : raw) {
    if (r.u16(v) != HBC_OK) return HBC_ERR_RANGE;
  }
  if (raw[kCurvePoints - 1] == 0) return HBC_ERR_FORMAT;
  const double last = raw[kCurvePoints - 1];
  for (size_t i = 0; i < kCurvePoints; ++i) {
    p[i] = static_cast<uint32_t>(static_cast<double>(raw[i]) / last * scale + 0.5);
  }
  return HBC_OK;
}

// Kind 2 slope: a 16.16 reciprocal of the step, rounded to nearest. The curve
// must rise strictly; a flat or falling step has no reciprocal.
int kind2Slope(int64_t d, uint32_t& slope) noexcept {
  if (d <= 0) return HBC_ERR_FORMAT;
  slope = static_cast<uint32_t>((655360 / d + 5) / 10);
  return HBC_OK;
}

// Kind 3 slope: a mantissa of 4096..8192 with the step's range in bits 16-17.
struct SlopeRange {
  int64_t above;     // d > above
  int64_t atMost;    // d <= atMost
  double numerator;
  uint32_t tag;
};
constexpr SlopeRange kKind3SlopeRanges[] = {
    {64, 128, 524288.0, 0x30000},
    {128, 256, 1048576.0, 0x20000},
    {256, 512, 2097152.0, 0x10000},
    {512, 1024, 4194304.0, 0},
};

int kind3Slope(int64_t d, uint32_t& slope) noexcept {
  for (const SlopeRange& r : kKind3SlopeRanges) {
    if (d > r.above && d <= r.atMost) {
      slope = static_cast<uint32_t>(r.numerator / static_cast<double>(d) + 0.5) | r.tag;
      return HBC_OK;
    }
  }
  return HBC_ERR_FORMAT;
}

int writeAxisTables(const Csc2EntryHeader& h, const uint32_t (&p)[kCurvePoints], size_t axisOffset,
                    std::span<uint8_t> out) noexcept {
  uint32_t slopes[kCurvePoints - 1];
  for (size_t j = 0; j + 1 < kCurvePoints; ++j) {
    const int64_t d = int64_t{p[j + 1]} - int64_t{p[j]};
    const int rc = h.kind == 2 ? kind2Slope(d, slopes[j]) : kind3Slope(d, slopes[j]);
    if (rc != HBC_OK) return rc;
  }
  for (uint32_t b = 0; b < h.blocks; ++b) {
    const size_t at = kImageHeadSize + size_t{b} * h.blockSize + axisOffset;
    if (out.size() < at || out.size() - at < (kCurvePoints * 2 - 1) * 4) return HBC_ERR_RANGE;
    uint8_t* t = out.data() + at;
    for (size_t i = 0; i < kCurvePoints; ++i) storeBe32(t + 4 * i, p[i]);
    for (size_t j = 0; j + 1 < kCurvePoints; ++j) storeBe32(t + 4 * (kCurvePoints + j), slopes[j]);
  }
  return HBC_OK;
}

enum class StreamKind { TenBit, TwelveBit };

int streamKindOf(uint8_t encoding, StreamKind& kind) noexcept {
  switch (encoding) {
    case 6:
    case 22:
      kind = StreamKind::TenBit;
      return HBC_OK;
    case 8:
    case 23:
      kind = StreamKind::TwelveBit;
      return HBC_OK;
    default:
      return HBC_ERR_UNSUPPORTED;
  }
}

// Deltas of the two streams by case (prefix "1", "01", "001", "000"): the
// value's width, and delta = value - bias, less splitExtra more when the
// value lies below splitBelow. The ten-bit stream subtracts its deltas
// (negate all ones), the twelve-bit one adds them. Unsigned throughout, as
// the samples wrap modulo 2^16 anyway.
struct DeltaCase {
  uint32_t bias;
  uint32_t splitBelow;
};
struct DeltaRule {
  uint32_t valueWidths;  // packValueWidths
  DeltaCase cases[4];
  uint32_t splitExtra;
  uint32_t negate;
};
constexpr DeltaRule kDeltaRules[2] = {
    {packValueWidths(7, 0, 8, 11), {{32, 0}, {0, 0}, {64, 160}, {1024, 0}}, 128, 0xFFFFFFFFu},
    {packValueWidths(0, 8, 9, 13), {{0, 0}, {128, 0}, {128, 256}, {4096, 0}}, 256, 0},
};

// One channel's samples of a delta stream. The reader's position carries
// over from channel to channel; only the previous value restarts.
template <typename Reader>
class DeltaStream {
 public:
  DeltaStream(std::span<const uint8_t> stream, StreamKind kind) noexcept
      : bits_(stream), kind_(kind), rule_(kDeltaRules[kind == StreamKind::TenBit ? 0 : 1]) {}

  // A channel's first sample, stored whole.
  [[nodiscard]] bool first(uint16_t& sample) noexcept {
    uint32_t v = 0;
    if (!bits_.read(kind_ == StreamKind::TenBit ? 10 : 12, v)) return false;
    prev_ = static_cast<uint16_t>(v);
    sample = prev_;
    return true;
  }

  // Every further sample, as a delta from the one before. Inlined into the
  // sample loop, so that the reader's state stays in registers.
  [[nodiscard, gnu::always_inline]] bool next(uint16_t& sample) noexcept {
    uint32_t v = 0;
    unsigned zeros = 0;
    if (!bits_.code(rule_.valueWidths, zeros, v)) return false;
    const DeltaCase c = rule_.cases[zeros & 3];
    // Without a branch or a comparison on the case: the cases' values follow
    // each other too irregularly for a predictor. below is all ones when v
    // lies below the split (both are far below 2^31).
    const uint32_t below = 0u - ((v - c.splitBelow) >> 31);
    const uint32_t delta = v - c.bias - (below & rule_.splitExtra);
    prev_ = static_cast<uint16_t>(prev_ + ((delta ^ rule_.negate) - rule_.negate));
    sample = prev_;
    return true;
  }

 private:
  Reader bits_;
  StreamKind kind_;
  const DeltaRule rule_;  // a copy: read through no pointer in the sample loop
  uint16_t prev_ = 0;
};

// Shared by both kinds: zero fill, heads, axis tables, then every channel's
// 4096 samples. place(channel, at) answers where the channel's first cell
// lies in the image, having checked that all its 4096 cells (4 bytes apart)
// lie inside; put(cell, channel, sample) stores one sample into its cell.
template <typename Reader, typename Place, typename Put>
int decodeSamples(std::span<const uint8_t> stream, StreamKind kind, unsigned channels,
                  uint8_t* image, Place& place, Put& put) noexcept {
  DeltaStream<Reader> samples(stream, kind);
  for (unsigned c = 0; c < channels; ++c) {
    size_t at = 0;
    if (int rc = place(c, at); rc != HBC_OK) return rc;
    uint8_t* cell = image + at;
    uint16_t sample = 0;
    if (!samples.first(sample)) return HBC_ERR_RANGE;
    if (int rc = put(cell, c, sample); rc != HBC_OK) return rc;
    for (size_t s = 1; s < kLatticePoints; ++s) {
      cell += 4;
      if (!samples.next(sample)) return HBC_ERR_RANGE;
      if (int rc = put(cell, c, sample); rc != HBC_OK) return rc;
    }
  }
  return HBC_OK;
}

template <typename Place, typename Put>
int decodeCommon(std::span<const uint8_t> entry, const Csc2EntryHeader& h, std::span<uint8_t> out,
                 uint32_t curveScale, size_t axisOffset, unsigned channels, Csc2BitReading reading,
                 Place place, Put put) noexcept {
  if (!h.isCsc2 || out.data() == nullptr) return HBC_ERR_FORMAT;
  // Refusing a short buffer up front keeps every later write inside it.
  if (out.size() < h.decodedSize) return HBC_ERR_RANGE;
  std::memset(out.data(), 0, out.size());
  if (int rc = writeHeads(h, out); rc != HBC_OK) return rc;
  uint32_t p[kCurvePoints];
  if (int rc = scaleCurve(entry, h, curveScale, p); rc != HBC_OK) return rc;
  if (int rc = writeAxisTables(h, p, axisOffset, out); rc != HBC_OK) return rc;
  StreamKind kind{};
  if (int rc = streamKindOf(h.encoding, kind); rc != HBC_OK) return rc;
  if (h.streamOffset > h.streamEnd || h.streamEnd > entry.size()) return HBC_ERR_RANGE;
  const auto stream = entry.subspan(h.streamOffset, h.streamEnd - h.streamOffset);
  return reading == Csc2BitReading::Words
             ? decodeSamples<MsbWordReader>(stream, kind, channels, out.data(), place, put)
             : decodeSamples<MsbBitReader>(stream, kind, channels, out.data(), place, put);
}

// True when the cells of a channel starting at `at`, each `width` bytes of
// a 4-byte cell, end inside an image of `size` bytes.
[[nodiscard]] bool channelInside(size_t at, size_t width, size_t size) noexcept {
  return at + 4 * (kLatticePoints - 1) + width <= size;
}

uint32_t fieldKind(uint32_t version) noexcept {
  return version == kCsc2Old11 ? 2 : 3;
}

}  // namespace

uint8_t hbc_kind_of_code(uint8_t code) noexcept {
  for (const CodeKindRow& row : kCodeKindTable) {
    if (row.valid == 0) break;
    if (row.code == code) return row.kind;
  }
  return 0;
}

int hbc_check_container(std::span<const uint8_t> container) noexcept {
  if (container.size() < 32) return HBC_ERR_RANGE;
  BeReader r(container);
  uint32_t magic = 0, type = 0, version = 0;
  if (r.u32(magic) != HBC_OK || r.u32(type) != HBC_OK || r.u32(version) != HBC_OK) {
    return HBC_ERR_RANGE;
  }
  if (magic != kMagicCtsi || type != kTypeHbc2) return HBC_ERR_FORMAT;
  if (version < kContainerVersionMin || version > kContainerVersionMax) return HBC_ERR_FORMAT;
  if (container[31] != 0x1A) return HBC_ERR_FORMAT;
  return HBC_OK;
}

int hbc_find_entry(std::span<const uint8_t> container, const char* name,
                   EntryLocation& where) noexcept {
  BeReader r(container);
  uint16_t count = 0;
  if (r.seek(32) != HBC_OK || r.u16(count) != HBC_OK) return HBC_ERR_RANGE;
  if (container.size() < kContainerHeadSize + kDirEntrySize * size_t{count}) return HBC_ERR_RANGE;
  for (size_t e = 0; e < count; ++e) {
    const uint8_t* dir = container.data() + kContainerHeadSize + e * kDirEntrySize;
    // Compare like strncmp over at most 31 characters: the stored name is
    // NUL-padded but need not be NUL-terminated within its 32 bytes.
    bool match = true;
    for (size_t i = 0; i < kDirNameCompared; ++i) {
      const uint8_t a = dir[i];
      const uint8_t b = static_cast<uint8_t>(name[i]);
      if (a != b) {
        match = false;
        break;
      }
      if (a == 0) break;
    }
    if (!match) continue;
    where.offset = loadBe32(dir + kDirNameSize);
    where.length = loadBe32(dir + kDirNameSize + 4);
    return HBC_OK;
  }
  return HBC_ERR_FORMAT;
}

int hbc_parse_csc2_header(std::span<const uint8_t> entry, Csc2EntryHeader& h) noexcept {
  h = Csc2EntryHeader{};
  BeReader r(entry);
  uint32_t magic = 0;
  if (r.u32(magic) != HBC_OK || magic != kMagicCsc2) return HBC_OK;  // not csc2: copied as is
  if (r.u32(h.version) != HBC_OK) return HBC_ERR_RANGE;
  h.isCsc2 = true;
  uint8_t inputs = 0, grid = 0;
  if (h.version < kCsc2NewMin) {
    if (h.version != kCsc2Old11 && h.version != kCsc2Old12) return HBC_ERR_UNSUPPORTED;
    if (entry.size() < 13) return HBC_ERR_RANGE;
    h.oldForm = true;
    inputs = entry[8];
    h.outputs = entry[9];
    grid = entry[10];
    h.encoding = entry[11];
    const uint8_t wantEncoding = h.version == kCsc2Old11 ? 6 : 8;
    if (inputs != 3 || h.outputs < 4 || h.outputs > 12 || grid != 16 || h.encoding != wantEncoding) {
      return HBC_ERR_UNSUPPORTED;
    }
    const size_t trailer = h.version == kCsc2Old11 ? kOld11TrailerSize : kOld12TrailerSize;
    const uint8_t* t = entry.data() + entry.size() - trailer;
    if (h.version == kCsc2Old11) {
      h.code = t[0];
      h.value = loadBe32(t + 1);
      h.eightChannel = false;
    } else {
      h.value = loadBe32(t);
      h.code = t[4];
      h.eightChannel = t[5] != 0;
    }
    h.kind = hbc_kind_of_code(static_cast<uint8_t>(h.code));
    if (h.kind != 2 && h.kind != 3) return HBC_ERR_RANGE;
    // The old form's version fixes the block size; a code of the other kind
    // would decode blocks of one size into an image sized for the other.
    if (h.kind != fieldKind(h.version)) return HBC_ERR_UNSUPPORTED;
    h.curveOffset = kOldHeaderSize;
    h.streamEnd = entry.size() - trailer;
  } else {
    if (entry.size() < 33) return HBC_ERR_RANGE;
    inputs = entry[8];
    h.outputs = entry[9];
    grid = entry[10];
    h.encoding = entry[11];
    h.code = loadBe16(entry.data() + 16);
    h.kind = entry[18];
    h.eightChannel = entry[19] != 0 && h.kind == 3;
    h.value = loadBe32(entry.data() + 20);
    if (inputs != 3 || h.outputs < 4 || h.outputs > 12 || grid != 16 || h.encoding < 21 ||
        h.encoding > 25 || (h.kind != 2 && h.kind != 3)) {
      return HBC_ERR_UNSUPPORTED;
    }
    h.curveOffset = kNewHeaderSize;
    h.streamEnd = entry.size();
  }
  h.blocks = (h.outputs - 1u) / 6u + 1u;
  h.blockSize = h.kind == 2 ? kKind2BlockSize : kKind3BlockSize;
  h.decodedSize = h.blocks * h.blockSize + static_cast<uint32_t>(kImageHeadSize);
  h.streamOffset = h.curveOffset + kCurvesSize;
  return HBC_OK;
}

int hbc_decode_kind2(std::span<const uint8_t> entry, const Csc2EntryHeader& h,
                     std::span<uint8_t> out, Csc2BitReading reading) noexcept {
  if (h.kind != 2) return HBC_ERR_FORMAT;
  auto place = [&](unsigned c, size_t& at) noexcept -> int {
    at = kImageHeadSize + size_t{c / 6} * h.blockSize + kBlockHeadSize +
         size_t{(c % 6) / 3} * kPlaneSize;
    return channelInside(at, 4, h.decodedSize) ? HBC_OK : HBC_ERR_RANGE;
  };
  auto put = [](uint8_t* cell, unsigned c, uint16_t sample) noexcept -> int {
    // A 10-bit field: a larger sample would spill into the next channel's
    // bits of the shared cell.
    if (sample > 0x3FF) return HBC_ERR_FORMAT;
    storeBe32(cell, loadBe32(cell) | (uint32_t{sample} << ((2 - c % 3) * 10)));
    return HBC_OK;
  };
  return decodeCommon(entry, h, out, 1023, kKind2AxisOffset, h.outputs, reading, place, put);
}

int hbc_decode_kind3(std::span<const uint8_t> entry, const Csc2EntryHeader& h,
                     std::span<uint8_t> out, Csc2BitReading reading) noexcept {
  if (h.kind != 3) return HBC_ERR_FORMAT;
  auto place = [&](unsigned c, size_t& at) noexcept -> int {
    const size_t block = h.eightChannel ? 0 : c / 6;
    const size_t plane = h.eightChannel ? c / 2 : (c % 6) / 2;
    at = kImageHeadSize + block * h.blockSize + kBlockHeadSize + plane * kPlaneSize + (c % 2) * 2;
    return channelInside(at, 2, h.decodedSize) ? HBC_OK : HBC_ERR_RANGE;
  };
  auto put = [](uint8_t* cell, unsigned, uint16_t sample) noexcept -> int {
    cell[0] = static_cast<uint8_t>(sample >> 8);
    cell[1] = static_cast<uint8_t>(sample);
    return HBC_OK;
  };
  return decodeCommon(entry, h, out, 4095, kKind3AxisOffset, h.eightChannel ? 8u : h.outputs,
                      reading, place, put);
}

}  // namespace zv::colour

int hbc_extract_table(const HbcBlob* container, HbcBlob* output, const char* name) {
  using namespace zv::colour;
  if (container == nullptr || container->data == nullptr || container->size == 0 ||
      output == nullptr || name == nullptr) {
    return 0;
  }
  const std::span<const uint8_t> all(container->data, container->size);
  if (hbc_check_container(all) != HBC_OK) return 0;
  EntryLocation where;
  if (hbc_find_entry(all, name, where) != HBC_OK) return 0;
  // Checked without forming offset + length, which can wrap.
  if (where.offset > all.size() || where.length > all.size() - where.offset) return 0;
  const std::span<const uint8_t> entry = all.subspan(where.offset, where.length);
  Csc2EntryHeader h;
  if (hbc_parse_csc2_header(entry, h) != HBC_OK) return 0;
  const uint32_t decodedSize = h.isCsc2 ? h.decodedSize : where.length;
  if (output->data == nullptr) {
    output->size = decodedSize;
    return 1;
  }
  const std::span<uint8_t> out(output->data, output->size);
  if (decodedSize == where.length) {
    if (out.size() < entry.size()) return 0;
    if (!entry.empty()) std::memcpy(out.data(), entry.data(), entry.size());
    output->size = where.length;
    return 1;
  }
  int rc = HBC_ERR_UNSUPPORTED;
  if (h.kind == 2) {
    rc = hbc_decode_kind2(entry, h, out);
  } else if (h.kind == 3) {
    rc = hbc_decode_kind3(entry, h, out);
  }
  if (rc != HBC_OK) return 0;
  output->size = decodedSize;
  return 1;
}
