// The plotter definition's meta capabilities: the media-database check and
// its warning, the version text, the driver path, the operating-system and
// locale texts, the model and family from the property file, and every
// failure of the constructor with what it leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hpgl2pldef.h"
#include "hterrors.h"
#include "thrown_texts.h"
#include "mfcdll1.h"
#include "htctl.h"
#include "sandbox.h"
#include "zv/driver_directory.h"
#include "zv/tables.h"

namespace {

using zvtest::Sandbox;
using zvtest::Wide;

class MetaCapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvtest::ResetDefinitionState();
    zvwin::SetWindowsVersion(6, 1);
    zvwin::SetAnsiCodePage(1252);
  }
  // TearDown puts back the version and code page, resets the htctl controls and drops any queued
  // message boxes, so a test that changes them or leaves boxes unread cannot change the next
  // test's result.
  void TearDown() override {
    htctl::ResetForTests();
    zvwin::SetWindowsVersion(6, 1);
    zvwin::SetAnsiCodePage(1252);
    (void)zvwin::TakeMessageBoxes();
  }

  // Builds the definition directly with an empty error handler. If the definition's own allocation
  // fails the pointer is null. Failures later in construction throw, which ConstructionFailure
  // collects.
  static HT_Smart_Pointer<HT_Plotter_Definition> Build() {
    return HT_Smart_Pointer<HT_Plotter_Definition>(
        new HT_HPGL2_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
  }
  static std::u16string WarningText() {
    return u"%s用のlinoSCRIBEプリンタドライバがインストールされていないか、または正常にインストール"
           u"されていません。インストールしてください。";
  }
};

// The error a failed construction throws, as the host catches it.
struct Failure {
  int code = 0;
  std::u16string origin;
  std::u16string item;
  // The contexts in the order the exception lists them, index 0 first.
  std::vector<std::u16string> contexts;
};

// Answers nullopt when construction does not throw, even if the pointer is null. Otherwise it
// copies the HT_Error's code, origin (a null origin becomes empty), item and every context. Only a
// const HT_Error& is caught, so an exception of any other type leaves the test. The revision check
// means it only fits failures raised by the definition itself, not by its capabilities or
// configuration.
std::optional<Failure> ConstructionFailure() {
  try {
    HT_Smart_Pointer<HT_Plotter_Definition> d(
        new HT_HPGL2_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
    return std::nullopt;
  } catch (const HT_Error& e) {
    Failure f{e.code(), e.origin() ? e.origin() : u"", e.item(), {}};
    for (int i = 0; i < e.context_count(); ++i) f.contexts.emplace_back(e.context(i));
    EXPECT_EQ(std::u16string(e.revision()), zvtest::kRevisionDefinition);
    return f;
  }
}

// With the database installed, the version text joins "2.10" with the header's version, date and
// revision. No box is shown and the warning flag stays 0.
TEST_F(MetaCapsTest, TheSamplePrinterIsDescribedCompletely) {
  Sandbox box("zv_meta_sample");
  ASSERT_TRUE(box.ready());
  box.InstallDatabase();
  auto def = Build();
  ASSERT_TRUE(def);
  const HT_Meta_Capabilities* meta = def->get_meta_capabilities();
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->version_text().str(), u"2.10 - CLIP DB Version 7.1 20261201 (A01)");
  EXPECT_EQ(meta->version_number(), 0);
  EXPECT_EQ(meta->driver_path().str(), Wide(box.plugin()));
  const HT_Model* model = meta->model();
  const HT_Family* family = meta->family();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(family->family_id(), 0);
  EXPECT_EQ(family->descriptor().str(), u"linoSCRIBE");
  EXPECT_EQ(family->info().str(), u"linoSCRIBE inkjet printers");
  EXPECT_EQ(model->descriptor().str(), u"linoSCRIBE qRT480");
  EXPECT_EQ(model->info().str(), u"qRT480, 44 inch");
  EXPECT_EQ(model->model_id(), 0);
  EXPECT_EQ(model->model_flags(), 0);
  EXPECT_EQ(model->features(), 0);
  for (int i = 0; i < HT_Model::kTexts; ++i) EXPECT_TRUE(model->text(i).empty()) << i;
  // Built as "2," then major and minor from the 6.1 that SetUp sets; the operating-system test
  // traces the other versions.
  EXPECT_EQ(model->os_text().str(), u"2,6,1");
  // One translation: code page 1200 is 0x4B0 in hex, followed by language 0409.
  EXPECT_EQ(model->locale_text().str(), u"4B00409");
  EXPECT_EQ(model->capabilities(), (std::vector<int>{3, 4, 7, 8}));
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  EXPECT_EQ(g_db_warning_shown, 0);
}

