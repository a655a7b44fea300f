// A device with its own printer-driver folder and temporary folder, and the
// media databases its tests write into them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../writers/writer_fixture.h"
#include "zv/colour/table_writers.h"
#include "zv/hpgl2_colortables.h"
#include "zv/hpgl2_settings.h"
#include "zv/mkmediadb.h"
#include "zvwin/control.h"

namespace colortables_test {

namespace fs = std::filesystem;
namespace mk = zv::mkmediadb;

inline std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A table family: the database section of its blobs and its entry names.
struct Family {
  const char* stem;
  int section;
  std::vector<const char*> entries;
};

inline const std::vector<Family>& Families() {
  static const std::vector<Family> families{
      {"csc1", 3,
       {"h_cad", "h_cad2", "h_cad3", "h_cad4", "h_cad5", "h_cad6", "h_through", "h_srgb_per",
        "h_srgb_sat", "h_srgb_col", "h_mono", "h_black"}},
      {"ingamma", 14, {"x_08"}},
      {"csc2", 4, {"x_cad", "x_std", "x_mono", "x_black"}},
      {"outgamma", 5, {"x_cad", "x_cad_eprn", "x_std", "x_std_eprn", "x_black", "x_black_eprn"}},
      {"ed", 9, {"x_std", "x_std_eprn"}},
      {"resoparam", 8, {"x_std"}},
      {"index", 6, {"x_std", "x_std_eprn"}},
  };
  return families;
}

// Every entry carries its own bytes, so a decoded table shows which entry
// it was taken from.
inline std::string Payload(const std::string& stem, const std::string& entry) {
  return "table " + stem + " entry " + entry;
}

inline mk::Bytes Container(const Family& f, const std::string& leaveOut = {}) {
  std::vector<zv::colour::writers::ContainerEntry> entries;
  for (const char* name : f.entries) {
    if (name == leaveOut) continue;
    const std::string p = Payload(f.stem, name);
    entries.push_back({name, mk::Bytes(p.begin(), p.end())});
  }
  return zv::colour::writers::writeContainer(entries);
}

// One print mode of a media, with item 1 of every table section.
inline std::string Res(int entry, int code, int tableSet = 1) {
  return "res " + std::to_string(entry) + " params=" + std::to_string(code) +
         " tableset=" + std::to_string(tableSet) +
         " csc1=1 csc2=1 outgamma=1 index=1 resoparam=1 ed=1\n";
}

// The paper of most tests: plain paper, method 2 at 300 and 600 dpi.
inline const std::string kPlainPaper = "media 0x100 type=3 class=1\nmode 2 quality=0x1B\nmethod 2\n" +
                                       Res(1, 1) + Res(2, 2);

class ColourTablesTest : public writers_test::WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    zvwin::ResetForTests();
    std::string pattern = (fs::path(::testing::TempDir()) / "zv_colortables_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    driverDir = root / "driver";
    dbDir = driverDir / "3";
    tempDir = root / "tmp";
    fs::create_directories(dbDir);
    fs::create_directories(tempDir);
    zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(driverDir.string()));
    zvwin::SetTempPath(zvwin::FromUtf8(tempDir.string() + "/"));
    for (const zv::SettingDescriptor& d : zv::kSettingDescriptors)
      zv::DriverSettings[d.key] = d.hasDriverDefault ? d.driverDefault : 0;
    zv::DriverSettings[zv::SettingKey::ClipID] = 0x100;
    zv::gMediaTables = zv::MediaTableValues{};
  }
  void TearDown() override {
    zv::gMediaTables = zv::MediaTableValues{};
    zvwin::ResetForTests();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    WriterTest::TearDown();
  }


 public:
  // Writes the media database: the header, the media described, and item 1
  // of every table section (a container of that family unless `items` gives
  // the section's item).
  void WriteDatabase(const std::string& media, const std::map<std::string, mk::Item>& items = {},
                     const std::string& header = "header format=3.0 code=0x0701") {
    mk::Description d = mk::parseDescription("cip ZVMDB7AM.CIP\n" + header + "\n" + media);
    for (const Family& f : Families()) {
      const auto given = items.find(f.stem);
      mk::Item item;
      if (given != items.end())
        item = given->second;
      else
        item.data = Container(f);
      mk::addItem(d.cip.main, f.section, std::move(item));
    }
    (void)mk::writeDescription(d, dbDir.string());
  }

  // Prepares the tables for a configuration of colour or monochrome output.
  int Prepare(bool colour = true, int xRes = 600) {
    writers_test::PlotConfig config;
    config.colourValue = colour ? 4 : 2;
    use(config);
    device->m_x_res = xRes;
    return zv::prepareMediaColorTables(*device);
  }

  [[nodiscard]] std::optional<std::string> TempFile(const std::string& name) const {
    return ReadFile(tempDir / name);
  }

 protected:
  fs::path root, driverDir, dbDir, tempDir;
};

}  // namespace colortables_test
