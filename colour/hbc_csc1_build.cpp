// csc1 tables: header check, size, and the build of the converter object.
#include <cstring>

#include "zv/colour/bit_reader.h"
#include "zv/colour/csc1_object.h"

namespace zv::colour {
namespace {

constexpr uint32_t kMagicCsc1 = fourCC("csc1");
constexpr uint32_t kTypeGray = fourCC("gray");
constexpr uint32_t kTypeThrh = fourCC("thrh");
constexpr uint32_t kTypeBlck = fourCC("blck");
constexpr uint32_t kVersionMax = fourCC("001z");
constexpr size_t kAxesStart = 12;

// What each typed table sets up.
struct TypedTable {
  uint32_t type;
  uint8_t outputs;
  Csc1Run run;
};
constexpr TypedTable kTypedTables[] = {
    {kTypeGray, 1, Csc1Run::Gray},
    {kTypeThrh, 3, Csc1Run::Through},
    {kTypeBlck, 1, Csc1Run::Black},
};

const TypedTable* typedTable(uint32_t type) noexcept {
  for (const TypedTable& t : kTypedTables) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

struct Header {
  uint32_t magic = 0;
  uint32_t typeOrVersion = 0;
  const TypedTable* typed = nullptr;
  uint8_t inputs = 0, outputs = 0, n = 0, encoding = 0;
};

// Bytes of node data of the fixed-size encodings for count nodes; 0 for
// the delta-coded encoding, whose length only its decoding tells.
uint64_t fixedNodeBytes(uint8_t encoding, uint64_t count) noexcept {
  switch (encoding) {
    case 0: return 6 * count;
    case 1: return count / 2 * 9 + (count % 2) * 6;
    case 2: return count / 4 * 15 + (count % 4) * 4;
    case 3: return 3 * count;
    default: return 0;
  }
}

int parseHeader(std::span<const uint8_t> table, Header& h) noexcept {
  BeReader r(table);
  if (r.u32(h.magic) != HBC_OK) return HBC_ERR_RANGE;
  if (h.magic != kMagicCsc1) return HBC_ERR_FORMAT;
  if (r.u32(h.typeOrVersion) != HBC_OK) return HBC_ERR_RANGE;
  h.typed = typedTable(h.typeOrVersion);
  if (h.typed != nullptr) return HBC_OK;
  if (h.typeOrVersion > kVersionMax) return HBC_ERR_VERSION;
  if (table.size() < 13) return HBC_ERR_RANGE;
  h.inputs = table[8];
  h.outputs = table[9];
  h.n = table[10];
  h.encoding = table[11];
  if (h.inputs != 3 || h.outputs != 3) return HBC_ERR_RANGE;
  if (h.encoding > 3 && h.encoding != 7) return HBC_ERR_RANGE;
  // A lattice needs at least one cell per axis: with fewer than two points
  // there is no cell to interpolate in and the cell arithmetic underflows.
  if (h.n < 2) return HBC_ERR_RANGE;
  // The axes and (for the fixed encodings) every node must lie inside the
  // table; a short table is refused rather than read past its end.
  const uint64_t n = h.n;
  const uint64_t need = kAxesStart + 6 * n + fixedNodeBytes(h.encoding, n * n * n);
  if (need > table.size()) return HBC_ERR_RANGE;
  return HBC_OK;
}

// Widening of a node value from its stored width to the object's precision.
// Each widening repeats the top bits into the new low bits.
uint16_t nodeValue(uint8_t encoding, uint32_t v, bool prec14) noexcept {
  if (!prec14) {
    switch (encoding) {
      case 0: return static_cast<uint16_t>(v >> 8);
      case 1: return static_cast<uint16_t>(v >> 4);
      case 2: return static_cast<uint16_t>(v >> 2);
      default: return static_cast<uint16_t>(v & 0xFF);
    }
  }
  switch (encoding) {
    case 0: return static_cast<uint16_t>(v >> 2);
    case 1: return static_cast<uint16_t>((v << 2) | (v >> 10));
    case 2: return static_cast<uint16_t>((v << 4) | (v >> 6));
    default: return static_cast<uint16_t>(((v & 0xFF) << 6) | ((v & 0xFF) >> 2));
  }
}

class NodeSink {
 public:
  NodeSink(uint8_t* nodes, bool prec14, uint8_t encoding) noexcept
      : nodes_(nodes), prec14_(prec14), encoding_(encoding) {}
  void put(size_t node, int channel, uint32_t stored) noexcept {
    const uint16_t v = nodeValue(encoding_, stored, prec14_);
    if (prec14_) {
      std::memcpy(nodes_ + (node * 4 + channel) * 2, &v, 2);
    } else {
      nodes_[node * 4 + channel] = static_cast<uint8_t>(v);
    }
  }

 private:
  uint8_t* nodes_;
  bool prec14_;
  uint8_t encoding_;
};

// Channel 0 of every node, then channel 1, then channel 2; each channel
// starts with a raw byte and continues with deltas (value = previous -
// delta, modulo 256).
int hbc_csc1_decode_delta(std::span<const uint8_t> data, size_t count, NodeSink& sink) noexcept {
  MsbBitReader bits(data);
  for (int c = 0; c < 3; ++c) {
    uint32_t v = 0;
    if (!bits.read(8, v)) return HBC_ERR_RANGE;
    uint32_t prev = v;
    sink.put(0, c, prev);
    for (size_t i = 1; i < count; ++i) {
      unsigned zeros = 0;
      if (!bits.prefix(3, zeros)) return HBC_ERR_RANGE;
      int32_t delta = 0;
      switch (zeros) {
        case 0:  // "1"
          if (!bits.read(5, v)) return HBC_ERR_RANGE;
          delta = static_cast<int32_t>(v) - 16;
          break;
        case 1:  // "01"
          if (!bits.read(6, v)) return HBC_ERR_RANGE;
          delta = v < 48 ? static_cast<int32_t>(v) - 64 : static_cast<int32_t>(v) - 32;
          break;
        case 2:  // "001"
          if (!bits.read(9, v)) return HBC_ERR_RANGE;
          delta = static_cast<int32_t>(v) - 256;
          break;
        default:  // "000"
          delta = 0;
          break;
      }
      prev = static_cast<uint32_t>(static_cast<int32_t>(prev) - delta) & 0xFF;
      sink.put(i, c, prev);
    }
  }
  return HBC_OK;
}

int loadNodes(std::span<const uint8_t> data, const Header& h, size_t count, NodeSink& sink) noexcept {
  switch (h.encoding) {
    case 0:
      for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) sink.put(i, c, loadBe16(data.data() + 6 * i + 2 * c));
      }
      return HBC_OK;
    case 3:
      for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) sink.put(i, c, data[3 * i + c]);
      }
      return HBC_OK;
    case 1:
    case 2: {
      // Whole groups end on byte boundaries and a short last group starts
      // with its values, so the values are one continuous bit string; the
      // header check has already proven that the packed groups fit.
      const unsigned width = h.encoding == 1 ? 12 : 10;
      MsbBitReader bits(data);
      for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
          uint32_t v = 0;
          if (!bits.read(width, v)) return HBC_ERR_RANGE;
          sink.put(i, c, v);
        }
      }
      return HBC_OK;
    }
    case 7:
      return hbc_csc1_decode_delta(data, count, sink);
    default:
      return HBC_ERR_RANGE;
  }
}

