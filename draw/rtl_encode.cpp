// RTL row compression: method 1 (run length) and method 3 (delta row), each
// in a fast form and the plain form it is held to, and the choice between
// them that every raster row goes through.
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zv/rtl_rows.h"

namespace zv::rtl {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the word scans take the first byte of a word as its lowest");

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

[[nodiscard]] inline std::uint64_t load64(const std::uint8_t* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bytes before the first zero byte of x (8 when none): the lowest flagged
// byte of the classic zero-byte test is always a true zero.
[[nodiscard]] inline int leadingNonZeroBytes(std::uint64_t x) noexcept {
  const std::uint64_t zero = (x - kOnes) & ~x & kHighs;
  return zero == 0 ? 8 : std::countr_zero(zero) / 8;
}

// Whether the buffers hold what an encoder of an n-byte row needs.
[[nodiscard]] inline bool roomFor(std::size_t n, std::size_t out) noexcept {
  return out >= n + kCompressedSlack;
}

[[nodiscard]] inline int lengthOf(std::size_t n) noexcept {
  return n > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
}

// One differing byte of the delta encoder at the byte by byte pace: the
// state between bytes and the step that the plain encoder takes for each.
struct DeltaState {
  std::size_t out = 0;   // bytes written
  std::size_t last = 0;  // the byte after the last replaced one
  std::size_t cmd = 0;   // where the open command byte is
  int run = 0;           // bytes of the open command (0: none)
};

// A new command at `i`: its byte (offset, 31 and extension bytes for longer
// offsets) and the first replacement byte. False when the output reached n
// before an extension byte.
[[nodiscard]] inline bool openCommand(DeltaState& s, std::size_t i, std::uint8_t byte,
                                      std::size_t n, std::uint8_t* o) noexcept {
  const std::size_t offset = i - s.last;
  s.cmd = s.out;
  if (offset < 31) {
    o[s.out++] = static_cast<std::uint8_t>(offset);
  } else {
    o[s.out++] = 31;
    std::size_t rest = offset - 31;
    while (rest >= 255) {
      if (s.out >= n) return false;
      o[s.out++] = 255;
      rest -= 255;
    }
    o[s.out++] = static_cast<std::uint8_t>(rest);
  }
  o[s.out++] = byte;
  s.run = 1;
  s.last = i + 1;
  return true;
}

inline void extendCommand(DeltaState& s, std::size_t i, std::uint8_t byte,
                          std::uint8_t* o) noexcept {
  ++s.run;
  o[s.cmd] = static_cast<std::uint8_t>(((s.run - 1) << 5) | (o[s.cmd] & 31));
  o[s.out++] = byte;
  s.last = i + 1;
}

// Bytes an offset's command takes before its data: 1, or 31 with its
// extension bytes and the final one.
[[nodiscard]] inline std::size_t commandBytes(std::size_t offset) noexcept {
  return offset < 31 ? 1 : 2 + (offset - 31) / 255;
}

// A command for `count` (1 to 8) replacement bytes at `offset` bytes after
// the last replaced one: its byte, then for an offset of 31 or more the
// extension bytes, commandBytes(offset) in all.
inline void writeCommand(std::uint8_t* o, std::size_t count, std::size_t offset) noexcept {
  const auto bits = static_cast<int>((count - 1) << 5);
  if (offset < 31) {
    o[0] = static_cast<std::uint8_t>(bits | static_cast<int>(offset));
    return;
  }
  o[0] = static_cast<std::uint8_t>(bits | 31);
  std::size_t rest = offset - 31;
  std::size_t k = 1;
  for (; rest >= 255; rest -= 255) o[k++] = 255;
  o[k] = static_cast<std::uint8_t>(rest);
}

// The first index from i on where the row and the seed differ; n when none.
[[nodiscard]] inline std::size_t firstDifference(const std::uint8_t* r, const std::uint8_t* d,
                                                 std::size_t i, std::size_t n) noexcept {
  while (i + 8 <= n) {
    const std::uint64_t x = load64(r + i) ^ load64(d + i);
    if (x != 0) return i + static_cast<std::size_t>(std::countr_zero(x) / 8);
    i += 8;
  }
  while (i < n && r[i] == d[i]) ++i;
  return i;
}

// Bit k of the answer: byte k of the 64 from r differs from byte k from d.
[[nodiscard]] inline std::uint64_t differenceMask(const std::uint8_t* r,
                                                  const std::uint8_t* d) noexcept {
#if defined(__SSE2__)
  std::uint64_t m = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 16 * k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * k));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    m |= static_cast<std::uint64_t>(~equal & 0xFFFFu) << (16 * k);
  }
  return m;