// The four states of the media database a step can set up; NoDirectory means the configured driver
// directory is empty.
enum class Db { NoDirectory, Missing, Found, WrongFormat };

TEST_F(MetaCapsTest, MissingDatabaseWarnsOnceUntilItIsFoundAgain) {
  struct Step {
    Db db;
    bool box;
  };
  // Trace: step 0 Missing shows the box and sets the flag to 1; step 1 stays silent; step 2 Found
  // clears the flag; step 3 warns again. Step 6 NoDirectory, after Found, warns like Missing.
  // Steps 7 and 8 stay silent because the flag is still 1.
  const Step steps[] = {{Db::Missing, true},      {Db::Missing, false}, {Db::Found, false},
                        {Db::Missing, true},      {Db::Found, false},   {Db::Found, false},
                        {Db::NoDirectory, true},  {Db::Missing, false}, {Db::NoDirectory, false}};
  Sandbox box("zv_meta_warn");
  ASSERT_TRUE(box.ready());
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    zvwin::SetPrinterDriverDirectory(s.db == Db::NoDirectory ? u"" : Wide(box.driverDir()));
    if (s.db == Db::Found)
      box.InstallDatabase();
    else
      box.RemoveDatabase();
    ASSERT_TRUE(Build());
    const auto boxes = zvwin::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), s.box ? 1u : 0u);
    if (s.box) {
      EXPECT_EQ(boxes[0].text, u"qRT480用のlinoSCRIBEプリンタドライバがインストールされていないか、"
                               u"または正常にインストールされていません。インストールしてください。");
      EXPECT_EQ(boxes[0].caption, u"警告");
      EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    }
    // The flag is 0 only after a check that found the database, whichever way it was missing.
    EXPECT_EQ(g_db_warning_shown, s.db == Db::Found ? 0 : 1);
  }
}

// Format "3.0" is accepted and "2.5" is refused. A wrong format shows a box at every check, even
// twice in a row. The Missing step that follows them shows none, so a wrong-format check also
// spends the once-only warning, without silencing the next wrong-format check.
TEST_F(MetaCapsTest, AWrongFormatVersionWarnsAtEveryCheck) {
  Sandbox box("zv_meta_format");
  ASSERT_TRUE(box.ready());
  const Db steps[] = {Db::WrongFormat, Db::WrongFormat, Db::Missing, Db::WrongFormat, Db::Found,
                      Db::WrongFormat};
  const bool expected[] = {true, true, false, true, false, true};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (steps[i] == Db::Missing)
      box.RemoveDatabase();
    else
      box.InstallDatabase({steps[i] == Db::Found ? "3.0" : "2.5"});
    auto def = Build();
    ASSERT_TRUE(def);
    EXPECT_EQ(zvwin::TakeMessageBoxes().size(), expected[i] ? 1u : 0u);
  }
}

