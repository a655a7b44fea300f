// Table items that are real colour-table containers, built with the colour
// library's format writers when they are part of the build.
#include <algorithm>
#include <cmath>

#include "zv/mkmediadb.h"

#ifdef ZV_HAVE_COLOUR_WRITERS
#include "zv/colour/table_writers.h"
#endif

namespace zv::mkmediadb {

namespace {

struct Family {
  const char* name;
  std::vector<const char*> entries;
};

// Entry names the job pipeline selects from each table family.
const Family kFamilies[] = {
    {"csc1",
     {"h_cad", "h_cad2", "h_cad3", "h_cad4", "h_cad5", "h_cad6", "h_through", "h_srgb_per", "h_srgb_sat",
      "h_srgb_col", "h_mono", "h_black"}},
    {"ingamma", {"x_08"}},
    {"csc2", {"x_cad", "x_std", "x_mono", "x_black"}},
    {"outgamma", {"x_cad", "x_cad_eprn", "x_std", "x_std_eprn", "x_black", "x_black_eprn"}},
    {"ed", {"x_std", "x_std_eprn"}},
    {"resoparam", {"x_std"}},
    {"index", {"x_std", "x_std_eprn"}},
};

const Family& family(const std::string& name) {
  for (const Family& f : kFamilies)
    if (name == f.name) return f;
  throw DescriptionError("unknown colour-table family '" + name + "'");
}

#ifdef ZV_HAVE_COLOUR_WRITERS
namespace cw = zv::colour::writers;

// A 9-point RGB lattice bending each channel by its own gamma.
Bytes csc1Lattice(uint32_t seed, size_t variant) {
  cw::Csc1Lattice t;
  t.n = 9;
  for (auto& axis : t.axes)
    for (int i = 0; i < 9; ++i) axis.push_back(static_cast<uint16_t>(i * 65535 / 8));
  const double gamma = 0.8 + 0.05 * static_cast<double>((seed + variant) % 8);
  for (int r = 0; r < 9; ++r)
    for (int g = 0; g < 9; ++g)
      for (int b = 0; b < 9; ++b) {
        auto v = [&](int x, double k) {
          return static_cast<uint16_t>(std::lround(65535.0 * std::pow(x / 8.0, gamma * k)));
        };
        t.nodes.push_back({v(r, 1.0), v(g, 1.05), v(b, 0.95)});
      }
  return cw::writeCsc1(t);
}

// Four ink channels over the 16^3 lattice, smooth enough for the delta
// stream.
Bytes csc2Table(uint32_t seed, size_t variant) {
  cw::Csc2Entry e;
  e.version = "0021";
  e.kind = 3;
  e.code = 0x0231;
  for (int i = 0; i < 16; ++i) e.curve[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 273);
  e.channels.assign(4, std::vector<uint16_t>(4096));
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      for (int k = 0; k < 16; ++k) {
        const int at = i * 256 + j * 16 + k;
        const int c = 4095 - i * 273, m = 4095 - j * 273, y = 4095 - k * 273;
        const int black = std::min({c, m, y}) / (2 + static_cast<int>((seed + variant) % 3));
        e.channels[0][static_cast<size_t>(at)] = static_cast<uint16_t>(c - black);
        e.channels[1][static_cast<size_t>(at)] = static_cast<uint16_t>(m - black);
        e.channels[2][static_cast<size_t>(at)] = static_cast<uint16_t>(y - black);
        e.channels[3][static_cast<size_t>(at)] = static_cast<uint16_t>(black);
      }
  return cw::writeCsc2Entry(e);
}
#endif

}  // namespace

bool haveColourTableWriter() {
#ifdef ZV_HAVE_COLOUR_WRITERS
  return true;
#else
  return false;
#endif
}

Bytes colourTableItem(const std::string& familyName, uint32_t seed) {
  const Family& f = family(familyName);
#ifdef ZV_HAVE_COLOUR_WRITERS
  std::vector<cw::ContainerEntry> entries;
  for (size_t i = 0; i < f.entries.size(); ++i) {
    const std::string name = f.entries[i];
    Bytes data;
    if (familyName == "csc1") {
      if (name == "h_through")
        data = cw::writeCsc1Typed("thrh");
      else if (name == "h_mono")
        data = cw::writeCsc1Typed("gray");
      else if (name == "h_black")
        data = cw::writeCsc1Typed("blck");
      else
        data = csc1Lattice(seed, i);
    } else if (familyName == "csc2") {
      data = csc2Table(seed, i);
    } else {
      // Tables the printer reads itself: downloaded unchanged.
      data = gradientBytes(familyName == "ingamma" ? 512 : 768, seed + static_cast<uint32_t>(i));
    }
    entries.push_back({name, std::move(data)});
  }
  return cw::writeContainer(entries);
#else
  // Without the colour library's writers the item stays opaque bytes of a
  // similar size; the reader does not look inside items.
  return gradientBytes(f.entries.size() * 600, seed);
#endif
}

}  // namespace zv::mkmediadb
