// Whole jobs of the sample printer: a device of the test program's build set
// up as the host sets up a plot, begin and end picture, and what reached the
// port file, unwrapped and read back with the job checker and the packet
// decoder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "htctl.h"
#include "htplot.h"
#include "jobcheck.h"
#include "packet_decoder.h"
#include "tokendiff.h"
#include "zv/hpgl2_output.h"
#include "zvwin/control.h"

namespace picture_test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline std::vector<std::uint8_t> Bytes(const std::string& s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// The plot the user picked: media, resolution entry, source and the
// settings the sample's defaults leave unusable (the media id).
inline htplot::PlotSetup SamplePlot(const char16_t* media = u"ISO_A4",
                                    const char16_t* resolution = u"600 x 600 dpi, colour",
                                    long clipId = 0x100) {
  htplot::PlotSetup s;
  s.media = media;
  s.resolution = resolution;
  s.overrides = {{u"ClipID", clipId}};
  return s;
}

class PictureTest : public devtest::DeviceTest {
 protected:
  void SetUp() override {
    devtest::DeviceTest::SetUp();
    temp = sandbox_root() / "temp";
    fs::create_directories(temp);
    zvwin::SetTempPath(zvtest::Wide(temp) + u"/");
    zvwin::SetUserName(u"plotter");
    zvwin::SetComputerName(u"DRAWING-OFFICE");
    port = sandbox_root() / "port.bin";
    htctl::SetPlotterOutput(port.string());
    (void)zvwin::TakeMessageBoxes();
  }

  [[nodiscard]] fs::path sandbox_root() const { return sandbox.driverDir().parent_path(); }

  // Begins a picture of `doc` on a device set up with `setup`.
  HT_Smart_Pointer<HPGL2_Driver> Begin(const htplot::PlotSetup& setup,
                                       const char16_t* doc = u"C:\\drawings\\plan.dwg") {
    HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(setup);
    EXPECT_EQ(d->establish_all(), 0);
    HT_Document_Info info{HT_String(doc), HT_String()};
    d->begin_picture_all(info);
    return d;
  }

  // A whole job: begin, then `draw`, then end; the bytes at the port.
  template <class Draw>
  std::string Job(const htplot::PlotSetup& setup, Draw draw,
                  const char16_t* doc = u"C:\\drawings\\plan.dwg") {
    HT_Smart_Pointer<HPGL2_Driver> d = Begin(setup, doc);
    draw(*d);
    d->end_picture_all();
    return ReadFile(port);
  }
  std::string Job(const htplot::PlotSetup& setup = SamplePlot()) {
    return Job(setup, [](HPGL2_Driver&) {});
  }

  // The job stream inside the packets, as token lines.
  static std::string Tokens(const std::string& portBytes) {
    std::string error;
    const auto bytes = Bytes(portBytes);
    const auto job = jobcheck::unwrapJob(bytes, &error);
    if (!job) return "unwrap: " + error;
    return jobcheck::render(jobcheck::check(*job).tokens);
  }

  fs::path temp;
  fs::path port;
};

}  // namespace picture_test