#else
  std::uint64_t m = 0;
  for (int k = 0; k < 64; ++k) m |= static_cast<std::uint64_t>(r[k] != d[k]) << k;
  return m;
#endif
}

}  // namespace

// ---- method 1 ---------------------------------------------------------------------

int encodeRunLengthPlain(std::span<const std::uint8_t> row, std::span<std::uint8_t> out) noexcept {
  const std::size_t n = row.size();
  if (!roomFor(n, out.size())) return lengthOf(n);
  std::size_t o = 0;
  std::size_t i = 0;
  while (i < n) {
    if (o >= n) break;
    const std::uint8_t b = row[i];
    std::size_t count = 1;
    while (i + count < n && count < 256 && row[i + count] == b) ++count;
    out[o++] = static_cast<std::uint8_t>(count - 1);
    out[o++] = b;
    i += count;
  }
  return lengthOf(o);
}

int encodeRunLength(std::span<const std::uint8_t> row, std::span<std::uint8_t> out) noexcept {
  const std::size_t n = row.size();
  if (!roomFor(n, out.size())) return lengthOf(n);
  const std::uint8_t* r = row.data();
  // The output grows by two a stretch and the encoder stops at the first
  // length that reaches n, so when the row has at least n / 2 stretches
  // (changes of byte plus one) the answer is that length and no pair need
  // be written. Rows of changing bytes (photographs, noise) end here.
  std::size_t changes = 0;
  for (std::size_t i = 1; i < n; ++i) changes += r[i] != r[i - 1];
  if (n > 0 && 2 * (changes + 1) >= n) return lengthOf(n + (n & 1));

  // The stretches end where a byte differs from the one before it: those
  // places come as masks of 64 bytes, so finding the next one does not wait
  // on the stretch before.
  std::uint8_t* o = out.data();
  std::size_t w = 0;
  std::size_t start = 0;  // the first byte of the open stretch
  // Writes the stretch up to `end` in pairs of at most 256 bytes; false once
  // the output reached n before a pair.
  auto close = [&](std::size_t end) {
    for (;;) {
      if (w >= n) return false;
      const std::size_t count = end - start < 256 ? end - start : 256;
      o[w] = static_cast<std::uint8_t>(count - 1);
      o[w + 1] = r[start];
      w += 2;
      start += count;
      if (start == end) return true;
    }
  };
  for (std::size_t base = 0; base < n; base += 64) {
    std::uint64_t m;
    if (base > 0 && base + 64 <= n) {
      m = differenceMask(r + base, r + base - 1);
    } else {
      m = 0;
      for (std::size_t k = base == 0 ? 1 : base; k < n && k < base + 64; ++k)
        m |= static_cast<std::uint64_t>(r[k] != r[k - 1]) << (k - base);
    }
    for (; m != 0; m &= m - 1)
      if (!close(base + static_cast<std::size_t>(std::countr_zero(m)))) return lengthOf(w);
  }
  if (n > 0) (void)close(n);
  return lengthOf(w);
}

// ---- method 3 ---------------------------------------------------------------------

int encodeDeltaRowPlain(std::span<const std::uint8_t> row, std::span<const std::uint8_t> seed,
                        std::span<std::uint8_t> out) noexcept {
  const std::size_t n = row.size();
  if (seed.size() < n || !roomFor(n, out.size())) return lengthOf(n);
  std::memset(out.data(), 0, n + kCompressedSlack);
  DeltaState s;
  for (std::size_t i = 0; i < n; ++i) {
    if (s.out >= n) break;
    if (row[i] == seed[i]) {
      s.run = 0;
      continue;
    }
    if (s.run == 0 || s.run == 8) {
      if (!openCommand(s, i, row[i], n, out.data())) break;
    } else {
      extendCommand(s, i, row[i], out.data());
    }
  }
  return lengthOf(s.out);
}

