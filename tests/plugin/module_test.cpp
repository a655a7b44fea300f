// The built plug-in modules of all eight builds, loaded as the host loads
// them: the language resource library, the exported set, the factory and
// the per-build answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "htctl.h"
#include "htres.h"
#include "loaded_build.h"
#include "plotcfg.h"
#include "sample_database.h"
#include "zv/build.h"
#include "zv/mkmediadb.h"
#include "zvwin/control.h"

namespace fs = std::filesystem;

namespace {

using zvtest::Folder;
using zvtest::InstallSampleDatabase;
using zvtest::LoadedBuild;
using zvtest::OutDir;

// Converts a path through its UTF-8 string to the wide form the Win32 calls take.
std::u16string Wide(const fs::path& p) { return zvwin::FromUtf8(p.string()); }

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvwin::ResetForTests();
    htctl::ResetForTests();
  }
  void TearDown() override { htctl::ResetForTests(); }
};

// The plug-in is loaded from an empty subfolder and from one of 606 characters (six segments of
// 100 'd' plus a slash). Its resource library is loaded with it, no box is shown, and FreeLibrary
// unloads both.
TEST_F(ModuleTest, LoadsWithItsResourceLibraryAndFreesItOnUnload) {
  // Also from folders whose path is longer than the system's path buffer:
  // the resource library is still the one beside the plug-in.
  std::string longFolder;
  while (longFolder.size() < 600) longFolder += std::string(100, 'd') + "/";
  for (const std::string& folder : {std::string(), longFolder}) {
    SCOPED_TRACE(folder.size());
    Folder f("zv_load_ok");
    const fs::path zfp = f.Copy("zvplot_ja10.zfp", folder + "zvplot_ja10.zfp");
    const fs::path res = f.Copy("zvplot_ja10Res.dll", folder + "zvplot_ja10Res.dll");
    HMODULE m = LoadLibraryW(Wide(zfp).c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
    EXPECT_NE(GetModuleHandleW(Wide(res).c_str()), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(GetModuleHandleW(Wide(res).c_str()), nullptr);
    EXPECT_EQ(GetModuleHandleW(Wide(zfp).c_str()), nullptr);
  }
}

// The copied resource library is left out. The load fails, one MB_OK box is shown, and the plug-in
// is not left loaded. The name in the message is not the copied file's name.
TEST_F(ModuleTest, WithoutItsResourceLibraryTheLoadFailsAfterOneMessage) {
  Folder f("zv_load_missing");
  const fs::path zfp = f.Copy("zvplot_de10.zfp", "zvplot_de10.zfp");
  EXPECT_EQ(LoadLibraryW(Wide(zfp).c_str()), nullptr);
  const auto boxes = zvwin::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"DLL not found: ZVHPGL9Res.dll");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
  EXPECT_EQ(GetModuleHandleW(Wide(zfp).c_str()), nullptr);
}

// A plug-in named "zvplot" with no extension looks for "Res.dll" in its own folder. The first load
// fails with one box because no such file exists yet.
TEST_F(ModuleTest, APluginWithoutExtensionUsesResDllInItsOwnFolder) {
  Folder f("zv_load_noext");
  const fs::path zfp = f.Copy("zvplot_ja10.zfp", "zvplot");
  // The final "." asks the loader for the file without an extension.
  const std::u16string name = Wide(zfp) + u".";
  HMODULE m = LoadLibraryW(name.c_str());
  EXPECT_EQ(m, nullptr);  // no Res.dll beside it yet
  EXPECT_EQ(zvwin::TakeMessageBoxes().size(), 1u);

  const fs::path res = f.Copy("zvplot_ja10Res.dll", "Res.dll");
  m = LoadLibraryW(name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_NE(GetModuleHandleW(Wide(res).c_str()), nullptr);
  FreeLibrary(m);
  EXPECT_EQ(GetModuleHandleW(Wide(res).c_str()), nullptr);
}

// The test holds its own reference to the resource library before loading the plug-in. Unloading
// the plug-in leaves that handle in place, and only the test's FreeLibrary removes the library.
TEST_F(ModuleTest, UnloadFreesTheResourceLibraryExactlyOnce) {
  Folder f("zv_load_once");
  const fs::path zfp = f.Copy("zvplot_ko9.zfp", "zvplot_ko9.zfp");
  const fs::path res = f.Copy("zvplot_ko9Res.dll", "zvplot_ko9Res.dll");
  HMODULE ours = LoadLibraryW(Wide(res).c_str());
  ASSERT_NE(ours, nullptr);
  HMODULE m = LoadLibraryW(Wide(zfp).c_str());
  ASSERT_NE(m, nullptr);
  FreeLibrary(m);
  // Our own reference is still there: the plug-in gave back only its one.
  EXPECT_EQ(GetModuleHandleW(Wide(res).c_str()), ours);
  FreeLibrary(ours);
  EXPECT_EQ(GetModuleHandleW(Wide(res).c_str()), nullptr);
}

// Runs nm on the module's dynamic symbols, defined ones only and demangled. It keeps the text
// after the second space of each line and skips lines with fewer than two spaces. An empty set is
// returned if the command cannot start.
std::set<std::string> ExportedNames(const fs::path& module) {
  std::set<std::string> names;
  const std::string cmd = "nm -D --defined-only -C '" + module.string() + "'";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // "<address> <kind> <name>"; the constructor and destructor variants
    // demangle to one name each.
    const auto first = s.find(' ');
    const auto second = first == std::string::npos ? first : s.find(' ', first + 1);
    if (second != std::string::npos) names.insert(s.substr(second + 1));
  }
  pclose(p);
  return names;
}

// Comparing sets means one export too many or too few fails. The size check catches a repeated
// literal that would shrink the expected set.
TEST_F(ModuleTest, EveryBuildExportsExactlyTheTwelveEntries) {
  const std::set<std::string> expected = {
      "HD_Create_Plotter_Device",
      "HT_HPGL2_Plotter_Class_Factory::HT_HPGL2_Plotter_Class_Factory()",
      "HT_HPGL2_Plotter_Class_Factory::~HT_HPGL2_Plotter_Class_Factory()",
      "HT_HPGL2_Plotter_Class_Factory::HD_Create_Caps_Loader(HT_Smart_Pointer<HT_Error_Handler>) const",
      "HT_HPGL2_Plotter_Class_Factory::HD_Create_Plotter_Capabilities(char16_t const*, char16_t const*, char16_t const*) const",
      "HT_HPGL2_Plotter_Class_Factory::HD_Create_Plotter_Configuration(char16_t const*, char16_t const*, char16_t const*) const",
      "HT_HPGL2_Plotter_Class_Factory::HD_Create_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>) const",
      "HT_HPGL2_Plotter_Definition::CustomConfigure(ZvWinWindow*)",
      "HT_HPGL2_Plotter_Definition::Custom_Config_UI_Available()",
      "HT_HPGL2_Plotter_Definition::Longplot_UI_Available()",
      "HT_HPGL2_Plotter_Definition::get_driver_hints_helpfile(HT_String&, HT_String&)",
      "HT_HPGL2_Plotter_Definition::get_true_device_colors(HT_Smart_Pointer<HT_Palette>) const",
  };
  ASSERT_EQ(expected.size(), 12u);
  for (const zv::BuildConstants& b : zv::kBuilds)
    EXPECT_EQ(ExportedNames(OutDir() / (std::string(b.id) + ".zfp")), expected) << b.id;
}


// What each build must answer, written out here rather than taken from the
// build records the plug-in itself reads: its help file, the language of its
// resources, its file version, and the warning a missing printer driver
// raises for the sample printer "qRT480".
struct BuildFacts {
  const char* id;
  const char16_t* helpFile;
  std::uint16_t resourceLanguage;
  const char16_t* fileVersion;
  const char16_t* warningCaption;
  const char16_t* driverMissing;
};

// Each row's id names the files LoadedBuild copies: id.zfp, idRes.dll and id.DRC.
const BuildFacts kBuildFacts[] = {
    {"zvplot_ja10", u"zvguide_j.chm", 0x411, u"10.0.45.0.100", u"警告",
     u"qRT480用のlinoSCRIBEプリンタドライバがインストールされていないか、または正常にインストールされていません。インストールしてください。"},
    {"zvplot_de10", u"zvguide_g.chm", 0x407, u"10.0.45.0.100", u"Warnung",
     u"Der linoSCRIBE-Drucktreiber für qRT480 ist nicht richtig oder gar nicht installiert. Bitte installieren."},
    {"zvplot_zh10", u"zvguide_c.chm", 0x804, u"10.0.45.0.100", u"警告",
     u"qRT480的linoSCRIBE打印机驱动程序安装不正确，或根本没有安装。请予安装。"},
    {"zvplot_it10", u"zvguide_i.chm", 0x410, u"10.0.45.0.100", u"Avvertènza",
     u"Il driver di stampa linoSCRIBE per qRT480 non è installato oppure non è correttamente installato. Si prega d'installarlo."},
    {"zvplot_es10", u"zvguide_s.chm", 0x40a, u"10.0.45.0.100", u"Advertencia",
     u"Controlador de impresora linoSCRIBE para qRT480 no está instalado correctamente o no está instalado. Instale."},
    {"zvplot_ko9", u"zvguide_k.chm", 0x412, u"9.1.51.0", u"경고",
     u"qRT480용 linoSCRIBE 프린터 드라이버가 잘못 설치되었거나 설치되지 않았습니다. 설치하십시오."},
    {"zvplot_fr9", u"zvguide_f.chm", 0x40c, u"9.1.51.0", u"Avertissement",
     u"Le pilote d'imprimante linoSCRIBE pour qRT480 n'est pas bien ou pas du tout installé. Veuillez l'installer."},
    {"zvplot_ru9", u"zvguide_r.chm", 0x409, u"9.1.51.0", u"Предупреждение",
     u"Драйвер принтера linoSCRIBE для qRT480 не установлен или установлен неверно. Выполните установку."},
};

// Per build: the help file with topic SHT000100, and CustomConfigure(nullptr) answering false.
// Also the resource library's language and strings, and the module's version resource.
TEST_F(ModuleTest, EachBuildAnswersItsHelpFileAndVersion) {
  Folder f("zv_builds");
  for (const BuildFacts& b : kBuildFacts) {
    SCOPED_TRACE(b.id);
    LoadedBuild build(f, b.id);
    ASSERT_TRUE(build.factory);
    HT_Smart_Pointer<HT_Plotter_Definition> def(
        build.factory->HD_Create_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
    ASSERT_TRUE(def);
    HT_String file, topic;
    EXPECT_TRUE(def->get_driver_hints_helpfile(file, topic));
    EXPECT_EQ(file.str(), b.helpFile);
    EXPECT_EQ(topic.str(), u"SHT000100");
    EXPECT_FALSE(def->CustomConfigure(nullptr));
    def.reset();

    // The resource library beside it carries the string table in the
    // build's resource language; only the Japanese build has the long-plot
    // texts.
    const std::u16string res = build.path.substr(0, build.path.rfind(u'.')) + u"Res.dll";
    const HT_Resource_Strings* table = HT_Resource_Table(GetModuleHandleW(res.c_str()));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->language, b.resourceLanguage);
    HT_String text;
    EXPECT_TRUE(HT_Load_Resource_String(GetModuleHandleW(res.c_str()), 117, text));
    EXPECT_EQ(text.str(), u"Virtual Memry Low - Free Space on System Drive");
    EXPECT_EQ(HT_Load_Resource_String(GetModuleHandleW(res.c_str()), 1083, text),
              std::string(b.id) == "zvplot_ja10");

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(build.path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(build.path.c_str(), handle, size, block.data()));
    void* value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
    ASSERT_EQ(len, 4u);
    // Read as a DWORD, the language 0x0409 is the low word and code page 0x04B0 (1200) the high
    // word. This matches the "040904B0" key used below.
    EXPECT_EQ(*static_cast<const DWORD*>(value), 0x04B00409u);
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &value, &len));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), b.fileVersion);
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\InternalName", &value, &len));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"HPGL2");
  }
}

