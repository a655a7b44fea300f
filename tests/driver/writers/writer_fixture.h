// A device whose spool is a memory stream, for the tests of the command
// writers, pen moves, sinks and page set-up.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "htctl.h"
#include "plotcfg.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"

namespace writers_test {

// Lets a test install a definition without going through the host's
// set_plotter_definition (which copies it and loads the settings).
class TestDevice : public HPGL2_Driver {
 public:
  using HPGL2_Driver::replace_plotter_definition;
};

// The spool file of a job, in memory.
class MemorySpool {
 public:
  MemorySpool() : m_stream(open_memstream(&m_buffer, &m_size)) { zv::setSpoolStream(m_stream); }
  ~MemorySpool() {
    zv::setSpoolStream(nullptr);
    if (m_stream) std::fclose(m_stream);
    std::free(m_buffer);
  }
  MemorySpool(const MemorySpool&) = delete;
  MemorySpool& operator=(const MemorySpool&) = delete;

  // Everything spooled so far.
  [[nodiscard]] std::string all() {
    // The device gathers small writes in front of the stream.
    EXPECT_TRUE(zv::flushSpool());
    std::fflush(m_stream);
    return std::string(m_buffer, m_size);
  }
  // What was spooled since the last call.
  [[nodiscard]] std::string take() {
    std::string bytes = all().substr(m_taken);
    m_taken = m_size;
    return bytes;
  }

 private:
  char* m_buffer = nullptr;
  std::size_t m_size = 0;
  std::size_t m_taken = 0;
  std::FILE* m_stream;
};

// What a test configures; a part left out is missing from the definition.
struct PlotConfig {
  bool media = true;
  std::u16string size = u"ISO_A4";
  std::u16string source = u"P0";
  std::u16string second = u"";
  HT_Media_Source_Settings settings{};
  float area[4] = {5, 205, 5, 292};
  bool rcm = true;
  std::u16string rcmName = u"600 colour";
  int colourValue = 4;
  std::optional<HT_ResColorMem> rcmCaps;  // the capability entry, if any
};

// A new definition (count 0: the device takes the first reference).
inline HT_Plotter_Definition* Build(const PlotConfig& s) {
  auto* def = new HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>());
  HT_Smart_Pointer<HT_Std_Plotter_Capabilities> caps(new HT_Std_Plotter_Capabilities);
  HT_Smart_Pointer<HT_Std_Plotter_Configuration> config(new HT_Std_Plotter_Configuration);

  HT_Smart_Pointer<HT_Media_Capabilities> sizes(new HT_Media_Capabilities);
  HT_Media_Size a4;
  a4.name = HT_String(u"ISO_A4");
  a4.width_mm = 210;
  a4.height_mm = 297;
  sizes->add_media(a4);
  HT_Media_Size a0;
  a0.name = HT_String(u"ISO_A0");
  a0.width_mm = 841;
  a0.height_mm = 1189;
  sizes->add_media(a0);
  caps->set_media_capabilities(sizes.get());

  if (s.media) {
    HT_Smart_Pointer<HT_Media_Configuration> media(new HT_Media_Configuration);
    media->set_size_name(HT_String(s.size));
    media->set_source_name(HT_String(s.source));
    media->set_second_name(HT_String(s.second));
    media->set_source_settings(s.settings);
    media->set_printable_area(s.area[0], s.area[1], s.area[2], s.area[3]);
    config->set_media_configuration(media.get());
  }
  if (s.rcm) {
    HT_Smart_Pointer<HT_ResColorMem_Configuration> rcm(new HT_ResColorMem_Configuration);
    rcm->set_name(HT_String(s.rcmName));
    HT_ResColorMem_Entry entry;
    entry.output_kind = s.colourValue;
    rcm->set_entry(entry);
    config->set_res_color_mem_configuration(rcm.get());
  }
  HT_Smart_Pointer<HT_ResColorMem_Capabilities> rcmCaps(new HT_ResColorMem_Capabilities);
  rcmCaps->add_entry({HT_String(u"other"), 2, 0, 300, 300});
  if (s.rcmCaps) rcmCaps->add_entry(*s.rcmCaps);
  caps->set_res_color_mem_capabilities(rcmCaps.get());

  def->set_plotter_capabilities(caps.get());
  def->set_plotter_configuration(config.get());
  return def;
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    htctl::ResetForTests();
    device.reset(new TestDevice);
    ASSERT_TRUE(device);
  }
  void TearDown() override {
    device.reset();
    htctl::ResetForTests();
  }

  // Installs a definition configured as `s` says.
  void use(const PlotConfig& s) { device->replace_plotter_definition(Build(s)); }

  HT_Smart_Pointer<TestDevice> device;
  MemorySpool spool;
};

}  // namespace writers_test
