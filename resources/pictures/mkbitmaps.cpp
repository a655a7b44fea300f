// Turns readable bitmap grids into the C++ data of a module's bitmaps and
// icons. Usage: mkbitmaps OUTPUT.inc GRID.txt...
//
// A grid file holds resources one after the other:
//
//   # a comment
//   bitmap 146 49 41          (or: icon 134 16 16 transparent .)
//   palette
//   . C5C5C5                  (a character and its colour as RRGGBB)
//   # 203060
//   pixels
//   ....##....                (height rows of exactly width characters)
//   end
//
// Any fault (a row of the wrong length, a wrong number of rows, a character
// not in the palette, a colour that is not six hex digits, a duplicate id)
// stops the build with "file:line: message".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Resource {
  bool icon = false;
  int id = 0;
  int width = 0;
  int height = 0;
  int transparent = -1;
  std::vector<unsigned> palette;  // 0x00BBGGRR
  std::vector<int> pixels;
};

[[noreturn]] void fail(const std::string& file, int line, const std::string& message) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, message.c_str());
  std::exit(1);
}

bool parseColour(const std::string& text, unsigned& out) {
  if (text.size() != 6) return false;
  unsigned rgb = 0;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) return false;
    rgb = rgb * 16 + static_cast<unsigned>(v);
  }
  // RRGGBB as written; stored the platform's way, red in the low byte.
  out = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

void readFile(const std::string& file, std::vector<Resource>& out) {
  std::ifstream in(file);
  if (!in) fail(file, 0, "cannot be read");
  enum class Part { Outside, Palette, Pixels } part = Part::Outside;
  Resource r;
  std::map<char, int> keys;
  char transparentKey = 0;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (part == Part::Pixels) {
      if (line == "palette" || line == "pixels") fail(file, number, "a row was expected");
      if (line == "end") {
        if (static_cast<int>(r.pixels.size()) != r.width * r.height) {
          fail(file, number, "the grid has " + std::to_string(r.pixels.size() / static_cast<std::size_t>(r.width)) +
                                 " rows, not " + std::to_string(r.height));
        }
        out.push_back(r);
        part = Part::Outside;
        continue;
      }
      if (static_cast<int>(line.size()) != r.width) {
        fail(file, number, "the row has " + std::to_string(line.size()) + " characters, not " +
                               std::to_string(r.width));
      }
      if (static_cast<int>(r.pixels.size()) >= r.width * r.height) {
        fail(file, number, "more than " + std::to_string(r.height) + " rows");
      }
      for (char c : line) {
        const auto it = keys.find(c);
        if (it == keys.end()) fail(file, number, std::string("'") + c + "' is not in the palette");
        r.pixels.push_back(it->second);
      }
      continue;
    }
    if (line.empty() || (line[0] == '#' && part == Part::Outside)) continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (part == Part::Outside) {
      if (word != "bitmap" && word != "icon") fail(file, number, "\"bitmap\" or \"icon\" was expected");
      r = Resource{};
      keys.clear();
      transparentKey = 0;
      r.icon = word == "icon";
      if (!(words >> r.id >> r.width >> r.height) || r.id <= 0 || r.id > 0xFFFF || r.width <= 0 ||
          r.height <= 0 || r.width > 1024 || r.height > 1024) {
        fail(file, number, "id, width and height were expected");
      }
      std::string extra;
      if (words >> extra) {
        std::string key;
        if (extra != "transparent" || !(words >> key) || key.size() != 1) {
          fail(file, number, "\"transparent <character>\" was expected");
        }
        transparentKey = key[0];
      }
      std::string next;
      if (!std::getline(in, next) || (++number, next != "palette")) fail(file, number, "\"palette\" was expected");
      part = Part::Palette;
      continue;
    }
    // Palette lines: "<character> RRGGBB" until "pixels".
    if (line == "pixels") {
      if (r.palette.empty()) fail(file, number, "the palette is empty");
      if (transparentKey != 0) {
        const auto it = keys.find(transparentKey);
        if (it == keys.end()) fail(file, number, "the transparent character is not in the palette");
        r.transparent = it->second;
      }
      part = Part::Pixels;
      continue;
    }
    std::string colour;
    unsigned value = 0;
    if (line.size() < 3 || line[1] != ' ' || !(std::istringstream(line.substr(2)) >> colour) ||
        !parseColour(colour, value)) {
      fail(file, number, "\"<character> RRGGBB\" was expected");
    }
    if (keys.count(line[0]) != 0) fail(file, number, std::string("'") + line[0] + "' is in the palette twice");
    if (r.palette.size() == 256) fail(file, number, "more than 256 colours");
    keys[line[0]] = static_cast<int>(r.palette.size());
    r.palette.push_back(value);
  }
  if (part != Part::Outside) fail(file, number, "\"end\" was expected");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkbitmaps OUTPUT.inc GRID.txt...\n");
    return 2;
  }
  std::vector<Resource> all;
  std::set<std::pair<bool, int>> seen;
  for (int i = 2; i < argc; ++i) {
    const std::size_t before = all.size();
    readFile(argv[i], all);
    for (std::size_t k = before; k < all.size(); ++k) {
      if (!seen.insert({all[k].icon, all[k].id}).second) {
        fail(argv[i], 0, (all[k].icon ? "icon " : "bitmap ") + std::to_string(all[k].id) + " is there twice");
      }
    }
  }
  std::ostringstream o;
  o << "// Generated by mkbitmaps from the bitmap grids; do not edit.\n";
  for (const Resource& r : all) {
    const std::string name = (r.icon ? "Icon" : "Bitmap") + std::to_string(r.id);
    o << "inline constexpr COLORREF k" << name << "Palette[] = {";
    for (unsigned c : r.palette) o << "0x" << std::hex << c << std::dec << "u, ";
    o << "};\ninline constexpr BYTE k" << name << "Pixels[] = {";
    for (std::size_t p = 0; p < r.pixels.size(); ++p) o << (p % 32 == 0 ? "\n    " : "") << r.pixels[p] << ",";
    o << "};\n";
  }
  for (bool icon : {false, true}) {
    o << "inline constexpr zvwin::BitmapResource k" << (icon ? "Icons" : "Bitmaps") << "[] = {\n";
    for (const Resource& r : all) {
      if (r.icon != icon) continue;
      const std::string name = (r.icon ? "Icon" : "Bitmap") + std::to_string(r.id);
      o << "    {" << r.id << ", 0, " << r.width << ", " << r.height << ", k" << name << "Palette, k"
        << name << "Pixels, " << r.transparent << "},\n";
    }
    o << "};\n";
  }
  std::ofstream out(argv[1]);
  out << o.str();
  return out ? 0 : 1;
}
