// The device's row tools beside the RTL encoders: packed bits (method 2)
// over a table of runs, grey planes, and ordered dithering into bit planes.
#include <climits>
#include <vector>

#include "zv/rtl_rows.h"

namespace zv::rtl {

namespace {

// A run of this many equal bytes or more goes out as a repeat.
constexpr int kMinRepeat = 3;
// Each literal or repeat piece covers at most this many row bytes, so longer stretches are split
// into several pieces.
constexpr int kChunk = 124;

}  // namespace

// Returns the next stretch starting at runs[position]: a run of kMinRepeat or more gives its
// length negated, and the position moves past it; otherwise consecutive runs of 1 or 2 are summed
// into one literal length. Zero means the table ended or a run below 1 was found. For runs
// {1,2,4}, the calls give 3, then -4, then 0.
int nextRunLength(std::span<const int> runs, int& position) noexcept {
  if (position < 0 || static_cast<std::size_t>(position) >= runs.size()) return 0;
  const int first = runs[static_cast<std::size_t>(position)];
  if (first < 1) return 0;
  if (first >= kMinRepeat) {
    ++position;
    return -first;
  }
  long long literal = 0;
  while (static_cast<std::size_t>(position) < runs.size()) {
    const int run = runs[static_cast<std::size_t>(position)];
    // The literal sum also stops before it would pass INT_MAX, so the int return cannot overflow.
    if (run < 1 || run >= kMinRepeat || literal + run > INT_MAX) break;
    literal += run;
    ++position;
  }
  return static_cast<int>(literal);
}

int packBitsRow(std::span<const std::uint8_t> row, std::span<std::uint8_t> out) noexcept {
  const std::size_t n = row.size();
  // The row length is capped so each run and the returned byte count fit an int; too little output
  // room gives -1 before anything is written.
  if (n > static_cast<std::size_t>(INT_MAX / 2) || out.size() < packBitsBound(n)) return -1;
  std::vector<int> runs;
  // The function is noexcept, so a failed allocation in the run table is reported as -1 instead of
  // thrown.
  try {
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && row[j] == row[i]) ++j;
      runs.push_back(static_cast<int>(j - i));
      i = j;
    }
  } catch (...) {
    return -1;
  }
  std::size_t w = 0;
  std::size_t at = 0;  // next row byte
  int position = 0;
  // Both branches advance at by exactly the bytes they cover, keeping at in step with the run
  // table.
  for (int stretch = nextRunLength(runs, position); stretch != 0;
       stretch = nextRunLength(runs, position)) {
    if (stretch > 0) {
      for (int left = stretch; left > 0;) {
        // A literal of 130 bytes goes out as header 123 with 124 bytes, then header 5 with 6
        // bytes.
        const int len = left < kChunk ? left : kChunk;
        out[w++] = static_cast<std::uint8_t>(len - 1);
        for (int k = 0; k < len; ++k) out[w++] = row[at++];
        left -= len;
      }
    } else {
      // A repeat of 4 equal bytes writes the header 1-4 = -3, which is 253 as a byte, followed by
      // the byte itself.
      const std::uint8_t byte = row[at];
      for (int left = -stretch; left > 0;) {
        const int len = left < kChunk ? left : kChunk;
        // 1 - len as a byte; a last piece of 1 is the same as a literal of 1.
        out[w++] = static_cast<std::uint8_t>(1 - len);
        out[w++] = byte;
        left -= len;
        at += static_cast<std::size_t>(len);
      }
    }
  }
  return static_cast<int>(w);
}

void rgbPlanesToGray(std::span<const std::uint8_t> r, std::span<const std::uint8_t> g,
                     std::span<const std::uint8_t> b, std::span<std::uint8_t> gray) noexcept {
  std::size_t n = gray.size();
  // Only the length of the shortest of the four spans is converted.
  for (const std::size_t size : {r.size(), g.size(), b.size()}) n = size < n ? size : n;
  for (std::size_t i = 0; i < n; ++i) gray[i] = greyOf(r[i], g[i], b[i]);
}

// Each mask word has bit 15-c set where level is at least matrix[r*16+c]. Level 0 always gives an
// empty mask and level 255 a full one, whatever the matrix holds.
void buildDitherMasks(std::span<const int, 256> matrix,
                      std::span<std::uint16_t, 16 * 256> masks) noexcept {
  for (int r = 0; r < 16; ++r) {
    for (int level = 0; level < 256; ++level) {
      std::uint16_t bits = 0;
      if (level == 255) {
        bits = 0xFFFF;
      } else if (level != 0) {
        for (int c = 0; c < 16; ++c) {
          if (level > matrix[static_cast<std::size_t>(r * 16 + c)] - 1)
            bits = static_cast<std::uint16_t>(bits | (1u << (15 - c)));
        }
      }
      masks[static_cast<std::size_t>(r * 256 + level)] = bits;
    }
  }
}

void ditherRowToPlanes(std::span<const std::uint8_t> row, int rowIndex, bool color,
                       std::span<const std::uint8_t, 256> curve,
                       std::span<const std::uint16_t, 16 * 256> masks,
                       std::span<std::uint8_t> planes[3]) noexcept {
  if (planes == nullptr) return;
  // Pixels of the row that every plane has whole words for.
  std::size_t pixels = row.size() / 3;
  for (int c = 0; c < 3; ++c) {
    // A plane of 5 bytes holds 2 whole words, so it has room for 32 pixels.
    const std::size_t room = planes[c].size() / 2 * 16;
    pixels = room < pixels ? room : pixels;
  }
  // The double modulo keeps negative row indexes in range: -1 selects mask row 15.
  const std::size_t maskRow = static_cast<std::size_t>(((rowIndex % 16) + 16) % 16) * 256;
  const std::size_t words = (pixels + 15) / 16;
  for (int c = 0; c < 3; ++c) {
    for (std::size_t w = 0; w < words; ++w) {
      unsigned bits = 0;
      for (std::size_t k = 0; k < 16; ++k) {
        const std::size_t x = w * 16 + k;
        if (x >= pixels) break;
        const std::uint8_t* p = row.data() + 3 * x;
        // In colour each plane takes its own channel; otherwise all three planes dither the same
        // grey.
        const std::uint8_t value = color ? p[c] : greyOf(p[0], p[1], p[2]);
        const unsigned mask = masks[maskRow + curve[value]];
        bits |= mask & (1u << (15 - k));
      }
      // Words are stored high byte first, and pixels past the end of the row stay 0 in the last
      // word.
      planes[c][2 * w] = static_cast<std::uint8_t>(bits >> 8);
      planes[c][2 * w + 1] = static_cast<std::uint8_t>(bits);
    }
  }
}

}  // namespace zv::rtl
