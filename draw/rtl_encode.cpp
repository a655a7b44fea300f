// RTL row compression: method 1 (run length) and method 3 (delta row), each
// in a fast form and the plain form it is held to, and the choice between
// them that every raster row goes through.
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZV_RTL_WIDE 1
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

// Whether the n-byte row (n >= 1) has at least n / 2 stretches of equal
// bytes (changes of byte plus one), counted in blocks of 16 with the
// answer taken as soon as the changes so far make it.
[[nodiscard]] bool atLeastHalfStretches(const std::uint8_t* r, std::size_t n) noexcept {
  const std::size_t need = n / 2 + (n & 1);
  std::size_t stretches = 1;
  std::size_t i = 1;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    // At most 255 blocks a byte counter, then the counters are summed.
    __m128i same = zero;
    std::size_t blocks = 0;
    for (; blocks < 255 && i + 16 <= n; ++blocks, i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i - 1));
      same = _mm_sub_epi8(same, _mm_cmpeq_epi8(a, b));
    }
    const __m128i sums = _mm_sad_epu8(same, zero);
    const auto equal = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                       static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    stretches += 16 * blocks - equal;
    if (stretches >= need) return true;
  }
#endif
  for (; i < n; ++i) stretches += r[i] != r[i - 1];
  return stretches >= need;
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
  // the answer is that length and no pair need be written. Rows of
  // changing bytes (photographs, noise) end here.
  if (n > 0 && atLeastHalfStretches(r, n)) return lengthOf(n + (n & 1));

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
[[gnu::always_inline]] inline std::size_t deltaCountBody(const std::uint8_t* r,
                                                         const std::uint8_t* d,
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

// deltaCount counts bits of masks: in the popcnt instruction where the
// processor has it (the build's baseline has not).
[[nodiscard]] bool hasPopcnt() noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = __builtin_cpu_supports("popcnt") != 0;
  return has;
#else
  return false;
#endif
}

constinit colour::ProcessorPath gPopcntCount{hasPopcnt};

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) std::size_t deltaCountPopcnt(const std::uint8_t* r,
                                                                const std::uint8_t* d,
                                                                std::size_t n) noexcept {
  return deltaCountBody(r, d, n);
}
#endif

[[nodiscard]] std::size_t deltaCount(const std::uint8_t* r, const std::uint8_t* d,
                                     std::size_t n) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  if (gPopcntCount.wide()) {
    gPopcntCount.noteWide();
    return deltaCountPopcnt(r, d, n);
  }
#endif
  gPopcntCount.notePlain();
  return deltaCountBody(r, d, n);
}

// The delta writer between masks of 64 bytes: the bytes written, the byte
// after the last replaced one, where the open command byte is and how many
// bytes it holds (0: none). The scalar stretch loop and the wide block
// writer both carry it, so a block either of them writes goes on from one
// the other wrote.
struct DeltaWriter {
  const std::uint8_t* r;
  std::uint8_t* o;
  std::size_t n;
  std::size_t room;  // n + kCompressedSlack
  std::size_t w = 0;
  std::size_t last = 0;
  std::size_t cmd = 0;
  int run = 0;

  // The stretches of the mask m of the 64 bytes (fewer at the row's end)
  // from `base`, a stretch at a time: a command for every eight bytes of a
  // stretch, the offset's extension bytes before the first. False once the
  // length would reach n (nothing is then written past it).
  [[nodiscard]] bool block(std::uint64_t m, std::size_t base) noexcept {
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
        if (w + take >= n) return false;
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
        if (w + head + chunk >= n) return false;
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
    return true;
  }
};

// Bit k of the answer: byte base + k of the row differs from the seed's,
// for the bytes of the row from base on (at most 64).
[[nodiscard]] inline std::uint64_t blockMask(const std::uint8_t* r, const std::uint8_t* d,
                                             std::size_t base, std::size_t n) noexcept {
  if (base + 64 <= n) return differenceMask(r + base, d + base);
  std::uint64_t m = 0;
  for (std::size_t k = base; k < n; ++k) m |= static_cast<std::uint64_t>(r[k] != d[k]) << (k - base);
  return m;
}

