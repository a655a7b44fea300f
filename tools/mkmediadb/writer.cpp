// Binary side of the media database writer.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "zv/mkmediadb.h"

namespace zv::mkmediadb {

namespace {

// Stores little-endian into bytes that must already exist: `b` needs at least `at + 2` bytes here
// and `at + 4` in put32.
void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The append helpers grow the vector first and then store into its last 2 or 4 bytes.
void append16(Bytes& b, uint16_t v) {
  b.resize(b.size() + 2);
  put16(b, b.size() - 2, v);
}
void append32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v);
}
// Fixed-width text field: the first `width` bytes of `s`, zero-filled when `s` is shorter and cut
// when longer. "3.0" in a 3-byte field therefore has no terminating zero.
void putText(Bytes& b, size_t at, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) b[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

// Writes bits the way the decoder fetches them: a 16-bit word is reserved at
// the current byte position whenever a field needs more bits than the words
// reserved so far still hold.
class BitStream {
 public:
  // A new word is reserved at the current end, after any bytes already written, only when the
  // reserved words hold fewer than `n` unused bits. A field may therefore start in the old word
  // and finish in the new one. Values go in least significant bit first. One reservation adds 16
  // bits, so `n` must not exceed the bits left plus 16; the callers here pass 1 to 5.
  void bits(uint32_t value, unsigned n) {
    if (reserved_ - used_ < n) {
      slots_.push_back(out_.size());
      out_.push_back(0);
      out_.push_back(0);
      reserved_ += 16;
    }
    // `used_` counts bits over all reserved words: stream bit k lives in word `slots_[k / 16]`,
    // byte `(k % 16) / 8`. Only 1 bits are set, because reserved words start zeroed.
    for (unsigned k = 0; k < n; ++k, ++used_) {
      if ((value >> k) & 1) {
        const size_t slot = slots_[used_ / 16];
        const unsigned bit = used_ % 16;
        out_[slot + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
      }
    }
  }
  // Raw bytes go straight to the end. Two literals therefore give the flag word with bits 0 and 1
  // set, then both bytes, since the second flag still fits in the first word.
  void byte(uint8_t b) { out_.push_back(b); }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
  std::vector<size_t> slots_;
  uint64_t reserved_ = 0;
  uint64_t used_ = 0;
};

// Distance of a match, after its near/far bit: a near one (up to 255) is
// the byte itself; a far one is d - 256, its high part in `highBits` bits
// and its low byte after them, so it reaches 255 + (256 << highBits).
void encodeDistance(BitStream& s, uint32_t d, unsigned highBits, const char* tooFar) {
  if (d <= 255) {
    s.byte(static_cast<uint8_t>(d));
    return;
  }
  // Example with highBits 3: d = 1000 gives 744, which is high part 2 in three bits and low byte
  // 232. 255 + 2048 = 2303 is the largest d whose high part still fits.
  if (d > 255 + (256u << highBits)) throw DescriptionError(tooFar);
  s.bits((d - 256) >> 8, highBits);
  s.byte(static_cast<uint8_t>(d - 256));
}

// Field order: a 0 (not a literal), the form bit (0 for the short length-2 form), the far bit,
// then any length code, the distance, and for lengths 9 and up a trailing length byte.
void encodeMatch(BitStream& s, const LzToken& t) {
  const uint32_t len = t.length;
  const uint32_t d = t.distance;
  const bool far = d > 255;
  // A length-2 match marked secondBitZero falls through to the long form, where len < 3 throws.
  if (len == 2 && !t.secondBitZero) {
    s.bits(0, 1);
    s.bits(0, 1);
    s.bits(far ? 1 : 0, 1);
    encodeDistance(s, d, 3, "short match distance beyond 2303");
    return;
  }
  if (len < 3 || len > 264) throw DescriptionError("match length outside 2 to 264");
  s.bits(0, 1);
  s.bits(t.secondBitZero ? 0 : 1, 1);
  s.bits(far ? 1 : 0, 1);
  // Lengths 3 to 5 are sent as 0 to 2 in two bits. The value 3 escapes to a second 2-bit field.
  if (len < 6) {
    s.bits(len - 3, 2);
    encodeDistance(s, d, 4, "match of 3 to 5 beyond distance 4351");
    return;
  }
  s.bits(3, 2);
  // Example: length 7 writes 3, then 1. Length 100 writes 3, 3, the distance, then the byte 91
  // (100 - 9), so 264 is the longest length a byte can carry.
  s.bits(len >= 9 ? 3 : len - 6, 2);
  encodeDistance(s, d, 5, "match distance beyond 8447");
  if (len >= 9) s.byte(static_cast<uint8_t>(len - 9));
}

}  // namespace

// Tokens are written in order with nothing added: no End marker is appended, so a stream has one
// only when the caller supplies an End token.
Bytes lzEncode(const std::vector<LzToken>& tokens) {
  BitStream s;
  for (const LzToken& t : tokens) {
    switch (t.kind) {
      case LzToken::Kind::Literal:
        s.bits(1, 1);
        s.byte(t.byte);
        break;
      case LzToken::Kind::Match:
        encodeMatch(s, t);
        break;
      case LzToken::Kind::End:
        s.bits(0, 1);
        s.bits(0, 1);
        s.bits(0, 1);
        s.byte(0);
        break;
      case LzToken::Kind::Bits:
        // Only Bits tokens are range-checked here; Literal and Byte tokens carry their byte as
        // given.
        if (t.nbits < 1 || t.nbits > 5) throw DescriptionError("raw bit field of 1 to 5 bits");
        s.bits(t.value, t.nbits);
        break;
      case LzToken::Kind::Byte:
        s.byte(t.byte);
        break;
    }
  }
  return s.take();
}

// Hash chains over two-byte keys. `head[k]` is the latest inserted position whose byte and the
// next one form k. Each pair has its own slot, so chained positions really start with the same two
// bytes. `prev` links each position to the previous one with its key.
std::vector<LzToken> lzTokenize(const Bytes& data) {
  constexpr uint32_t kWindow = 8447;
  constexpr uint32_t kMaxLength = 264;
  constexpr int kMaxChain = 512;
  const size_t n = data.size();
  std::vector<int64_t> head(65536, -1);
  std::vector<int64_t> prev(n, -1);
  auto key = [&](size_t i) { return data[i] | (data[i + 1] << 8); };
  auto insert = [&](size_t i) {
    // The last byte has no following byte to form a key, so it is never inserted.
    if (i + 1 >= n) return;
    prev[i] = head[key(i)];
    head[key(i)] = static_cast<int64_t>(i);
  };
  std::vector<LzToken> tokens;
  size_t i = 0;
  while (i < n) {
    uint32_t bestLen = 0, bestDist = 0;
    if (i + 1 < n) {
      const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxLength, n - i));
      int chain = 0;
      // Chains are walked newest first, so distances only grow. The first candidate beyond the
      // window ends the search, and a candidate replaces the best only when strictly longer, which
      // keeps the nearest on ties. At most 512 candidates are compared.
      for (int64_t j = head[key(i)]; j >= 0 && chain < kMaxChain; j = prev[j], ++chain) {
        const uint32_t d = static_cast<uint32_t>(i - static_cast<size_t>(j));
        if (d > kWindow) break;
        // The compared run may overlap position i, as when j = i - 1 repeats one byte. `limit`
        // keeps `i + len` inside the data and the length at most 264.
        uint32_t len = 0;
        while (len < limit && data[static_cast<size_t>(j) + len] == data[i + len]) ++len;
        // The longest length each token form can carry at this distance.
        if (len >= 6) {
          // any distance in the window
        } else if (len >= 3) {
          // A run of 3 to 5 that is too far for its form is dropped, not shortened, because length
          // 2 reaches even less far (2303).
          if (d > 4351) len = 0;
        } else if (len == 2) {
          if (d > 2303) len = 0;
        } else {
          len = 0;
        }
        if (len > bestLen) {
          bestLen = len;
          bestDist = d;
          // A run of length `limit` cannot be beaten, so the walk stops.
          if (len == limit) break;
        }
      }
    }
    // Example: "abcabcabc" gives literals a, b, c. At i = 3 the chain finds j = 0 and d = 3, and
    // the overlapping compare runs to the limit 6, so match(6, 3) ends the parse. Every covered
    // position is inserted so that later matches can start inside this one.
    if (bestLen >= 2) {
      tokens.push_back(LzToken::match(bestLen, bestDist));
      for (uint32_t k = 0; k < bestLen; ++k) insert(i + k);
      i += bestLen;
    } else {
      tokens.push_back(LzToken::literal(data[i]));
      insert(i);
      ++i;
    }
  }
  return tokens;
}