// Where the tables go: each starts at an address that is a multiple of 32.
struct Layout {
  uint32_t axis[3];
  uint32_t nodes;
  uint32_t index[3];
  uint32_t step[3];
  uint32_t end;
};

Layout planLayout(const uint8_t* base, uint32_t n, bool prec14) noexcept {
  const size_t e = prec14 ? 2 : 1;
  const size_t levels = prec14 ? 16384 : 256;
  const size_t count = size_t{n} * n * n;
  size_t cur = kCsc1HeadSize;
  auto place = [&](size_t bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(base) + cur;
    const size_t pad = (kCsc1TableAlign - at % kCsc1TableAlign) % kCsc1TableAlign;
    const size_t offset = cur + pad;
    cur = offset + bytes;
    return static_cast<uint32_t>(offset);
  };
  Layout l{};
  for (uint32_t& a : l.axis) a = place(n * e);
  l.nodes = place(count * 4 * e);
  for (uint32_t& x : l.index) x = place(levels);
  for (uint32_t& s : l.step) s = place(4 * size_t{n - 1});
  l.end = static_cast<uint32_t>(cur);
  return l;
}

// Every input level lies at or above its cell's lower axis value and at most
// one whole step above it, with the product still inside 32 bits.
bool levelsInRange(const Csc1Tables& t, uint32_t levels, bool prec14) noexcept {
  const unsigned shift = prec14 ? 12 : 9;
  const uint64_t fullStep = prec14 ? 1024 : 128;
  for (int a = 0; a < 3; ++a) {
    const uint8_t* idx = t.index(a);
    const int32_t* step = t.step(a);
    for (uint32_t x = 0; x < levels; ++x) {
      const uint32_t c = idx[x];
      const uint32_t lo = t.axis(a, c);
      if (x < lo) return false;
      const uint64_t p = uint64_t{x - lo} * static_cast<uint32_t>(step[c]);
      if (p > 0xFFFFFFFFu || (p >> shift) > fullStep) return false;
    }
  }
  return true;
}

}  // namespace