// Version text is "2.10 - CLIP DB Version <version> <date> (<revision>)". An empty revision drops
// the parentheses. No database, or a refused format version, leaves only "2.10" and shows the
// warning.
TEST_F(MetaCapsTest, VersionTextFollowsTheDatabase) {
  struct Case {
    const char* name;
    std::optional<zvtest::DatabaseHeader> db;
    std::u16string text;
    bool box;
  };
  // The header fields are format version, database version, date and revision. The default header
  // gives 7.1, 20261201 and A01, as the first case shows.
  const Case cases[] = {
      {"with revision", zvtest::DatabaseHeader{}, u"2.10 - CLIP DB Version 7.1 20261201 (A01)",
       false},
      {"empty revision", zvtest::DatabaseHeader{"3.0", "7.1", "20261201", ""},
       u"2.10 - CLIP DB Version 7.1 20261201", false},
      {"full-length fields", zvtest::DatabaseHeader{"3.0", "8.2", "REL-2027", "B12"},
       u"2.10 - CLIP DB Version 8.2 REL-2027 (B12)", false},
      // The database's texts are code-page-1252 bytes; they read as the
      // characters they are, not as a narrow string taken for a wide one.
      {"non-ASCII bytes", zvtest::DatabaseHeader{"3.0", "7\xB2", "2026\xE9t\xE9", "\xC4" "1"},
       u"2.10 - CLIP DB Version 7² 2026été (Ä1)", false},
      {"no database", std::nullopt, u"2.10", true},
      {"wrong format version", zvtest::DatabaseHeader{"2.9"}, u"2.10", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box("zv_meta_version");
    ASSERT_TRUE(box.ready());
    // Cleared so that each case starts with the once-only warning unspent, whatever the earlier
    // cases did.
    g_db_warning_shown = 0;
    if (c.db) box.InstallDatabase(*c.db);
    auto def = Build();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->get_meta_capabilities()->version_text().str(), c.text);
    EXPECT_EQ(zvwin::TakeMessageBoxes().size(), c.box ? 1u : 0u);
  }
}

TEST_F(MetaCapsTest, OperatingSystemTextAndDriverFolderFollowTheSystemVersion) {
  struct Case {
    DWORD major, minor;
    const char16_t* os;
    const char16_t* suffix;
  };
  const Case cases[] = {{6, 1, u"2,6,1", u"\\3"},  {10, 0, u"2,10,0", u"\\3"},
                        {5, 1, u"2,5,1", u"\\3"},  {4, 0, u"2,4,0", u"\\2"},
                        {3, 51, u"2,3,51", u""}};
  zvwin::SetPrinterDriverDirectory(u"C:\\Windows\\System32\\spool\\drivers\\x64");
  for (const Case& c : cases) {
    SCOPED_TRACE(zvwin::ToUtf8(c.os));
    zvwin::SetWindowsVersion(c.major, c.minor);
    EXPECT_EQ(zv::OperatingSystemText(), c.os);
    char16_t wide[kDriverDirectoryChars];
    char narrow[kDriverDirectoryChars];
    // The directory is plain ASCII, so the narrow copy equals the UTF-8 form; the code-page test
    // covers non-ASCII.
    ASSERT_TRUE(get_printer_driver_directory(wide, narrow));
    const std::u16string expected = std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\x64") + c.suffix;
    EXPECT_EQ(std::u16string(wide), expected);
    EXPECT_EQ(std::string(narrow), zvwin::ToUtf8(expected));
  }
}