int encodeDeltaRow(std::span<const std::uint8_t> row, std::span<const std::uint8_t> seed,
                   std::span<std::uint8_t> out) noexcept {
  const std::size_t n = row.size();
  if (seed.size() < n || !roomFor(n, out.size())) return lengthOf(n);
  const std::uint8_t* r = row.data();
  const std::uint8_t* d = seed.data();
  std::uint8_t* o = out.data();
  DeltaState s;
  std::size_t i = 0;
  while (i < n) {
    // Equal bytes write nothing, so the stop test gives the same answer
    // before each of them: test once, then skip them a word at a time.
    if (s.out >= n) break;
    const std::size_t j = firstDifference(r, d, i, n);
    if (j == n) break;
    if (j != i) s.run = 0;
    i = j;
    if (s.run == 0 || s.run == 8) {
      // A whole command at once when the stop test cannot fire inside it:
      // its differing stretch (up to 8 bytes) and the output it makes stay
      // below n before every byte of it.
      if (i + 8 <= n) {
        const int len = leadingNonZeroBytes(load64(r + i) ^ load64(d + i));
        const std::size_t offset = i - s.last;
        const std::size_t head = commandBytes(offset);
        if (s.out + head + static_cast<std::size_t>(len) - 1 < n) {
          writeCommand(o + s.out, static_cast<std::size_t>(len), offset);
          s.cmd = s.out;
          s.out += head;
          // Eight bytes at once where the output has room for them; only
          // len of them count.
          if (s.out + 8 <= out.size())
            std::memcpy(o + s.out, r + i, 8);
          else
            std::memcpy(o + s.out, r + i, static_cast<std::size_t>(len));
          s.out += static_cast<std::size_t>(len);
          s.run = len;
          i += static_cast<std::size_t>(len);
          s.last = i;
          continue;
        }
      }
      if (!openCommand(s, i, r[i], n, o)) break;
    } else {
      extendCommand(s, i, r[i], o);
    }
    ++i;
  }
  return lengthOf(s.out);
}

// ---- the choice -------------------------------------------------------------------

namespace {

// A length the delta encoding of the row cannot go below: its D differing
// bytes, and a command byte for each of their S stretches and for every
// eight of them, so D + max(S, ceil(D / 8)).
[[nodiscard]] std::size_t deltaLowerBound(const std::uint8_t* r, const std::uint8_t* d,
                                          std::size_t n) noexcept {
  std::size_t equal = 0;   // bytes equal to the seed's
  std::size_t starts = 0;  // differing bytes after an equal one (or first)
  std::size_t i = 0;
  bool before = false;     // whether the byte before i differs
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i prev = zero;  // the last block's differing bytes as 0xFF
  while (i + 16 <= n) {
    // At most 255 blocks a byte counter, then the counters are summed.
    __m128i same = zero, first = zero;
    for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      const __m128i eq = _mm_cmpeq_epi8(a, b);
      const __m128i differ = _mm_xor_si128(eq, _mm_set1_epi8(-1));
      const __m128i shifted = _mm_or_si128(_mm_slli_si128(differ, 1), _mm_srli_si128(prev, 15));
      same = _mm_sub_epi8(same, eq);
      first = _mm_sub_epi8(first, _mm_andnot_si128(shifted, differ));
      prev = differ;
    }
    const __m128i sums = _mm_sad_epu8(same, zero);
    equal += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    const __m128i firsts = _mm_sad_epu8(first, zero);
    starts += static_cast<std::size_t>(_mm_cvtsi128_si32(firsts)) +
              static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(firsts, 8)));
  }
  before = i > 0 && r[i - 1] != d[i - 1];
#endif
  for (; i < n; ++i) {
    const bool differs = r[i] != d[i];
    equal += !differs;
    starts += differs && !before;
    before = differs;
  }
  const std::size_t differing = n - equal;
  return differing + std::max(starts, (differing + 7) / 8);
}