// The parse emits only literals and matches, so the compressed stream has no End marker.
Bytes lzCompress(const Bytes& data) { return lzEncode(lzTokenize(data)); }

// ---------------------------------------------------------------------------

Bytes languageSection(const std::vector<std::string>& codes) {
  // Four zero bytes, then 20 two-byte code slots at offsets 4 to 43. Codes past the twentieth are
  // ignored, and each code is cut or zero-padded to 2 bytes.
  Bytes b(44, 0);
  for (size_t j = 0; j < codes.size() && j < 20; ++j) putText(b, 4 + 2 * j, codes[j], 2);
  return b;
}

Bytes section13(uint32_t value) {
  Bytes b(12, 0);
  put32(b, 8, value);
  return b;
}

// A 4-byte zero head with no entry count, then one 21-byte record per entry; two entries give 46
// bytes.
Bytes entrySection(const std::vector<Entry21>& entries) {
  Bytes b(4, 0);
  for (const Entry21& e : entries) {
    const size_t at = b.size();
    b.resize(at + 21);
    put32(b, at, e.result);
    put32(b, at + 4, e.value);
    std::copy(e.bytes.begin(), e.bytes.end(), b.begin() + static_cast<long>(at + 8));
    put32(b, at + 16, e.word16);
    b[at + 20] = e.byte20;
  }
  return b;
}