// Directory lengths are 260, 259, 258 and 257 characters. The answer adds "\3" plus a terminator,
// so 257 + 2 + 1 = 260 characters fit, while 258 does not. The directory of 260 characters and the
// one of 259 are refused as well.
TEST_F(MetaCapsTest, DriverFolderIsRefusedWithBuffersUntouchedWhenItCannotBeAnswered) {
  struct Case {
    const char* name;
    std::u16string directory;
    bool ok;
  };
  const Case cases[] = {
      {"none configured", u"", false},
      {"too long for the system's buffer", u"/" + std::u16string(259, u'd'), false},
      {"fills the system's buffer", u"/" + std::u16string(258, u'd'), false},
      {"no room for the terminator after the version folder", u"/" + std::u16string(257, u'd'),
       false},
      {"fits exactly", u"/" + std::u16string(256, u'd'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zvwin::SetPrinterDriverDirectory(c.directory);
    char16_t wide[kDriverDirectoryChars];
    char narrow[kDriverDirectoryChars];
    // Both buffers are pre-filled with '#', so any write made by a refused call shows up.
    std::fill(std::begin(wide), std::end(wide), u'#');
    std::fill(std::begin(narrow), std::end(narrow), '#');
    EXPECT_EQ(get_printer_driver_directory(wide, narrow), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::u16string(wide), c.directory + u"\\3");
      // The narrow copy is the directory plus the backslash and "3", so its length is the
      // directory size + 2.
      EXPECT_EQ(std::strlen(narrow), c.directory.size() + 2);
    } else {
      // The whole buffer is still '#', so a refused call writes nothing, not even a terminator.
      EXPECT_EQ(std::u16string(wide, kDriverDirectoryChars),
                std::u16string(kDriverDirectoryChars, u'#'));
      EXPECT_EQ(std::string(narrow, kDriverDirectoryChars), std::string(kDriverDirectoryChars, '#'));
    }
  }
}

// Code page 932 is set to show that the narrow copy does not depend on it: 'è' becomes the single
// code-page-1252 byte 0xE8.
TEST_F(MetaCapsTest, TheNarrowDriverFolderIsItsCodePage1252Copy) {
  zvwin::SetAnsiCodePage(932);  // the process's code page plays no part
  zvwin::SetPrinterDriverDirectory(u"C:\\Pilotes\\Système");
  char16_t wide[kDriverDirectoryChars];
  char narrow[kDriverDirectoryChars];
  ASSERT_TRUE(get_printer_driver_directory(wide, narrow));
  EXPECT_EQ(std::u16string(wide), u"C:\\Pilotes\\Système\\3");
  EXPECT_STREQ(narrow, "C:\\Pilotes\\Syst\xE8me\\3");
}

// Two translations: language 0x0409 with code page 1200, and 0x0411 with code page 932.
const zvwin::VersionTable kTwoTranslations[] = {{0x0409, 1200, zvtest::kProbeStrings},
                                                {0x0411, 932, zvtest::kProbeStrings}};

// Each translation is written as its code page then its language, in hex, joined by commas. 1200
// is 0x4B0, giving "4B00409", and 932 is 0x3A4, giving "3A40411". The model's locale text carries
// the same list.
TEST_F(MetaCapsTest, LocaleTextListsEveryTranslation) {
  Sandbox box("zv_meta_locale");
  ASSERT_TRUE(box.ready());
  box.InstallDatabase();
  HT_String locale;
  ASSERT_TRUE(zv::getDriverLocale(HT_String(Wide(box.plugin())), locale));
  EXPECT_EQ(locale.str(), u"4B00409");

  box.SetTranslations(kTwoTranslations);
  ASSERT_TRUE(zv::getDriverLocale(HT_String(Wide(box.plugin())), locale));
  EXPECT_EQ(locale.str(), u"4B00409,3A40411");
  auto def = Build();
  ASSERT_TRUE(def);
  EXPECT_EQ(def->get_meta_capabilities()->model()->locale_text().str(), u"4B00409,3A40411");
  def.reset();

  // Without a version block the driver cannot name its locale.
  box.SetTranslations({});
  // With no translations, getDriverLocale fails, and construction throws 103 from the
  // meta-capabilities step with item "driverlocale".
  EXPECT_FALSE(zv::getDriverLocale(HT_String(Wide(box.plugin())), locale));
  const auto f = ConstructionFailure();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->code, 103);
  EXPECT_EQ(f->origin, zvtest::kOriginInitMetaCaps);
  EXPECT_EQ(f->item, u"driverlocale");
}