// All builds share one folder with the database installed. Steps 0 and 1 configure no driver
// directory and step 2 points at it. Only step 0 shows a box, in the build's language.
TEST_F(ModuleTest, EachBuildDescribesTheSamplePrinterAndWarnsInItsLanguage) {
  Folder f("zv_builds_meta");
  InstallSampleDatabase(f.dir() / "drivers");
  for (const BuildFacts& b : kBuildFacts) {
    SCOPED_TRACE(b.id);
    LoadedBuild build(f, b.id);
    ASSERT_TRUE(build.factory);
    // Each module has its own warning flag, so each build warns once.
    for (const int step : {0, 1, 2}) {
      const bool installed = step == 2;
      zvwin::SetPrinterDriverDirectory(installed ? Wide(f.dir() / "drivers") : u"");
      HT_Smart_Pointer<HT_Plotter_Definition> def(
          build.factory->HD_Create_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
      ASSERT_TRUE(def);
      const HT_Meta_Capabilities* meta = def->get_meta_capabilities();
      ASSERT_NE(meta, nullptr);
      EXPECT_EQ(meta->version_text().str(),
                installed ? u"2.10 - CLIP DB Version 7.1 20261201 (A01)" : u"2.10");
      EXPECT_EQ(meta->driver_path().str(), build.path);
      ASSERT_NE(meta->model(), nullptr);
      ASSERT_NE(meta->family(), nullptr);
      EXPECT_EQ(meta->model()->descriptor().str(), u"linoSCRIBE qRT480");
      EXPECT_EQ(meta->family()->descriptor().str(), u"linoSCRIBE");
      EXPECT_EQ(meta->model()->locale_text().str(), u"4B00409");
      EXPECT_EQ(meta->model()->os_text().str(), u"2,6,1");
      // Every build's configuration carries three custom items.
      EXPECT_EQ(
          def->get_plotter_configuration()->get_custom_configuration()->get_item_list().count(), 3);
      const auto boxes = zvwin::TakeMessageBoxes();
      ASSERT_EQ(boxes.size(), step == 0 ? 1u : 0u) << step;
      if (step == 0) {
        EXPECT_EQ(boxes[0].text, b.driverMissing);
        EXPECT_EQ(boxes[0].caption, b.warningCaption);
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
      }
    }
  }
}

// With the first allocation failing, each creation entry answers null instead of throwing. No live
// object is left, and the error handler's count is back to 1, held only by eh.
TEST_F(ModuleTest, CreationEntriesAnswerNullAndErrorsCrossTheModuleBoundary) {
  Folder f("zv_entries");
  LoadedBuild build(f, "zvplot_fr9");
  ASSERT_TRUE(build.factory);
  HT_Smart_Pointer<HT_Error_Handler> eh(new HT_Error_Handler);
  const long objects = htctl::LiveObjects();
  htctl::FailAllocation(1);
  EXPECT_EQ(build.factory->HD_Create_Caps_Loader(eh), nullptr);
  htctl::FailAllocation(1);
  EXPECT_EQ(build.factory->HD_Create_Plotter_Definition(eh), nullptr);
  htctl::FailAllocation(1);
  EXPECT_EQ(build.createDevice(), nullptr);
  EXPECT_EQ(htctl::LiveObjects(), objects);
  EXPECT_EQ(eh->ref_count(), 1);

  htctl::FailAllocation(4);  // capabilities, factory, media, then the port part
  try {
    (void)build.factory->HD_Create_Plotter_Capabilities(u"", u"", u"");
    ADD_FAILURE();
  } catch (const HT_Error& e) {
    EXPECT_EQ(std::u16string(e.item()), u"pIOCaps");
    EXPECT_NE(e.module(), nullptr);  // the resource library's handle
    HT_String text;
    EXPECT_TRUE(HT_Load_Resource_String(e.module(), 100, text));
    EXPECT_EQ(text.str(), u"INTERNAL ERROR - Memory allocation");
  }
  EXPECT_EQ(htctl::LiveObjects(), objects);

  // After the failed calls, the device entry still answers a device.
  HT_Smart_Pointer<HT_Plotter_Device_Data> device(build.createDevice());
  EXPECT_TRUE(device);
}

}  // namespace
