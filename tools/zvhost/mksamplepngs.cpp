// mksamplepngs FOLDER: writes the pictures the sample drawing places, so that
// the checkout holds no image files. Each is small and shows at a glance
// whether it came out turned, mirrored or with its colours swapped: a
// corner mark in the first row's first pixels, colour ramps along the rows
// and columns.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

std::uint8_t ramp(int i, int n) { return static_cast<std::uint8_t>(i * 255 / (n - 1)); }

// The first row's first pixels are the corner mark: black in every picture.
bool inCorner(int x, int y) { return x < 8 && y < 8; }

zvtest::PngSpec rgb(bool alpha) {
  zvtest::PngSpec s;
  s.width = kWidth;
  s.height = kHeight;
  s.colour_type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kWidth; ++x) {
      const bool mark = inCorner(x, y);
      row.push_back(mark ? 0 : ramp(x, kWidth));
      row.push_back(mark ? 0 : ramp(y, kHeight));
      row.push_back(mark ? 0 : static_cast<std::uint8_t>(255 - ramp(x, kWidth)));
      // Transparent in a band across the middle; alpha 128 in the right
      // half, which prints as opaque as 255 (only alpha 0 is transparent).
      if (alpha) row.push_back(mark ? 255 : y >= 20 && y < 28 ? 0 : x >= 32 ? 128 : 255);
    }
    s.rows.push_back(std::move(row));
  }
  return s;
}

zvtest::PngSpec index() {
  zvtest::PngSpec s;
  s.width = kWidth;
  s.height = kHeight;
  s.colour_type = PNG_COLOR_TYPE_PALETTE;
  // Entry 0 black for the mark, then a hue circle of fifteen entries.
  s.palette = {0, 0, 0};
  for (int i = 0; i < 15; ++i) {
    const int third = i / 5, step = (i % 5) * 51;
    const std::uint8_t up = static_cast<std::uint8_t>(step), down = static_cast<std::uint8_t>(255 - step);
    const std::uint8_t c[3][3] = {{down, up, 0}, {0, down, up}, {up, 0, down}};
    s.palette.insert(s.palette.end(), {c[third][0], c[third][1], c[third][2]});
  }
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kWidth; ++x)
      row.push_back(static_cast<std::uint8_t>(inCorner(x, y) ? 0 : 1 + (x / 8 + y / 8) % 15));
    s.rows.push_back(std::move(row));
  }
  return s;
}

// A ring and a diagonal in ink on paper.
zvtest::PngSpec bitonal() {
  return zvtest::bitonalPng(kWidth, kHeight, [](int x, int y) {
    const int dx = 2 * x - kWidth, dy = 2 * y - kHeight;
    const int r2 = dx * dx + dy * dy;
    return inCorner(x, y) || (r2 >= 30 * 30 && r2 <= 38 * 38) || x == y;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksamplepngs FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    zvtest::PngSpec spec;
  } pictures[] = {{"rgb.png", rgb(false)},
                  {"rgba.png", rgb(true)},
                  {"index.png", index()},
                  {"bitonal.png", bitonal()}};
  for (const auto& p : pictures) {
    const std::string path = folder + "/" + p.name;
    if (!zvtest::writePng(path, p.spec)) {
      std::fprintf(stderr, "mksamplepngs: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