// Bytes the delta encoding of the row takes with no stop, or n once they
// reach n (n >= 1): each differing byte, a command byte for every eight
// bytes of a stretch, and the offset's extension bytes before a stretch
// that follows 31 or more equal bytes. Blocks of 64 bytes without such a
// gap (the grain of photographs) are counted from their masks: the
// commands are the stretches' first bytes and, eight bytes on, every byte
// whose eight predecessors in the stretch are there too. Any other block
// goes byte by byte. Nothing is written, so a row that ends raw is only
// read.
[[nodiscard]] std::size_t deltaCount(const std::uint8_t* r, const std::uint8_t* d,
                                     std::size_t n) noexcept {
  std::size_t total = 0;
  std::size_t gap = 0;  // equal bytes since the last differing one (or the row's start)
  std::size_t run = 0;  // bytes of the open stretch (0: the last byte was equal)
  auto byteByByte = [&](std::uint64_t m, std::size_t bits) {
    for (std::size_t k = 0; k < bits; ++k) {
      if ((m >> k) & 1) {
        if (run % 8 == 0) total += commandBytes(gap);
        ++total;
        ++run;
        gap = 0;
      } else {
        run = 0;
        ++gap;
      }
    }
  };
  // Bit p of the answer: bits p to p + len - 1 of x are all set (len >= 1).
  auto runsOf = [](std::uint64_t x, int len) {
    std::uint64_t have = x;
    int got = 1;
    while (got < len) {
      const int step = std::min(got, len - got);
      have &= have >> step;
      got += step;
    }
    return have;
  };
  for (std::size_t base = 0; base < n; base += 64) {
    if (base + 64 > n) {
      std::uint64_t m = 0;
      for (std::size_t k = base; k < n; ++k) m |= static_cast<std::uint64_t>(r[k] != d[k]) << (k - base);
      byteByByte(m, n - base);
      break;
    }
    const std::uint64_t m = differenceMask(r + base, d + base);
    if (m == 0) {
      run = 0;
      gap += 64;
      continue;
    }
    const int lead0 = std::countr_zero(m);
    // The first stretch that starts in the block, if the first byte does
    // not go on with the one carried in, has a one-byte offset; so has
    // every later one when no gap of 31 lies inside.
    const bool firstShort = (lead0 == 0 && run > 0) || gap + static_cast<std::size_t>(lead0) < 31;
    if (firstShort && runsOf(~m, 31) == 0) {
      std::uint64_t commands = m & ~((m << 1) | (run > 0 ? 1u : 0u));
      if (run > 0) {
        // The stretch carried in opens its next command where it has
        // reached a multiple of eight.
        const int next = static_cast<int>((8 - run % 8) % 8);
        if (std::countr_one(m) > next) commands |= std::uint64_t{1} << next;
      }
      const std::uint64_t nine = runsOf(m, 9);
      std::size_t count = 0;
      for (std::uint64_t c = commands; c != 0; c = (c & nine) << 8)
        count += static_cast<std::size_t>(std::popcount(c));
      total += static_cast<std::size_t>(std::popcount(m)) + count;
      const int top0 = std::countl_zero(m);
      const int top1 = std::countl_one(m);
      if (top0 > 0) {
        run = 0;
        gap = static_cast<std::size_t>(top0);
      } else {
        run = top1 == 64 ? run + 64 : static_cast<std::size_t>(top1);
        gap = 0;
      }
    } else {
      byteByByte(m, 64);
    }
    if (total >= n) return n;
  }
  return total < n ? total : n;
}