// The raw bytes are written only while section 19 is not an item section, because items take
// precedence in the section content.
void setLanguages(SectionSet& set, const std::vector<std::string>& codes) {
  set.sections[19].raw = languageSection(codes);
  set.sections[19].count = 1;
}

// The section number indexes the array without a check. Sections 1 to 27 reach the file's data,
// and section 28 reaches only its table entry.
void addItem(SectionSet& set, int section, Item item) {
  set.sections[static_cast<size_t>(section)].itemSection = true;
  set.sections[static_cast<size_t>(section)].items.push_back(std::move(item));
}

// Layout: a 1342-byte fixed part (header words up to 46, twenty 64-byte names at 46 to 1325, then
// zeros), followed by one 2138-byte entry per mode. Every field that is not set stays zero.
Bytes mediaRecord(const Media& m) {
  Bytes r(1342 + 2138 * m.modes.size(), 0);
  put16(r, 0, m.id);
  r[2] = m.status;
  r[3] = m.type;
  put16(r, 4, m.mediaClass);
  put32(r, 6, m.attributes);
  put32(r, 10, m.filterMark);
  put16(r, 14, m.supportMask0);
  put16(r, 16, m.supportMask1);
  put16(r, 18, m.auxMask0);
  put16(r, 20, m.auxMask1);
  put16(r, 22, m.auxValue);
  put16(r, 24, m.section11Item);
  put32(r, 26, m.groupValue);
  put16(r, 30, m.auxWord);
  put16(r, 32, m.modeCount.value_or(static_cast<uint16_t>(m.modes.size())));
  uint32_t optMask = 0;
  for (const ModeEntry& e : m.modes) optMask |= e.optMode;
  put32(r, 34, m.optModeMask.value_or(optMask));
  put32(r, 38, m.optModeMask2);
  put32(r, 42, m.selectedOptMode);
  for (size_t j = 0; j < 20; ++j) putText(r, 46 + 64 * j, m.names[j], 64);
  // In each mode entry the first 4 bytes stay zero and the section 7 items sit 12 bytes apart.
  // From offset 68, three 690-byte blocks for methods 1, 2 and 4 fill the entry exactly (68 + 3 *
  // 690 = 2138).
  for (size_t e = 0; e < m.modes.size(); ++e) {
    const ModeEntry& me = m.modes[e];
    const size_t at = 1342 + 2138 * e;
    put32(r, at + 4, me.optMode);
    put32(r, at + 8, me.qualityFlags);
    uint16_t methodMask = 0;
    // Default mask example: blocks for methods 1 and 4 give 5.
    for (const MethodBlock& b : me.methods) methodMask |= b.method;
    put16(r, at + 12, me.printMethodMask.value_or(methodMask));
    for (size_t i = 0; i < 3; ++i) put16(r, at + 14 + 2 * i, me.defaultPrintMode[i]);
    put16(r, at + 20, me.word20);
    put16(r, at + 22, me.section7Item[0]);
    put16(r, at + 34, me.section7Item[1]);
    put16(r, at + 46, me.section7Item[2]);
    for (const MethodBlock& b : me.methods) {
      // A second block with the same method writes over the first one's slot.
      const int idx = b.method == 1 ? 0 : b.method == 2 ? 1 : b.method == 4 ? 2 : -1;
      if (idx < 0) throw DescriptionError("print method must be 1, 2 or 4");
      const size_t blk = at + 68 + 690 * static_cast<size_t>(idx);
      uint16_t resMask = 0;
      for (const PrintMode& pm : b.modes) resMask |= pm.resolution;
      put16(r, blk + 4, b.resolutionMask.value_or(resMask));
      for (const PrintMode& pm : b.modes) {
        const int ri = pm.resolution == 1 ? 0 : pm.resolution == 2 ? 1 : pm.resolution == 4 ? 2
                     : pm.resolution == 8 ? 3 : -1;
        if (ri < 0) throw DescriptionError("resolution entry must be 1, 2, 4 or 8");
        // Within a block: the resolution mask at 4, four 60-byte parameter slots from the block
        // start, and four 96-byte table index entries from 306 (306 + 4 * 96 = 690). Example:
        // resolution 4 in method 2's block of mode entry 0 puts its slot at 1342 + 68 + 690 + 120
        // = 2220.
        const size_t p = blk + 60 * static_cast<size_t>(ri);
        put16(r, p + 6, pm.word6);
        for (size_t i = 0; i < 6; ++i) put16(r, p + 8 + 2 * i, pm.params[i]);
        put16(r, p + 20, pm.flags);
        put16(r, p + 22, pm.word22);
        put16(r, p + 24, pm.resoParamItem);
        put16(r, p + 26, pm.edItem);
        put16(r, p + 28, pm.section10Item);
        put32(r, p + 30, pm.preprocHint);
        put32(r, p + 34, pm.csc1Hint);
        for (size_t i = 0; i < 5; ++i) put32(r, p + 38 + 4 * i, pm.extraHints[i]);
        const size_t t = blk + 306 + 96 * static_cast<size_t>(ri);
        put16(r, t + 4, pm.tableSet);
        put16(r, t + 6, pm.indexWord6);
        put16(r, t + 8, pm.section15Item);
        put16(r, t + 10, pm.section16Item);
        put16(r, t + 12, pm.csc1Item);
        put16(r, t + 14, pm.csc2Item);
        put16(r, t + 16, pm.indexWord16);
        put16(r, t + 18, pm.indexWord18);
        put16(r, t + 20, pm.outGammaItem);
        put16(r, t + 22, pm.indexItem);
        put16(r, t + 24, pm.section12Item);
      }
    }
  }
  // The length word in section 2 defaults to the record size after this cut or zero-extension.
  if (m.recordLength) r.resize(*m.recordLength, 0);
  return r;
}