// The delta encoding of an n-byte row (n >= 1), written a stretch of
// differing bytes at a time as the masks of 64 bytes show them. The bytes
// are those of the encoder without its stop, so they are the encoder's
// whenever their length stays below n; once the length would reach n the
// answer is n, nothing is written past it, and no more of the row is
// looked at. Rows of photographs and noise end there early, and no row is
// read twice.
[[nodiscard]] std::size_t deltaByStretches(const std::uint8_t* r, const std::uint8_t* d,
                                           std::size_t n, std::uint8_t* o) noexcept {
  DeltaWriter wr{r, o, n, n + kCompressedSlack};
  for (std::size_t base = 0; base < n; base += 64)
    if (!wr.block(blockMask(r, d, base, n), base)) return n;
  return wr.w;
}

// ---- the delta writer in 64-byte lanes ---------------------------------------------

[[nodiscard]] bool hasWideDelta() noexcept {
#ifdef ZV_RTL_WIDE
  static const bool has =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
      __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("popcnt");
  return has;
#else
  return false;
#endif
}

constinit colour::ProcessorPath gWideDelta{hasWideDelta};

#ifdef ZV_RTL_WIDE

// GCC's own intrinsics pass an undefined vector as the unused source of the
// unmasked byte permutes, which its flow analysis then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Byte compares into masks, byte permutes, bit fields of words and the
// compaction of bytes by a mask: the processors of the last years have
// them, the others take the stretch loop.
#define ZV_RTL_WIDE_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

// Answers for a window of 7 bits of a difference mask.
struct WindowTables {
  // Bit 0 is the byte after a command's first: (its count - 1) << 5, the
  // count being the differing bytes from the first on, at most eight.
  std::uint8_t countHigh[128];
  // Bit 6 is the byte before a command's first: the equal bytes that end
  // there (the command's offset, as far as the window reaches).
  std::uint8_t equalBefore[128];
};
[[nodiscard]] constexpr WindowTables makeWindowTables() noexcept {
  WindowTables t{};
  for (int w = 0; w < 128; ++w) {
    int ones = 0;
    while (ones < 7 && ((w >> ones) & 1)) ++ones;
    t.countHigh[w] = static_cast<std::uint8_t>(ones << 5);
    int zeros = 0;
    while (zeros < 7 && !((w >> (6 - zeros)) & 1)) ++zeros;
    t.equalBefore[w] = static_cast<std::uint8_t>(zeros);
  }
  return t;
}
alignas(64) constexpr WindowTables kWindowTables = makeWindowTables();

// Byte constants of the block writer, each 64 lanes.
struct LaneConstants {
  // Lane p (8q + j) of the window vector: byte q + 3 + j of the masks of the
  // block before, this block and the next, so that its word q holds the
  // mask bits of the bytes from 8q - 40 on.
  std::uint8_t window[64];
  // Bit fields of that word: the bytes after lane p (p + 1 on), and five
  // windows of seven before it (p - 7k on, k = 1..5).
  std::uint8_t after[64];
  std::uint8_t before[5][64];
  // Command bytes and row bytes in lane order, command first: lanes 0-31
  // and lanes 32-63.
  std::uint8_t pairsLow[64];
  std::uint8_t pairsHigh[64];
};
[[nodiscard]] constexpr LaneConstants makeLaneConstants() noexcept {
  LaneConstants c{};
  for (int b = 0; b < 64; ++b) {
    const int q = b / 8, j = b % 8;
    c.window[b] = static_cast<std::uint8_t>(q + 3 + j);
    c.after[b] = static_cast<std::uint8_t>(j + 41);
    for (int k = 1; k <= 5; ++k) c.before[k - 1][b] = static_cast<std::uint8_t>(j + 40 - 7 * k);
    c.pairsLow[b] = static_cast<std::uint8_t>((b & 1 ? 64 : 0) + b / 2);
    c.pairsHigh[b] = static_cast<std::uint8_t>((b & 1 ? 64 : 0) + 32 + b / 2);
  }
  return c;
}
alignas(64) constexpr LaneConstants kLanes = makeLaneConstants();

