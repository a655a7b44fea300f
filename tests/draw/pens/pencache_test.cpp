// The kept exact-match answers against the host's own exact match over every
// 8-bit colour, with the palette changed on the way both by pen redefinitions
// and by writes the kept answers are not told about.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "pens_fixture.h"
#include "zv/hpgl2_pens.h"

namespace pens_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRedStep = 5;  // the sanitizers make each scan some times slower
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kRedStep = 5;
#else
constexpr int kRedStep = 1;
#endif
#else
constexpr int kRedStep = 1;
#endif

struct Mismatch {
  int r = -1, g = -1, b = -1, plain = 0, cached = 0;
};

// Reds r0, r0 + step, ... below 256 over a palette of its own, so the walk
// meets hits on cube, ramp and redefined entries, and misses. Each colour is
// asked twice: when first seen (found by a scan) and again after the next
// one (its kept answer). Each row starts by redefining one of pens 1-7 to
// the colour just asked, behind the kept answers' back, so the next question
// about it must see the change.
Mismatch walk(const HT_Palette& start, int r0, int step) {
  HT_Palette palette(start);
  for (int r = r0; r < 256; r += step) {
    HT_RGB32 previous{};
    int previousPlain = -2;
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        if (b == 0 && previousPlain != -2) {
          const int pen = 1 + (r + g) % 7;
          zv::release_palette_entry(palette, pen);
          zv::set_palette_entry(palette, pen, previous);
          previousPlain = zv::exactPaletteEntry(palette, previous);
        }
        const HT_RGB32 c = Rgb(r, g, b);
        const int cached = zv::cachedPaletteEntry(palette, c);
        const int plain = zv::exactPaletteEntry(palette, c);
        if (cached != plain) return Mismatch{r, g, b, plain, cached};
        if (previousPlain != -2) {
          const int again = zv::cachedPaletteEntry(palette, previous);
          if (again != previousPlain)
            return Mismatch{previous.r, previous.g, previous.b, previousPlain, again};
        }
        previous = c;
        previousPlain = plain;
      }
  }
  return Mismatch{};
}

TEST_F(PenTest, KeptExactMatchesAnswerAsTheHostOverEveryColour) {
  {
    // The answer depends on the palette alone, the same in colour and in
    // monochrome.
    use(Mode(1, true));
    const HT_Palette& palette = *device->m_palette;
    // The palette as the set-up leaves it holds the basic pens, the cube and
    // the ramp: a hit somewhere is a sign the walk sees both kinds.
    ASSERT_EQ(zv::exactPaletteEntry(palette, Rgb(255, 255, 255)),
              zv::cachedPaletteEntry(palette, Rgb(255, 255, 255)));

    const unsigned n = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<Mismatch> found(n);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < n; ++t)
      workers.emplace_back([&, t] {
        found[t] = walk(palette, static_cast<int>(t) * kRedStep, static_cast<int>(n) * kRedStep);
      });
    for (std::thread& w : workers) w.join();
    for (const Mismatch& m : found)
      EXPECT_EQ(m.r, -1) << "colour " << m.r << "," << m.g << "," << m.b << ": host " << m.plain
                         << ", kept " << m.cached;
  }
}

// Pen selection over a palette a test rewrites behind its back: the pen is
// the host's exact entry of the palette as it is now.
TEST_F(PenTest, PenSelectionFollowsPaletteWritesItWasNotToldOf) {
  use(Mode(1, true));
  const HT_RGB32 orange = Rgb(250, 120, 10);
  ASSERT_EQ(device->map_line_color_to_pen(LineIn(orange)), 7);
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(orange)), 7);
  // The same colour written into entry 3 outside pen selection: the host now
  // answers 3, the first entry holding it.
  zv::release_palette_entry(*device->m_palette, 3);
  zv::set_palette_entry(*device->m_palette, 3, orange);
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(orange)), 3);
  // A new colour system: a new palette without it, so a pen is redefined.
  use(Mode(1, true));
  (void)spool.take();
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(orange)), 7);
  EXPECT_EQ(spool.take(), "PC7,250,120,10");
}

}  // namespace
}  // namespace pens_test
