// mkbenchpages FOLDER: the pages bench/vs_ghostscript.sh plots on both
// sides, written fresh so that the checkout holds no pictures. Each page is
// a drawing for zvhost (PNG files) and a PostScript page for Ghostscript
// (the same pixels as raw RGB tiles drawn with `image`):
//   a4-stored, a4-deflate  an A4 photo page at 600 dpi, 4800 x 6900 dots in
//                          three tiles; PNG stored (deflate level 0) or at
//                          deflate level 1
//   a0                     an A0 page at 600 dpi, 19170 x 26994 dots in 33
//                          tiles of 2130 x 818 pixels drawn three times
//                          their size; PNG stored
//   cad                    an A4 page of 100000 two-point segments
// The photo is smooth gradients with a little grain, the same function of
// the page position on both sides.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kOrigin = 60;  // dots from the window's corner

// Red, green, blue of the photo at page dot (x, y) of a page w x h.
struct Photo {
  int w, h;
  std::vector<double> col[3], row[3];
  Photo(int width, int height) : w(width), h(height) {
    for (int c = 0; c < 3; ++c) {
      col[c].resize(static_cast<std::size_t>(w));
      row[c].resize(static_cast<std::size_t>(h));
      for (int x = 0; x < w; ++x)
        col[c][static_cast<std::size_t>(x)] = 60.0 * std::sin((3 + 2 * c) * 6.283 * x / w + c);
      for (int y = 0; y < h; ++y)
        row[c][static_cast<std::size_t>(y)] = 60.0 * std::cos((2 + c) * 6.283 * y / h - c);
    }
  }
  void pixel(int x, int y, std::uint8_t rgb[3]) const {
    // A little grain from a hash of the position.
    std::uint32_t s = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    s ^= s >> 15;
    s *= 2246822519u;
    s ^= s >> 13;
    for (int c = 0; c < 3; ++c) {
      const double v = 127.0 + col[c][static_cast<std::size_t>(x)] + row[c][static_cast<std::size_t>(y)] +
                       static_cast<double>((s >> (8 * c)) % 5);
      rgb[c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
};

bool writePng(const std::string& path, int w, int h, const Bytes& rgb, int level) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, level);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y)
    png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

const char* kHead =
    "ZVDRAW 1\n"
    "port \"USB port\"\n"
    "set ClipID 0x100\nset ClipOptMode 2\nset ClipPrintMethod 2\nset ClipRes 2\nset SelectedColor 1\n";

struct Tile {
  int x, y;        // page dot of its corner
  int w, h;        // its pixels
  int scale;       // dots a pixel
};

// The tiles of a photo page into FOLDER/NAME-K.png (each level asked for)
// and NAME-K.rgb, with the drawing (one per level) and the PostScript page.
bool photoPage(const std::string& folder, const std::string& name, const char* media,
               double pageWidthPt, double pageHeightPt, const std::vector<Tile>& tiles,
               const std::vector<int>& levels) {
  int pageW = 0, pageH = 0;
  for (const Tile& t : tiles) {
    pageW = std::max(pageW, t.x + t.w * t.scale);
    pageH = std::max(pageH, t.y + t.h * t.scale);
  }
  const Photo photo(pageW, pageH);
  std::vector<std::ofstream> zvd;
  for (int level : levels) {
    zvd.emplace_back(folder + "/" + name + "-l" + std::to_string(level) + ".zvd");
    zvd.back() << kHead << "document \"" << name << "\"\nmedia \"" << media
               << "\" source \"P0\"\nresolution \"600 x 600 dpi, colour\"\n";
  }
  std::ofstream ps(folder + "/" + name + ".ps");
  ps << "%!PS\n<< /PageSize [" << pageWidthPt << " " << pageHeightPt << "] >> setpagedevice\n"
     << "/DeviceRGB setcolorspace\n";
  const double pt = 72.0 / 600.0;
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    const Tile& t = tiles[k];
    Bytes rgb(static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h) * 3);
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w; ++x)
        photo.pixel(t.x - kOrigin + x * t.scale, t.y - kOrigin + y * t.scale,
                    rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w) + static_cast<std::size_t>(x)) * 3);
    const std::string stem = name + "-" + std::to_string(k);
    for (std::size_t l = 0; l < levels.size(); ++l) {
      const std::string png = stem + "-l" + std::to_string(levels[l]) + ".png";
      if (!writePng(folder + "/" + png, t.w, t.h, rgb, levels[l])) return false;
      zvd[l] << "image rgb " << png << " at " << t.x << "," << t.y;
      if (t.scale != 1) zvd[l] << " size " << t.w * t.scale << "," << t.h * t.scale;
      zvd[l] << "\n";
    }
    std::ofstream raw(folder + "/" + stem + ".rgb", std::ios::binary);
    raw.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!raw) return false;
    // PostScript's origin is the page's lower left corner.
    const double w = t.w * t.scale * pt, h = t.h * t.scale * pt;
    ps << "gsave " << t.x * pt << " " << pageHeightPt - t.y * pt - h << " translate " << w << " "
       << h << " scale\n<< /ImageType 1 /Width " << t.w << " /Height " << t.h
       << " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" << t.w << " 0 0 -" << t.h
       << " 0 " << t.h << "] /DataSource (" << folder << "/" << stem
       << ".rgb) (r) file >> image grestore\n";
  }
  ps << "showpage\n";
  return static_cast<bool>(ps);
}

bool cadPage(const std::string& folder) {
  std::ofstream zvd(folder + "/cad.zvd");
  zvd << kHead << "document \"cad\"\nmedia \"ISO_A4\" source \"P0\"\n"
      << "resolution \"600 x 600 dpi, colour\"\nrendition line 0,0,0 width 2\n";
  std::ofstream ps(folder + "/cad.ps");
  const double pageH = 842.0, pt = 72.0 / 600.0;
  ps << "%!PS\n<< /PageSize [595 842] >> setpagedevice\n0 setgray " << 2 * pt
     << " setlinewidth 1 setlinecap\n/s { moveto lineto stroke } bind def\n";
  std::uint32_t state = 12345;
  auto next = [&](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int i = 0; i < 100000; ++i) {
    const int x1 = kOrigin + next(4700), y1 = kOrigin + next(6800);
    const int x2 = std::min(kOrigin + 4799, std::max(kOrigin, x1 + next(400) - 200));
    const int y2 = std::min(kOrigin + 6899, std::max(kOrigin, y1 + next(400) - 200));
    zvd << "polyline dci " << x1 << "," << y1 << " " << x2 << "," << y2 << "\n";
    ps << x2 * pt << " " << pageH - y2 * pt << " " << x1 * pt << " " << pageH - y1 * pt << " s\n";
  }
  ps << "showpage\n";
  return static_cast<bool>(zvd) && static_cast<bool>(ps);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkbenchpages FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<Tile> a4;
  for (int k = 0; k < 3; ++k) a4.push_back({kOrigin, kOrigin + 2300 * k, 4800, 2300, 1});
  std::vector<Tile> a0;
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 3; ++c) a0.push_back({kOrigin + 6390 * c, kOrigin + 2454 * r, 2130, 818, 3});
  const bool ok = photoPage(folder, "a4", "ISO_A4", 595, 842, a4, {0, 1}) &&
                  photoPage(folder, "a0", "ISO_A0", 2384, 3370, a0, {0}) && cadPage(folder);
  if (!ok) std::fprintf(stderr, "mkbenchpages: could not write the pages into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