namespace {

Bytes itemBytes(const Item& item) {
  Bytes b;
  // Uncompressed items write only the length word and the data; tokens, unpackedSize and reserved
  // are ignored.
  if (!item.compressed) {
    append32(b, item.length.value_or(static_cast<uint32_t>(item.data.size())));
    b.insert(b.end(), item.data.begin(), item.data.end());
    return b;
  }
  const Bytes stream = item.tokens ? lzEncode(*item.tokens) : lzCompress(item.data);
  // Bit 31 marks the item as compressed. The default L = 6 + stream counts the unpacked-size word
  // and the reserved word before the stream: a 10-byte stream gives 0x80000010 and a 20-byte item.
  // With hand-given tokens, `data` only supplies the default unpacked size.
  append32(b, 0x80000000u | item.length.value_or(static_cast<uint32_t>(6 + stream.size())));
  append32(b, item.unpackedSize.value_or(static_cast<uint32_t>(item.data.size())));
  append16(b, item.reserved);
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

// Content of section n and its default count.
Bytes sectionContent(const SectionSet& set, size_t n, uint16_t& count) {
  // Precedence: section 2 with media, then an item section, then raw content. An explicit count
  // replaces the default in every case, and counts above 65535 are cut to 16 bits.
  const Section& s = set.sections[n];
  Bytes b;
  if (n == 2 && !set.media.empty()) {
    append32(b, set.mediaHeadWord);
    for (const Media& m : set.media) {
      const Bytes rec = mediaRecord(m);
      append32(b, m.lengthWord.value_or(static_cast<uint32_t>(rec.size())));
      b.insert(b.end(), rec.begin(), rec.end());
    }
    count = static_cast<uint16_t>(set.media.size());
  } else if (s.itemSection) {
    append32(b, s.headWord);
    for (const Item& it : s.items) {
      const Bytes ib = itemBytes(it);
      b.insert(b.end(), ib.begin(), ib.end());
    }
    count = static_cast<uint16_t>(s.items.size());
  } else {
    b = s.raw;
    count = b.empty() ? 0 : 1;
  }
  count = s.count.value_or(count);
  return b;
}

void appendBytes(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// The database's bytes, cut where its description asks for a short file.
Bytes databaseBytes(const Database& db) {
  // A 32-byte header of fixed-width fields, in which bytes 30 and 31 stay zero; the main set
  // follows at 32.
  Bytes out(32, 0);
  const Header& h = db.header;
  putText(out, 0, h.signature, 9);
  putText(out, 9, h.formatVersion, 3);
  putText(out, 12, h.dataVersion, 3);
  putText(out, 15, h.release, 8);
  putText(out, 23, h.shortText, 2);
  putText(out, 25, h.revision, 3);
  put16(out, 28, h.code);
  appendBytes(out, sectionSetBytes(db.main));
  // Each tail record is a 2-byte id and a 4-byte length, defaulting to the set's size with its
  // 224-byte table, followed by the set.
  for (const Tail& t : db.tails) {
    const Bytes set = sectionSetBytes(t.set);
    append16(out, t.id);
    append32(out, t.length.value_or(static_cast<uint32_t>(set.size())));
    appendBytes(out, set);
  }
  appendBytes(out, db.trailer);
  // truncateTo only shortens; a value at or above the size leaves the bytes as they are.
  if (db.truncateTo && *db.truncateTo < out.size()) out.resize(*db.truncateTo);
  return out;
}

}  // namespace

Bytes sectionSetBytes(const SectionSet& set) {
  // The table has 28 eight-byte entries: a count word, two zero bytes and a size word. An explicit
  // size changes only the table, never the bytes appended.
  Bytes table(224, 0);
  Bytes data;
  for (size_t n = 1; n <= 28; ++n) {
    uint16_t count = 0;
    const Bytes content = sectionContent(set, n, count);
    put16(table, 8 * (n - 1), count);
    const uint32_t size = set.sections[n].size.value_or(static_cast<uint32_t>(content.size()));
    // Section 28 exists only in the table: its size is the explicit one or 0, and its content is
    // never appended.
    put32(table, 8 * (n - 1) + 4, n == 28 ? set.sections[n].size.value_or(0) : size);
    if (n <= 27) appendBytes(data, content);
  }
  appendBytes(table, data);
  return table;
}

Bytes buildCip(const Database& db) { return databaseBytes(db); }

Bytes buildMed(const Companion& med) {
  // The offset word at 65 fills bytes 65 to 68, hence the minimum of 69. The database begins at
  // headerOffset whatever value is written at 65.
  if (med.headerOffset < 69) throw DescriptionError("companion header offset below 69");
  Bytes out(med.headerOffset, 0);
  putText(out, 39, med.version, 4);
  put32(out, 65, med.headerOffsetField.value_or(med.headerOffset));
  appendBytes(out, databaseBytes(med.db));
  return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed, so this check after the write reports that case too.
  if (!f) throw DescriptionError("cannot write " + path);
}

Bytes noiseBytes(size_t n, uint32_t seed) {
  Bytes b(n);
  // Seed 0 starts the state at 1, not at zero. Each step is an xorshift with shifts 13, 7 and 17,
  // and each byte is taken from state bits 24 to 31.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& v : b) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    v = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

Bytes gradientBytes(size_t n, uint32_t seed) {
  // Rows of a 3-channel lookup table: slowly varying values with a little
  // noise, the kind of content colour tables hold.
  Bytes b(n);
  const Bytes noise = noiseBytes(n, seed);
  for (size_t i = 0; i < n; ++i) {
    const size_t cell = i / 3;
    // Example: seed 3 gives factor 4, so i = 7 (cell 2, channel 1) has base 8 / 5 + 40 = 41. The
    // sum wraps modulo 256, and a noise byte divisible by 64 adds 1.
    const unsigned base = static_cast<unsigned>((cell * (seed % 7 + 1)) / 5 + (i % 3) * 40);
    b[i] = static_cast<uint8_t>(base + (noise[i] % 64 == 0 ? 1 : 0));
  }
  return b;
}

Bytes textBytes(size_t n) {
  static const char kText[] =
      "The printer's media database describes every paper type the printer knows: "
      "names, modes, print methods and resolutions, and the tables a job needs. ";
  Bytes b(n);
  // The sentence over and over, every third copy with one letter changed.
  const size_t len = sizeof kText - 1;
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>((i / len) % 3 == 1 && i % len == 10 ? 'X' : kText[i % len]);
  return b;
}

}  // namespace zv::mkmediadb