ZV_RTL_WIDE_TARGET inline __m512i lanes(const std::uint8_t* p) noexcept {
  return _mm512_loadu_si512(p);
}

// The bytes of the row from base on (at most 64; none past n) that differ
// from the seed's, as a mask.
ZV_RTL_WIDE_TARGET inline std::uint64_t wideMask(const std::uint8_t* r, const std::uint8_t* d,
                                                 std::size_t base, std::size_t n) noexcept {
  if (base + 64 <= n)
    return _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(r + base), _mm512_loadu_si512(d + base));
  if (base >= n) return 0;
  const std::size_t left = n - base;
  const __mmask64 valid = left >= 64 ? ~__mmask64{0} : _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left));
  const __m512i a = _mm512_maskz_loadu_epi8(valid, r + base);
  const __m512i b = _mm512_maskz_loadu_epi8(valid, d + base);
  return _mm512_cmpneq_epi8_mask(a, b);
}

// Whether deltaLowerBound reaches n, from the masks of 64 bytes: it only
// grows along the row, so rows of noise are answered before their end.
ZV_RTL_WIDE_TARGET bool deltaBoundReachesWide(const std::uint8_t* r, const std::uint8_t* d,
                                              std::size_t n) noexcept {
  std::size_t differing = 0, starts = 0;
  std::uint64_t carry = 0;  // the byte before the block differs
  auto reaches = [n](std::size_t dif, std::size_t sta) { return dif + std::max(sta, (dif + 7) / 8) >= n; };
  std::size_t base = 0;
  for (; base + 1024 <= n; base += 1024) {
    for (std::size_t k = 0; k < 1024; k += 64) {
      const std::uint64_t x = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(r + base + k),
                                                      _mm512_loadu_si512(d + base + k));
      differing += static_cast<std::size_t>(std::popcount(x));
      starts += static_cast<std::size_t>(std::popcount(x & ~((x << 1) | carry)));
      carry = x >> 63;
    }
    if (reaches(differing, starts)) return true;
  }
  for (; base < n; base += 64) {
    const std::uint64_t x = wideMask(r, d, base, n);
    differing += static_cast<std::size_t>(std::popcount(x));
    starts += static_cast<std::size_t>(std::popcount(x & ~((x << 1) | carry)));
    carry = x >> 63;
  }
  return reaches(differing, starts);
}