int hbc_csc1_query_size(std::span<const uint8_t> table, uint32_t flags, uint32_t& size) noexcept {
  Header h;
  if (int rc = parseHeader(table, h); rc != HBC_OK) return rc;
  if (h.typed != nullptr) {
    size = static_cast<uint32_t>(kCsc1HeadSize);
    return HBC_OK;
  }
  size = static_cast<uint32_t>(hbc_csc1_size_of(h.n, (flags & HBC_PREC14) != 0));
  return HBC_OK;
}

namespace {

// Nodes at 8-bit precision (a byte a value) or 14-bit precision (u16 values).
int hbc_csc1_load_grid8(std::span<const uint8_t> data, const Header& h, size_t count, uint8_t* nodes) noexcept {
  NodeSink sink(nodes, false, h.encoding);
  return loadNodes(data, h, count, sink);
}
int hbc_csc1_load_grid14(std::span<const uint8_t> data, const Header& h, size_t count, uint8_t* nodes) noexcept {
  NodeSink sink(nodes, true, h.encoding);
  return loadNodes(data, h, count, sink);
}

// Index tables: each level maps to the cell whose lower axis value it has
// reached, capped at the last cell.
void hbc_csc1_build_index(const Csc1Tables& t, uint8_t* base, const Layout& l, uint32_t n,
                          uint32_t levels) noexcept {
  for (int a = 0; a < 3; ++a) {
    uint8_t* idx = base + l.index[a];
    uint32_t c = 0;
    for (uint32_t x = 0; x < levels; ++x) {
      if (c != n - 2 && x >= t.axis(a, c + 1)) ++c;
      idx[x] = static_cast<uint8_t>(c);
    }
  }
}

// Axes must rise strictly as stored: narrowing to 8 bits can merge two
// distinct table values, and a flat step has no reciprocal.
int hbc_csc1_check_axes(const Csc1Tables& t, uint32_t n) noexcept {
  for (int a = 0; a < 3; ++a) {
    for (uint32_t k = 0; k + 1 < n; ++k) {
      if (t.axis(a, k + 1) <= t.axis(a, k)) return HBC_ERR_FORMAT;
    }
  }
  return HBC_OK;
}

// Step tables: the reciprocal of each step, so a fraction costs one
// multiplication in the run.
void hbc_csc1_build_steps(const Csc1Tables& t, uint8_t* base, const Layout& l, uint32_t n,
                          bool prec14) noexcept {
  const double unit = prec14 ? 4194304.0 : 65536.0;
  for (int a = 0; a < 3; ++a) {
    for (uint32_t k = 0; k + 1 < n; ++k) {
      const int32_t s = static_cast<int32_t>(unit / static_cast<double>(t.axis(a, k + 1) - t.axis(a, k)));
      std::memcpy(base + l.step[a] + 4 * k, &s, 4);
    }
  }
}

// White cache: the last node in the output width.
void hbc_csc1_cache_white(const Csc1Tables& t, HbcCsc1* obj, size_t count, uint32_t flags) noexcept {
  const bool prec14 = (flags & HBC_PREC14) != 0;
  const bool out16 = (flags & HBC_OUT16) != 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t v = t.node(count - 1, c);
    if (!prec14) {
      obj->white[c] = static_cast<uint16_t>(v);
    } else if (out16) {
      obj->white[c] = static_cast<uint16_t>((v << 2) | (v >> 12));
    } else {
      obj->white[c] = static_cast<uint16_t>((v >> 6) & 0xFF);
    }
  }
}

// The lattice run; it picks its widths and pixel layout from the flag word
// and the pixel type, and takes the exact per-pixel arithmetic when some
// input level falls outside its cell.
void hbc_csc1_select_callbacks(const Csc1Tables& t, HbcCsc1* obj, bool prec14) noexcept {
  obj->inRange = levelsInRange(t, obj->levels, prec14) ? 1 : 0;
  obj->run = Csc1Run::Lattice;
}

}  // namespace