// getModulePath replaces "old" with the plug-in's path. Clearing the static module state's
// instance handle makes construction throw 100 from the definition with item "procmodule".
TEST_F(MetaCapsTest, ModulePathNeedsTheModulesInstanceHandle) {
  Sandbox box("zv_meta_module");
  ASSERT_TRUE(box.ready());
  HT_String path(u"old");
  ASSERT_TRUE(zv::getModulePath(path));
  EXPECT_EQ(path.str(), Wide(box.plugin()));

  AfxGetStaticModuleState()->m_hCurrentInstanceHandle = nullptr;
  const auto f = ConstructionFailure();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->code, 100);
  EXPECT_EQ(f->origin, zvtest::kOriginDefinition);
  EXPECT_EQ(f->item, u"procmodule");
}

TEST_F(MetaCapsTest, AnyLengthOfDriverPathFindsItsPropertyFile) {
  // Folders past 64, 128 and 256 characters: the module path grows its
  // buffer, and the property-file path is not cut at a fixed folder size.
  for (std::size_t chars : {std::size_t{70}, std::size_t{140}, std::size_t{300}, std::size_t{700}}) {
    SCOPED_TRACE(chars);
    Sandbox box("zv_meta_long", chars);
    ASSERT_TRUE(box.ready());
    box.InstallDatabase();
    auto def = Build();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->get_meta_capabilities()->driver_path().str(), Wide(box.plugin()));
    // The driver path contains the sandbox folder, so it is at least as long as the folder.
    EXPECT_GE(def->get_meta_capabilities()->driver_path().length(), static_cast<int>(chars));
    EXPECT_EQ(def->get_meta_capabilities()->model()->descriptor().str(), u"linoSCRIBE qRT480");
  }
}