// deltaByStretches, 64 bytes at a time: each lane that opens a command (a
// stretch's first byte and every eighth after it) gets its command byte
// from the mask bits around it (the count from the bytes after it, the
// offset from the equal bytes before it), then the command bytes and the
// differing bytes of the row are packed in lane order. A block whose
// output might pass the buffer's end, or with an offset of 31 or more
// (extension bytes), goes through the stretch loop, which carries on the
// same state.
ZV_RTL_WIDE_TARGET std::size_t deltaByBlocksWide(const std::uint8_t* r, const std::uint8_t* d,
                                                 std::size_t n, std::uint8_t* o) noexcept {
  DeltaWriter wr{r, o, n, n + kCompressedSlack};
  const __m512i window = lanes(kLanes.window);
  const __m512i after = lanes(kLanes.after);
  const __m512i before = lanes(kLanes.before[0]);
  const __m512i pairsLow = lanes(kLanes.pairsLow);
  const __m512i pairsHigh = lanes(kLanes.pairsHigh);
  const __m512i countLow = lanes(kWindowTables.countHigh);
  const __m512i countHigh = lanes(kWindowTables.countHigh + 64);
  const __m512i equalLow = lanes(kWindowTables.equalBefore);
  const __m512i equalHigh = lanes(kWindowTables.equalBefore + 64);
  const __m512i seven = _mm512_set1_epi8(7);
  constexpr std::uint64_t kEven = 0x5555555555555555ull;
  constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;

  // The mask before the first block has its top byte differing, so that
  // the first stretch's offset counts from the row's start.
  std::uint64_t before64 = std::uint64_t{1} << 63;
  bool carries = false;  // the block before ends in a differing byte
  bool fastBefore = true;
  std::uint64_t x = wideMask(r, d, 0, n);
  for (std::size_t base = 0; base < n; base += 64) {
    const std::uint64_t next = wideMask(r, d, base + 64, n);
    if (x == 0) {
      before64 = x;
      carries = false;
      x = next;
      continue;
    }
    bool lanesFit = wr.w + 128 <= wr.room;
    // Command openers: the stretches' first bytes, the next eighth byte of
    // a stretch carried in, and from each of them every eighth byte on
    // while the stretch lasts (runs of 9, 17 and 33 bytes).
    const bool goesOn = carries && (x & 1) != 0;
    std::uint64_t open = x & ~((x << 1) | (goesOn ? 1u : 0u));
    if (goesOn) {
      const int step = (8 - wr.run) & 7;
      if (std::countr_one(x) > step) open |= std::uint64_t{1} << step;
    }
    const std::uint64_t two = x & (x >> 1), four = two & (two >> 2), eight = four & (four >> 4);
    const std::uint64_t nine = eight & (x >> 8);
    open |= (open & nine) << 8;
    const std::uint64_t seventeen = nine & (nine >> 8);
    open |= (open & seventeen) << 16;
    const std::uint64_t thirtyThree = seventeen & (seventeen >> 16);
    open |= (open & thirtyThree) << 32;

    const __m512i masks = _mm512_inserti32x4(
        _mm512_zextsi128_si512(_mm_set_epi64x(static_cast<long long>(x), static_cast<long long>(before64))),
        _mm_cvtsi64_si128(static_cast<long long>(next)), 1);
    const __m512i bits = _mm512_permutexvar_epi8(window, masks);
    const __m512i high =
        _mm512_permutex2var_epi8(countLow, _mm512_multishift_epi64_epi8(after, bits), countHigh);
    __m512i offset =
        _mm512_permutex2var_epi8(equalLow, _mm512_multishift_epi64_epi8(before, bits), equalHigh);
    __mmask64 further = _mm512_mask_cmpeq_epi8_mask(open, offset, seven);
    if (further != 0) {
      // Gaps of seven or more: the windows further back while each is all
      // equal bytes; 31 and more take extension bytes.
      for (int k = 1; k < 5 && further != 0; ++k) {
        const __m512i z = _mm512_permutex2var_epi8(
            equalLow, _mm512_multishift_epi64_epi8(lanes(kLanes.before[k]), bits), equalHigh);
        offset = _mm512_mask_add_epi8(offset, further, offset, z);
        further = _mm512_mask_cmpeq_epi8_mask(further, z, seven);
      }
      lanesFit = lanesFit && _mm512_mask_cmpgt_epu8_mask(open, offset, _mm512_set1_epi8(30)) == 0;
    }
    if (!lanesFit) {
      if (!wr.block(x, base)) return n;
      fastBefore = false;
      carries = (x >> 63) != 0;
      before64 = x;
      x = next;
      continue;
    }
    if (goesOn && !fastBefore && wr.run < 8) {
      // The stretch loop wrote the open command with the bytes it saw:
      // give it those of this block too.
      const int count = std::min(8, wr.run + std::countr_one(x));
      o[wr.cmd] = static_cast<std::uint8_t>(((count - 1) << 5) | (o[wr.cmd] & 31));
    }
    const std::uint64_t keepLow = _pdep_u64(open & 0xFFFFFFFFu, kEven) | _pdep_u64(x & 0xFFFFFFFFu, kOdd);
    const std::uint64_t keepHigh = _pdep_u64(open >> 32, kEven) | _pdep_u64(x >> 32, kOdd);
    const std::size_t low = static_cast<std::size_t>(std::popcount(keepLow));
    const std::size_t end = wr.w + low + static_cast<std::size_t>(std::popcount(keepHigh));
    if (end >= n) return n;
    const std::size_t left = n - base;
    const __m512i row = left >= 64 ? _mm512_loadu_si512(r + base)
                                   : _mm512_maskz_loadu_epi8(_bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left)), r + base);
    const __m512i commands = _mm512_or_si512(high, offset);
    _mm512_storeu_si512(o + wr.w, _mm512_maskz_compress_epi8(
                                      keepLow, _mm512_permutex2var_epi8(commands, pairsLow, row)));
    _mm512_storeu_si512(o + wr.w + low, _mm512_maskz_compress_epi8(
                                            keepHigh, _mm512_permutex2var_epi8(commands, pairsHigh, row)));
    // The state the stretch loop would leave, for a block it writes next.
    wr.last = base + 64 - static_cast<std::size_t>(std::countl_zero(x));
    if ((x >> 63) != 0) {
      wr.run = 64 - (63 - std::countl_zero(open));
      wr.cmd = end - static_cast<std::size_t>(wr.run) - 1;
    } else {
      wr.run = 0;
    }
    wr.w = end;
    fastBefore = true;
    carries = (x >> 63) != 0;
    before64 = x;
    x = next;
  }
  return wr.w;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