// The delta encoding of an n-byte row (n >= 1), written a stretch of
// differing bytes at a time as the masks of 64 bytes show them: a command for
// every eight bytes of a stretch, the offset's extension bytes before the
// first. The bytes are those of the encoder without its stop, so they are the
// encoder's whenever their length stays below n; once the length would reach
// n the answer is n, nothing is written past it, and no more of the row is
// looked at. Rows of photographs and noise end there early, and no row is
// read twice.
[[nodiscard]] std::size_t deltaByStretches(const std::uint8_t* r, const std::uint8_t* d,
                                           std::size_t n, std::uint8_t* o) noexcept {
  const std::size_t room = n + kCompressedSlack;
  std::size_t w = 0;     // bytes written
  std::size_t last = 0;  // the byte after the last replaced one
  std::size_t cmd = 0;   // where the open command byte is
  int run = 0;           // bytes of the open command (0: none)
  for (std::size_t base = 0; base < n; base += 64) {
    std::uint64_t m;
    if (base + 64 <= n) {
      m = differenceMask(r + base, d + base);
    } else {
      m = 0;
      for (std::size_t k = base; k < n; ++k)
        m |= static_cast<std::uint64_t>(r[k] != d[k]) << (k - base);
    }
    while (m != 0) {
      const int pos = std::countr_zero(m);
      const int ones = std::countr_one(m >> pos);
      std::size_t at = base + static_cast<std::size_t>(pos);
      std::size_t length = static_cast<std::size_t>(ones);
      // An equal byte in between closes the open command.
      if (at != last) {
        run = 0;
        // The common stretch of photographs: one command of a byte and at
        // most eight replacement bytes, well inside the row and the output.
        const std::size_t offset = at - last;
        if (length <= 8 && offset < 31 && w + 1 + length < n && w + 9 <= room && at + 8 <= n) {
          o[w] = static_cast<std::uint8_t>(((length - 1) << 5) | offset);
          std::memcpy(o + w + 1, r + at, 8);
          cmd = w;
          w += 1 + length;
          run = static_cast<int>(length);
          last = at + length;
          m &= m + (m & (~m + 1));
          continue;
        }
      }
      if (run > 0 && run < 8) {
        // The stretch goes on from the previous mask: fill the open command.
        const std::size_t take = std::min<std::size_t>(length, static_cast<std::size_t>(8 - run));
        if (w + take >= n) return n;
        run += static_cast<int>(take);
        o[cmd] = static_cast<std::uint8_t>(((run - 1) << 5) | (o[cmd] & 31));
        std::memcpy(o + w, r + at, take);
        w += take;
        at += take;
        length -= take;
        last = at;
      }
      while (length > 0) {
        const std::size_t chunk = length < 8 ? length : 8;
        const std::size_t offset = at - last;
        const std::size_t head = commandBytes(offset);
        if (w + head + chunk >= n) return n;
        writeCommand(o + w, chunk, offset);
        cmd = w;
        w += head;
        // Eight bytes at once where the row has them and the output room
        // for them; only chunk of them count.
        if (w + 8 <= room && at + 8 <= n)
          std::memcpy(o + w, r + at, 8);
        else
          std::memcpy(o + w, r + at, chunk);
        w += chunk;
        at += chunk;
        length -= chunk;
        run = static_cast<int>(chunk);
        last = at;
      }
      // Clear the stretch just written: adding its lowest bit carries
      // through it (and out of the word when it reaches the top).
      m &= m + (m & (~m + 1));
    }
  }
  return w;
}

}  // namespace

std::size_t deltaRowLength(std::span<const std::uint8_t> row,
                           std::span<const std::uint8_t> seed) noexcept {
  if (row.empty() || seed.size() < row.size()) return row.size();
  return deltaCount(row.data(), seed.data(), row.size());
}

RowEncoding chooseRowEncoding(std::span<const std::uint8_t> row,
                              std::span<const std::uint8_t> seed,
                              std::span<std::uint8_t> out) noexcept {
  const int n = lengthOf(row.size());
  // Rows of noise and grain whose differing bytes with their commands
  // alone make the row's length end after one light pass.
  if (row.size() > 0 && seed.size() >= row.size() && roomFor(row.size(), out.size())) {
    const std::size_t bound = deltaLowerBound(row.data(), seed.data(), row.size());
    // Grain bound close to the row's length: counting the encoding, which
    // writes nothing, shows the rows that would end raw before their
    // stretches are written out one by one.
    const bool doubtful = bound >= row.size() - row.size() / 8;
    if (bound < row.size() &&
        (!doubtful || deltaCount(row.data(), seed.data(), row.size()) < row.size())) {
      const std::size_t delta = deltaByStretches(row.data(), seed.data(), row.size(), out.data());
      if (delta < row.size()) return {kCodeDelta, lengthOf(delta)};
    }
  }
  const int runs = encodeRunLength(row, out);
  if (runs < n) return {kCodeRunLength, runs};
  return {kCodeUnencoded, n};
}

}  // namespace zv::rtl