// Only the last extension of the file name becomes ".DRC" ("zvplot.v2.zfp" → "zvplot.v2.DRC"). A
// dot in a folder name does not count, so "/opt/zv.d/zvplot" gets ".DRC" appended. A name that is
// only ".zfp" becomes ".DRC". Paths of 500 and 800 characters are not cut.
TEST(PropertyFilePath, ExtensionIsReplacedWhateverTheLength) {
  struct Case {
    std::u16string driver;
    std::u16string drc;
  };
  const std::u16string longFolder = u"/" + std::u16string(500, u'f') + u"/";
  const Case cases[] = {
      {u"/opt/zv/zvplot_ja10.zfp", u"/opt/zv/zvplot_ja10.DRC"},
      {u"C:\\Zenfa\\drv\\zvplot_de10.zfp", u"C:\\Zenfa\\drv\\zvplot_de10.DRC"},
      {u"/opt/zv/zvplot.v2.zfp", u"/opt/zv/zvplot.v2.DRC"},
      {u"/opt/zv.d/zvplot", u"/opt/zv.d/zvplot.DRC"},
      {u"C:zvplot.zfp", u"C:zvplot.DRC"},
      {u"/opt/zv/.zfp", u"/opt/zv/.DRC"},
      {longFolder + u"zvplot.zfp", longFolder + u"zvplot.DRC"},
      {longFolder + std::u16string(300, u'n') + u".zfp", longFolder + std::u16string(300, u'n') + u".DRC"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zv::PropertyFilePath(c.driver), c.drc) << zvwin::ToUtf8(c.driver);
}

// Each broken property file makes construction throw with the listed code, origin and item and no
// context. The live object and block counts return to their earlier values, so a half-built
// definition frees all it made.
TEST_F(MetaCapsTest, PropertyFileCases) {
  struct Case {
    const char* name;
    std::optional<std::string> drc;  // none: no file
    int code;
    std::u16string origin;
    std::u16string item;
  };
  // Builds a property file holding the sample model node, whose properties are written by fill.
  auto model = [](auto fill) { return zvtest::ModelDrc(fill).text(); };
  // The "first node of type 3" case fails with node_name even though a proper qRT480 node follows,
  // so only the first child is taken. Every fault in descriptor or info reports the item
  // "descriptor", including an info that is missing, empty or not compound.
  const Case cases[] = {
      {"missing", std::nullopt, 103, zvtest::kOriginInitMetaCaps, u"DRC File"},
      {"no directory node", PM_Drc_Writer().begin_node("Capabilities").end_node().text(), 100,
       zvtest::kOriginDefinition, u"pIter"},
      {"no node", PM_Drc_Writer().begin_node("DPIA_directory").end_node().text(), 103,
       zvtest::kOriginInitMetaCaps, u"node_name"},
      {"first node of type 3", PM_Drc_Writer()
                                   .begin_node("DPIA_directory")
                                   .begin_node("none", 3)
                                   .end_node()
                                   .begin_node("qRT480")
                                   .compound_property("descriptor", u"a", u"b")
                                   .compound_property("info", u"c", u"d")
                                   .end_node()
                                   .end_node()
                                   .text(),
       103, zvtest::kOriginInitMetaCaps, u"node_name"},
      {"descriptor not compound", model([](PM_Drc_Writer& w) {
         w.text_property("descriptor", u"linoSCRIBE qRT480").compound_property("info", u"c", u"d");
       }),
       103, zvtest::kOriginInitMetaCaps, u"descriptor"},
      {"info not compound", model([](PM_Drc_Writer& w) {
         w.compound_property("descriptor", u"a", u"b").text_property("info", u"qRT480");
       }),
       103, zvtest::kOriginInitMetaCaps, u"descriptor"},
      {"info missing",
       model([](PM_Drc_Writer& w) { w.compound_property("descriptor", u"a", u"b"); }), 103,
       zvtest::kOriginInitMetaCaps, u"descriptor"},
      {"info empty", model([](PM_Drc_Writer& w) {
         w.compound_property("descriptor", u"a", u"b").text_property("info", u"");
       }),
       103, zvtest::kOriginInitMetaCaps, u"descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box("zv_meta_drc");
    ASSERT_TRUE(box.ready());
    box.InstallDatabase();
    // The sandbox's file is removed first so that the "missing" case has none and the others are
    // written fresh.
    std::filesystem::remove(box.drc());
    if (c.drc) {
      std::FILE* f = std::fopen(box.drc().string().c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(c.drc->data(), 1, c.drc->size(), f);
      std::fclose(f);
    }
    const long objects = htctl::LiveObjects();
    const long blocks = htctl::LiveBlocks();
    const auto f = ConstructionFailure();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, c.code);
    EXPECT_EQ(f->origin, c.origin);
    EXPECT_EQ(f->item, c.item);
    EXPECT_TRUE(f->contexts.empty());
    EXPECT_EQ(htctl::LiveObjects(), objects);
    EXPECT_EQ(htctl::LiveBlocks(), blocks);
  }
}

// A parse failure in the property library reaches the host as an HT_Exception pointer of type
// PM_Error, not as an HT_Error. Construction adds exactly one context, its meta-capabilities
// origin, and leaves no live objects behind.
TEST_F(MetaCapsTest, AnUnreadablePropertyFileKeepsTheLibrarysErrorAndAddsTheContext) {
  Sandbox box("zv_meta_parse");
  ASSERT_TRUE(box.ready());
  box.InstallDatabase();
  {
    std::FILE* f = std::fopen(box.drc().string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ZVDRC 1\nnode DPIA_directory {\n  what is this\n", f);
    std::fclose(f);
  }
  const long objects = htctl::LiveObjects();
  try {
    HT_Smart_Pointer<HT_Plotter_Definition> d(
        new HT_HPGL2_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
    ADD_FAILURE() << "no exception";
  } catch (HT_Exception* e) {
    EXPECT_NE(dynamic_cast<PM_Error*>(e), nullptr);
    ASSERT_EQ(e->context_count(), 1);
    EXPECT_EQ(std::u16string(e->context(0)), zvtest::kOriginInitMetaCaps);
    // The catch owns the thrown pointer and must delete it.
    delete e;
  }
  EXPECT_EQ(htctl::LiveObjects(), objects);
}

// A property library that answers any size and fills exactly the bytes it
// is given.
struct FakeProperties {
  int size;
  // Bytes handed to the last GetProperty call; -1 means it was never called.
  mutable int asked = -1;
  int getPropertySize(const char16_t*, int) const { return size; }
  // Fills exactly the given bytes with 'A' and writes no terminator, so any overrun or missing
  // terminator in the caller shows.
  bool GetProperty(const char16_t*, void* buffer, int bytes, int) const {
    asked = bytes;
    std::memset(buffer, 'A', static_cast<std::size_t>(bytes));
    return true;
  }
};

// Sizes below 2 skip the library and leave the text empty, though "old" is still replaced. Odd
// sizes are rounded down to whole characters, and the request is capped at 4096 bytes. Each
// character is two 'A' bytes, 0x4141. No block is left allocated.
TEST(PropertyBuffer, AnySizeStaysInsideTheBufferAndIsTerminated) {
  struct Case {
    int size;
    int asked;  // bytes handed to the library; -1: not called
    std::size_t chars;
  };
  // Trace of {5, 4, 2}: 5 bytes is rounded down to 4, and 4 / 2 gives 2 characters. For 4097, the
  // cap of 4096 gives 2048 characters.
  const Case cases[] = {{-1, -1, 0}, {-7, -1, 0}, {0, -1, 0}, {1, -1, 0},
                        {2, 2, 1},   {5, 4, 2},   {6, 6, 3},  {4097, 4096, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    FakeProperties p{c.size};
    std::u16string text(u"old");
    const long blocks = htctl::LiveBlocks();
    ASSERT_TRUE(zv::ReadPropertyText(p, u"\\x", text));
    EXPECT_EQ(p.asked, c.asked);
    EXPECT_EQ(text, std::u16string(c.chars, static_cast<char16_t>(0x4141)));
    EXPECT_EQ(htctl::LiveBlocks(), blocks);
  }
  // With the first allocation made to fail, ReadPropertyText answers false; 0 turns the failure
  // off again.
  htctl::FailAllocation(1);
  FakeProperties p{8};
  std::u16string text;
  EXPECT_FALSE(zv::ReadPropertyText(p, u"\\x", text));
  htctl::FailAllocation(0);
}

// Row n is the error expected when the nth allocation of a construction fails, so the rows follow
// the order of construction. Row 1 fails the definition itself, which gives a null pointer, not a
// throw. Capability and configuration failures carry one context, their own origin, and their own
// revision. Three allocations share the item pmeta_pmodel_pfamily.
TEST_F(MetaCapsTest, EachFailedAllocationNamesItsObjectAndLeaksNothing) {
  Sandbox box("zv_meta_alloc");
  ASSERT_TRUE(box.ready());
  box.InstallDatabase();
  struct Step {
    int code;  // 0: the definition itself is not allocated
    std::u16string origin;
    std::u16string item;
    std::u16string context;  // empty: none
  };
  const std::u16string def = zvtest::kOriginDefinition;
  const std::u16string meta = zvtest::kOriginInitMetaCaps;
  const std::u16string caps = zvtest::kOriginCapabilities;
  const std::u16string cfg = zvtest::kOriginConfiguration;
  const std::vector<Step> steps = {
      {0, u"", u"", u""},
      {100, def, u"m_cf", u""},
      {100, meta, u"pmeta_pmodel_pfamily", u""},
      {100, meta, u"pmeta_pmodel_pfamily", u""},
      {100, meta, u"pmeta_pmodel_pfamily", u""},
      {100, def, u"buffer", u""},
      {103, meta, u"driverlocale", u""},
      {100, def, u"pIter", u""},
      {103, meta, u"descriptor", u""},
      {103, meta, u"descriptor", u""},
      {100, def, u"plotter_caps", u""},
      {100, caps, u"pCF", caps},
      {100, caps, u"pMediaCaps", caps},
      {100, caps, u"pIOCaps", caps},
      {100, caps, u"pPhysPenCaps", caps},
      {100, caps, u"pRasterCaps", caps},
      {100, caps, u"pLinetypeCaps", caps},
      {100, caps, u"pRCMCaps", caps},
      {100, caps, u"pInitTermCaps", caps},
      {100, caps, u"pCustomCaps", caps},
      {100, def, u"plotter_config", u""},
      {100, cfg, u"pCF", cfg},
      {100, cfg, u"pMediaCfg", cfg},
      {100, cfg, u"pIOCfg", cfg},
      {100, cfg, u"pPhysPenCfg", cfg},
      {100, cfg, u"pRCMCfg", cfg},
      {100, cfg, u"pInitTermCfg", cfg},
      {100, cfg, u"pCustomCfg", cfg},
      {100, def, u"pBooleanCustom", u""},
      {100, def, u"pCustomCfgItem", u""},
      {100, def, u"pCustomCfgItem", u""},  // the item's copy of its data
      {100, def, u"pLongCustom", u""},
      {100, def, u"pCustomCfgItem", u""},
      {100, def, u"pCustomCfgItem", u""},
      {100, def, u"pDoubleCustom", u""},
      {100, def, u"pCustomCfgItem", u""},
      {100, def, u"pCustomCfgItem", u""},
      {100, def, u"pDravikShoebox", u""},
      {100, def, u"pShoebox", u""},
  };
  const long objects = htctl::LiveObjects();
  const long blocks = htctl::LiveBlocks();
  // One pass past the table fails no allocation the construction makes, so it must complete.
  for (std::size_t n = 1; n <= steps.size() + 1; ++n) {
    SCOPED_TRACE(n);
    htctl::FailAllocation(static_cast<long>(n));
    try {
      HT_Smart_Pointer<HT_Plotter_Definition> d(
          new HT_HPGL2_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
      // Reaching here inside the table is only right for a code-0 row, where the pointer is null.
      if (n <= steps.size()) {
        EXPECT_EQ(steps[n - 1].code, 0) << "no failure";
        EXPECT_FALSE(d);
      } else {
        // Every allocation of a complete definition is in the table.
        ASSERT_TRUE(d);
        EXPECT_NE(d->get_shoebox(), nullptr);
      }
    } catch (const HT_Error& e) {
      ASSERT_LE(n, steps.size());
      const Step& s = steps[n - 1];
      EXPECT_EQ(e.code(), s.code);
      EXPECT_EQ(std::u16string(e.origin()), s.origin);
      EXPECT_EQ(std::u16string(e.item()), s.item);
      if (s.context.empty()) {
        EXPECT_EQ(e.context_count(), 0);
      } else {
        ASSERT_EQ(e.context_count(), 1);
        EXPECT_EQ(std::u16string(e.context(0)), s.context);
      }
      // Every error names the resource library, so the host can load its text.
      EXPECT_EQ(e.module(), GetResourceModule());
      const char16_t* revision = s.origin == caps  ? zvtest::kRevisionCapabilities
                                 : s.origin == cfg ? zvtest::kRevisionConfiguration
                                                   : zvtest::kRevisionDefinition;
      EXPECT_EQ(std::u16string(e.revision()), revision);
    }
    // Failure injection is turned off before counting, so the checks themselves do not trip it.
    htctl::FailAllocation(0);
    EXPECT_EQ(htctl::LiveObjects(), objects);
    EXPECT_EQ(htctl::LiveBlocks(), blocks);
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  }
}

}  // namespace