int hbc_csc1_build(std::span<const uint8_t> table, uint32_t flags, HbcCsc1* obj,
                   uint32_t& used) noexcept {
  Header h;
  if (int rc = parseHeader(table, h); rc != HBC_OK) return rc;
  obj->flags = flags;
  obj->magic = h.magic;
  obj->typeOrVersion = h.typeOrVersion;
  obj->pixelType = HBC_PIXEL_RGB;
  const bool prec14 = (flags & HBC_PREC14) != 0;
  obj->levels = prec14 ? 16384 : 256;
  if (h.typed != nullptr) {
    obj->inputs = 3;
    obj->outputs = h.typed->outputs;
    obj->channels = h.typed->outputs;
    obj->n = 0;
    obj->encoding = 0;
    obj->run = h.typed->run;
    used = static_cast<uint32_t>(kCsc1HeadSize);
    obj->used = used;
    return HBC_OK;
  }

  uint8_t* base = reinterpret_cast<uint8_t*>(obj);
  const uint32_t n = h.n;
  const size_t count = size_t{n} * n * n;
  const Layout l = planLayout(base, n, prec14);
  // The plan fits the queried size by construction; check before writing
  // anything, since the block is exactly that size.
  if (l.end > hbc_csc1_size_of(n, prec14)) return HBC_ERR_RANGE;
  obj->inputs = h.inputs;
  obj->outputs = h.outputs;
  obj->channels = 3;
  obj->n = h.n;
  obj->encoding = h.encoding;
  for (int a = 0; a < 3; ++a) {
    obj->axisOffset[a] = l.axis[a];
    obj->indexOffset[a] = l.index[a];
    obj->stepOffset[a] = l.step[a];
  }
  obj->nodeOffset = l.nodes;

  // Axes: the high byte of each 16-bit value, or its top 14 bits.
  for (int a = 0; a < 3; ++a) {
    for (uint32_t k = 0; k < n; ++k) {
      const uint16_t raw = loadBe16(table.data() + kAxesStart + 2 * (a * n + k));
      if (prec14) {
        const uint16_t v = static_cast<uint16_t>(raw >> 2);
        std::memcpy(base + l.axis[a] + 2 * k, &v, 2);
      } else {
        base[l.axis[a] + k] = static_cast<uint8_t>(raw >> 8);
      }
    }
  }

  const std::span<const uint8_t> nodeData = table.subspan(kAxesStart + 6 * size_t{n});
  const int loaded = prec14 ? hbc_csc1_load_grid14(nodeData, h, count, base + l.nodes)
                            : hbc_csc1_load_grid8(nodeData, h, count, base + l.nodes);
  if (loaded != HBC_OK) return loaded;

  const Csc1Tables t = csc1Tables(obj);
  hbc_csc1_build_index(t, base, l, n, obj->levels);
  if (int rc = hbc_csc1_check_axes(t, n); rc != HBC_OK) return rc;
  hbc_csc1_build_steps(t, base, l, n, prec14);
  hbc_csc1_cache_white(t, obj, count, flags);
  hbc_csc1_select_callbacks(t, obj, prec14);
  used = l.end;
  obj->used = used;
  return HBC_OK;
}

}  // namespace zv::colour

int hbc2_create_csc1(const HbcBlob* table, uint32_t flags, HbcCsc1* object) {
  using namespace zv::colour;
  if (table == nullptr || table->data == nullptr) return 0;
  flags &= ~HBC_FOLD;
  if ((flags & (HBC_IN16 | HBC_OUT16)) != 0) flags |= HBC_PREC14;
  const std::span<const uint8_t> t(table->data, table->size);
  uint32_t size = 0;
  if (hbc_csc1_query_size(t, flags, size) != HBC_OK) return 0;
  if (object == nullptr) return static_cast<int>(size);
  std::memset(object, 0, size);
  uint32_t used = 0;
  if (hbc_csc1_build(t, flags, object, used) != HBC_OK || used > size) return 0;
  return static_cast<int>(size);
}

int hbc2_set_csc1_format(HbcCsc1* object, uint32_t pixelType) {
  if (object == nullptr || !zv::colour::isValidPixelType(pixelType)) return 0;
  object->pixelType = pixelType;
  return 1;
}

uint32_t hbc2_get_csc1_flags(const HbcCsc1* object) {
  return object != nullptr ? object->flags : 0;
}

void hbc2_destroy_csc1(HbcCsc1*) {}
