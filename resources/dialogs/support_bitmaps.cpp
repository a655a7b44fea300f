// The faces of the two support buttons, 49 x 41 pixels through a palette,
// drawn as grids of letters: each letter names a palette entry. The '.'
// pixels carry the key colour that the page draws as the button's face.
#include <array>
#include <string_view>

#include "zv/ui_resources.h"

namespace zv::res {
namespace {

constexpr int kPixels = kSupportBitmapWidth * kSupportBitmapHeight;
using Grid = std::array<std::string_view, kSupportBitmapHeight>;

struct Ink {
  char letter;
  COLORREF colour;  // 0x00BBGGRR
};

// The palette index of every pixel; a letter that names no ink or a row of
// the wrong width stops the build.
template <std::size_t N>
constexpr std::array<BYTE, kPixels> Pixels(const Grid& grid, const std::array<Ink, N>& inks) {
  std::array<BYTE, kPixels> out{};
  for (int y = 0; y < kSupportBitmapHeight; ++y) {
    const std::string_view row = grid[static_cast<std::size_t>(y)];
    if (row.size() != static_cast<std::size_t>(kSupportBitmapWidth)) throw "row of the wrong width";
    for (int x = 0; x < kSupportBitmapWidth; ++x) {
      std::size_t index = N;
      for (std::size_t i = 0; i < N; ++i)
        if (inks[i].letter == row[static_cast<std::size_t>(x)]) index = i;
      if (index == N) throw "a letter that names no ink";
      out[static_cast<std::size_t>(y * kSupportBitmapWidth + x)] = static_cast<BYTE>(index);
    }
  }
  return out;
}

template <std::size_t N>
constexpr std::array<COLORREF, N> Palette(const std::array<Ink, N>& inks) {
  std::array<COLORREF, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = inks[i].colour;
  return out;
}

// Support information: the globe of the Internet. Its shadow 's' is one step
// off the key colour, so that only exact key pixels turn into the face.
constexpr std::array<Ink, 6> kGlobeInks{{{'.', kSupportInfoKeyColour},
                                         {'#', 0x000000},
                                         {'b', 0xC08040},
                                         {'g', 0x40A040},
                                         {'w', 0xFFFFFF},
                                         {'s', 0xC5C5C4}}};
constexpr Grid kGlobe{
    ".................................................",
    ".................................................",
    ".................................................",
    "....................#######......................",
    ".................######w######...................",
    "...............###bwwbbwbbwwb###.................",
    "..............##bbwwbbbwbbbwwbb##................",
    "............##bbbbwbbbbwbbbbwbbbb##..............",
    "...........##bbbbwbbbbbwbbbbbwbbbb##.............",
    "...........#bbbggwgggbbwbbbbbwgbbbb#.............",
    "..........#bbbggwgggggbwbbbbggwggbbb#s...........",
    ".........##bbgggwggggggwbbbbggwggbbb##s..........",
    ".........#bbggggwggggggwbbbbggwgggbbb#s..........",
    "........##bbggggwggggggwbbbbggwggbbbb##s.........",
    "........#bbbgggwgggggggwbbbbbggwgbbbbb#ss........",
    "........#bbbgggwgggggggwbbbbbbbwbbbbbb#ss........",
    ".......##bbbgggwgggggggwbbbbbbbwbbbbbb##ss.......",
    ".......##bbbbggwgggggggwbbbbbbbwbbbbbb##ss.......",
    ".......##bbbbggwgggggggwbbbggbbwbbbbbb##ss.......",
    ".......#wwwwwwwwwwwwwwwwwwwwwwwwwwwwwww#sss......",
    ".......##bbbbbbwggggbbbwgggggggwbbbbbb##sss......",
    ".......##bbbbbbwbbbbbbbwgggggggwgbbbbb##sss......",
    ".......##bbbbbbwbbbbbbbwgggggggwgbbbbb##sss......",
    "........#bbbbbbwbbbbbbbwgggggggwgbbbbb#ssss......",
    "........#bbbbbbwbbbbbbbwgggggggwgbbbbb#ssss......",
    "........##bbbbbbwbbbbbbwggggggwggbbbb##ssss......",
    ".........#bbbbbbwbbbbbbwggggggwgbbbbb#ssss.......",
    ".........##bbbbbwbbbbbbwbgggggwbbbbb##ssss.......",
    "..........#bbbbbwbbbbbbwbbbggbwbbbbb#sssss.......",
    "...........#bbbbbwbbbbbwbbbbbwbbbbb#sssss........",
    "...........##bbbbwbbbbbwbbbbbwbbbb##sssss........",
    "............##bbbbwbbbbwbbbbwbbbb##sssss.........",
    "..............##bbwwbbbwbbbwwbb##ssssss..........",
    "..............s###bwwbbwbbwwb###sssssss..........",
    "...............ss######w######ssssssss...........",
    ".................sss#######sssssssss.............",
    "..................sssssssssssssssss..............",
    "....................sssssssssssss................",
    ".......................sssssss...................",
    ".................................................",
    ".................................................",
};

// Product manual: a closed book with its title label.
constexpr std::array<Ink, 5> kBookInks{{{'.', kManualKeyColour},
                                        {'#', 0x000000},
                                        {'r', 0x202090},
                                        {'w', 0xFFFFFF},
                                        {'k', 0x404040}}};
constexpr Grid kBook{
    ".................................................",
    ".................................................",
    ".................................................",
    "..........#############################..........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#..........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrr#################rrrr#ww........",
    "..........#rr#rrr#wwwwwwwwwwwwwww#rrrr#ww........",
    "..........#rr#rrr#wkkwkkwkkwkkwkw#rrrr#ww........",
    "..........#rr#rrr#wwwwwwwwwwwwwww#rrrr#ww........",
    "..........#rr#rrr#wwwwwwwwwwwwwww#rrrr#ww........",
    "..........#rr#rrr#wkkkkkkkkkwwwww#rrrr#ww........",
    "..........#rr#rrr#wwwwwwwwwwwwwww#rrrr#ww........",
    "..........#rr#rrr#################rrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#rr#rrrrrrrrrrrrrrrrrrrrrrrr#ww........",
    "..........#############################ww........",
    "............wwwwwwwwwwwwwwwwwwwwwwwwwwwww........",
    "............#############################........",
    ".................................................",
};

constexpr auto kGlobePalette = Palette(kGlobeInks);
constexpr auto kGlobePixels = Pixels(kGlobe, kGlobeInks);
constexpr auto kBookPalette = Palette(kBookInks);
constexpr auto kBookPixels = Pixels(kBook, kBookInks);

constexpr zvwin::BitmapResource kGlobeBitmap{kSupportInfoBitmap, 0, kSupportBitmapWidth,
                                             kSupportBitmapHeight, kGlobePalette, kGlobePixels};
constexpr zvwin::BitmapResource kBookBitmap{kManualBitmap, 0, kSupportBitmapWidth,
                                            kSupportBitmapHeight, kBookPalette, kBookPixels};

}  // namespace

const zvwin::BitmapResource& SupportInfoBitmap() { return kGlobeBitmap; }
const zvwin::BitmapResource& ManualBitmap() { return kBookBitmap; }

}  // namespace zv::res
