#pragma once
// A plotter definition built part by part for the settings pages: the
// custom capabilities declare some keys, the configuration holds items of
// any kind (or none), its media source and resolution entry are set; the
// sheet runs over it with a scripted user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <afxwin.h>
#include <htctl.h>
#include <plotcfg.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sample_database.h"
#include "zv/mkmediadb.h"
#include "zv/ui/settings.h"
#include "zv/ui/sheet.h"
#include "zvwin/control.h"
#include "zvwin/ui.h"

namespace uitest {

// An item's data: a long, a double (not a long), or none at all.
struct NoData {};
using ItemData = std::variant<long, double, NoData>;

struct Item {
  std::u16string name;
  ItemData data;
};

struct Config {
  std::vector<std::u16string> declared;  // keys the custom capabilities declare
  std::vector<Item> items;               // the configuration's custom items
  std::u16string source = u"P0";
  int colour = 4;                        // colour value of the resolution entry
  float xRes = 600;
};

inline HT_Smart_Pointer<HT_Plotter_Definition> MakeDefinition(const Config& c) {
  HT_Smart_Pointer<HT_Plotter_Definition> def(
      new HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
  HT_Smart_Pointer<HT_Plotter_Capabilities> caps(new HT_Std_Plotter_Capabilities);
  HT_Smart_Pointer<HT_Custom_Capabilities> declared(new HT_Custom_Capabilities);
  for (const std::u16string& name : c.declared) {
    HT_Smart_Pointer<HT_Custom_Config_Item> item(new HT_Std_Custom_Config_Item);
    item->set_name(HT_String(name.c_str()));
    HT_Std_Long_Custom_Data data(0);
    item->set_data(&data);
    declared->get_item_list().append(item.get());
  }
  caps->set_custom_capabilities(declared.get());
  HT_Smart_Pointer<HT_Plotter_Configuration> config(new HT_Std_Plotter_Configuration);
  HT_Smart_Pointer<HT_Custom_Configurations> custom(new HT_Custom_Configurations);
  for (const Item& i : c.items) {
    HT_Smart_Pointer<HT_Custom_Config_Item> item(new HT_Std_Custom_Config_Item);
    item->set_name(HT_String(i.name.c_str()));
    if (const long* l = std::get_if<long>(&i.data)) {
      HT_Std_Long_Custom_Data data(*l);
      item->set_data(&data);
    } else if (const double* d = std::get_if<double>(&i.data)) {
      HT_Std_Double_Custom_Data data(*d);
      item->set_data(&data);
    }
    custom->get_item_list().append(item.get());
  }
  config->set_custom_configuration(custom.get());
  HT_Smart_Pointer<HT_Media_Configuration> media(new HT_Media_Configuration);
  media->set_source_name(HT_String(c.source.c_str()));
  config->set_media_configuration(media.get());
  HT_Smart_Pointer<HT_ResColorMem_Configuration> rcm(new HT_ResColorMem_Configuration);
  HT_ResColorMem_Entry entry;
  entry.output_kind = c.colour;
  entry.x_res = c.xRes;
  entry.y_res = c.xRes;
  rcm->set_entry(entry);
  config->set_res_color_mem_configuration(rcm.get());
  def->set_plotter_capabilities(caps.get());
  def->set_plotter_configuration(config.get());
  return def;
}

// Every key of the sheet declared and held by an item with `value`, but the
// model, which stays the sample printer's (0) so that the basic page finds
// its media database.
inline Config AllKeys(long value) {
  Config c;
  for (zv::SettingKey key : zv::ui::kLoadOrder) {
    c.declared.emplace_back(zv::settingName(key));
    c.items.push_back({zv::settingName(key), key == zv::SettingKey::Device_ID ? 0 : value});
  }
  return c;
}

// A printer-driver directory of the tests' own, with a media database
// described as mkmediadb reads it in its driver-version folder ("3").
class DriverFolder {
 public:
  explicit DriverFolder(const std::string& name)
      : m_dir(std::filesystem::path(::testing::TempDir()) /
              (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "3");
    zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(m_dir.string()));
  }
  ~DriverFolder() {
    zvwin::SetPrinterDriverDirectory(u"");
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  DriverFolder(const DriverFolder&) = delete;
  DriverFolder& operator=(const DriverFolder&) = delete;

  // Writes the database of the description (replacing the last one).
  void Install(const zv::mkmediadb::Description& d) const {
    std::filesystem::remove_all(m_dir / "3");
    std::filesystem::create_directories(m_dir / "3");
    zv::mkmediadb::writeDescription(d, (m_dir / "3").string());
  }
  void Install(const std::string& text) const { Install(zv::mkmediadb::parseDescription(text)); }
  void InstallSample() const { Install(zvtest::SampleDatabaseDescription()); }
  [[nodiscard]] const std::filesystem::path& dir() const { return m_dir; }

 private:
  std::filesystem::path m_dir;
};

// The long value of the definition's item `key`; nullopt when there is no
// item or its data is not a long.
inline std::optional<long> ItemValue(const HT_Plotter_Definition& def, zv::SettingKey key) {
  const auto* item = def.get_plotter_configuration()->get_custom_configuration()->get_item_list().find(
      zv::settingName(key));
  const auto* data = item ? dynamic_cast<const HT_Std_Long_Custom_Data*>(item->get_data()) : nullptr;
  if (!data) return std::nullopt;
  return data->get_value();
}

// Runs the sheet over `def` with the scripted user; the steps must all be
// done.
struct SheetRun {
  INT_PTR result = 0;
  std::string failure;
  bool finished = false;
};
inline SheetRun RunSheet(HT_Plotter_Definition& def, std::vector<zvwin::ScriptStep> steps) {
  SheetRun run;
  zvwin::ScriptedUser user(std::move(steps));
  CWnd parent;
  run.result = zv::ui::runCustomSheet(def, parent, u"Custom");
  run.failure = user.Failure();
  run.finished = user.Finished();
  return run;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvwin::ResetWindowsForTests();
    htctl::ResetForTests();
    (void)htctl::TakeHelpCalls();
    (void)zvwin::TakeMessageBoxes();
    liveBefore = htctl::LiveObjects();
    driver.InstallSample();
  }
  void TearDown() override {
    zv::ui::gSettings = {};
    zvwin::SetMainModuleFileName(u"");
    zvwin::ResetWindowsForTests();
    htctl::ResetForTests();
  }
  long liveBefore = 0;
  // The sample printer's database, which every sheet's basic page reads.
  DriverFolder driver{"zv_ui_driver"};
};

}  // namespace uitest