std::size_t deltaRowLength(std::span<const std::uint8_t> row,
                           std::span<const std::uint8_t> seed) noexcept {
  if (row.empty() || seed.size() < row.size()) return row.size();
  return deltaCount(row.data(), seed.data(), row.size());
}

namespace {

// Method 1 when it pays, else the row as it is.
[[nodiscard]] RowEncoding runLengthOrRaw(std::span<const std::uint8_t> row,
                                         std::span<std::uint8_t> out) noexcept {
  const int runs = encodeRunLength(row, out);
  if (runs < lengthOf(row.size())) return {kCodeRunLength, runs};
  return {kCodeUnencoded, lengthOf(row.size())};
}

// The choice, with the block writer in lanes where `wide` (the processor
// has them) and the stretch loop otherwise.
[[nodiscard]] RowEncoding chooseWith(std::span<const std::uint8_t> row,
                                     std::span<const std::uint8_t> seed,
                                     std::span<std::uint8_t> out, bool wide) noexcept {
  // Rows of noise and grain whose differing bytes with their commands
  // alone make the row's length end after one light pass.
  if (row.size() > 0 && seed.size() >= row.size() && roomFor(row.size(), out.size())) {
#ifdef ZV_RTL_WIDE
    if (wide) {
      gWideDelta.noteWide();
      // The block writer is as fast as counting: rows that end raw stop
      // where their length reaches the row's. Rows whose first 4 KiB
      // already bound delta to their length (noise) take the bound over
      // the whole row first, which stops the earlier; the others go
      // straight to the writer. Either way the answer is the writer's.
      const std::size_t head = std::min<std::size_t>(row.size(), 4096);
      if (!deltaBoundReachesWide(row.data(), seed.data(), head) ||
          !deltaBoundReachesWide(row.data(), seed.data(), row.size())) {
        const std::size_t delta = deltaByBlocksWide(row.data(), seed.data(), row.size(), out.data());
        if (delta < row.size()) return {kCodeDelta, lengthOf(delta)};
      }
      return runLengthOrRaw(row, out);
    }
#endif
    gWideDelta.notePlain();
    const std::size_t bound = deltaLowerBound(row.data(), seed.data(), row.size());
    if (bound < row.size()) {
      // Grain bound close to the row's length: counting the encoding,
      // which writes nothing, shows the rows that would end raw before
      // their stretches are written out one by one.
      const bool doubtful = bound >= row.size() - row.size() / 8;
      if (!doubtful || deltaCount(row.data(), seed.data(), row.size()) < row.size()) {
        const std::size_t delta = deltaByStretches(row.data(), seed.data(), row.size(), out.data());
        if (delta < row.size()) return {kCodeDelta, lengthOf(delta)};
      }
    }
  }
  return runLengthOrRaw(row, out);
}

}  // namespace

RowEncoding chooseRowEncoding(std::span<const std::uint8_t> row,
                              std::span<const std::uint8_t> seed,
                              std::span<std::uint8_t> out) noexcept {
  return chooseWith(row, seed, out, gWideDelta.wide());
}

colour::ProcessorPath& deltaCountPath() noexcept { return gPopcntCount; }
colour::ProcessorPath& wideDeltaPath() noexcept { return gWideDelta; }

}  // namespace zv::rtl
