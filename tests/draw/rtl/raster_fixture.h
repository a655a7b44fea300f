// A device over a spool in memory for the raster tests, with the job's
// colour objects built by hand where a test needs them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "rtl_decoder.h"
#include "writer_fixture.h"
#include "zv/colour/table_writers.h"
#include "zv/hpgl2_colour.h"

namespace raster_test {

using writers_test::MemorySpool;
using writers_test::TestDevice;
using Bytes = std::vector<std::uint8_t>;

inline const std::string kEsc = "\x1b";

// A two-point converter: node (r, g, b) of the unit cube holds f(r, g, b).
template <class F>
std::vector<std::uint8_t> LatticeTable(F f) {
  zv::colour::writers::Csc1Lattice t;
  t.n = 2;
  t.encoding = 0;
  t.axes = {std::vector<std::uint16_t>{0, 0xFFFF}, {0, 0xFFFF}, {0, 0xFFFF}};
  for (int r = 0; r < 2; ++r)
    for (int g = 0; g < 2; ++g)
      for (int b = 0; b < 2; ++b) {
        const std::array<int, 3> v = f(r, g, b);
        t.nodes.push_back({static_cast<std::uint16_t>(v[0] * 0xFFFF),
                           static_cast<std::uint16_t>(v[1] * 0xFFFF),
                           static_cast<std::uint16_t>(v[2] * 0xFFFF)});
      }
  return zv::colour::writers::writeCsc1(t);
}

// Red and blue swapped; and every channel turned round (white to black).
inline std::vector<std::uint8_t> SwapTable() {
  return LatticeTable([](int r, int g, int b) { return std::array<int, 3>{b, g, r}; });
}
inline std::vector<std::uint8_t> InvertTable() {
  return LatticeTable([](int r, int g, int b) { return std::array<int, 3>{1 - r, 1 - g, 1 - b}; });
}

// A converter object built from a table, in a block from the heap.
inline HbcCsc1* BuildConverter(std::vector<std::uint8_t> table, std::uint32_t flags = 0) {
  const HbcBlob blob{static_cast<std::uint32_t>(table.size()), table.data()};
  const int size = hbc2_create_csc1(&blob, flags, nullptr);
  if (size <= 0) return nullptr;
  auto* object = static_cast<HbcCsc1*>(std::malloc(static_cast<std::size_t>(size)));
  if (hbc2_create_csc1(&blob, flags, object) <= 0) {
    std::free(object);
    return nullptr;
  }
  return object;
}

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    htctl::ResetForTests();
    zv::destroyColorContexts();
    device.reset(new TestDevice);
    ASSERT_TRUE(device);
    device->replace_plotter_definition(writers_test::Build(config()));
    device->m_x_res = 600;
    device->m_virtual_pens = 1;  // no pen palette after a block unless a test asks
    device->m_raster_color_ready = 1;  // no render algorithm unless a test asks
    device->current_options().set_color_system(2);
    device->build_gamma_table();
  }
  void TearDown() override {
    device.reset();
    zv::destroyColorContexts();
    htctl::ResetForTests();
  }

  virtual writers_test::PlotConfig config() { return {}; }

  void setGamma(float gamma) {
    device->m_gamma = gamma;
    device->build_gamma_table();
  }

  // A block of w x h pixels in encoding e, with nothing else asked of it.
  void beginBlock(int w, int h, int e, const HT_Palette* palette = nullptr,
                  std::uint8_t transparent = 0) {
    const int colour[3] = {0, 0, 0};
    device->begin_raster_graphics(w, h, w, h, e, colour, transparent, 0, palette, 0);
  }

  HT_Smart_Pointer<TestDevice> device;
  MemorySpool spool;
};

inline HT_RGB32 Rgb(int r, int g, int b) {
  return HT_RGB32{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                  static_cast<std::uint8_t>(r), 255};
}

// Bytes as readable text for failure messages: printable ASCII as it is,
// everything else as \xNN.
inline std::string Shown(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    }
  }
  return s;
}

}  // namespace raster_test
