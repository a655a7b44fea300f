// The exceptions the plug-in throws to the host and the table of throw sites.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "hterrors.h"
#include "mfcdll1.h"
#include "thrown_texts.h"
#include "zv/build.h"
#include "zvwin/control.h"

namespace {

// Pins down the exceptions the plug-in throws to the host and the helpers around them: what a copy
// keeps, severity by type, the limits on contexts and item length, and how the narrow origin
// follows the ANSI code page. It also checks that the throw-site table matches its enum and
// revisions, that Throw raises the right type, and how the resource library path is derived and a
// failed load is reported. The fixture puts code page 1252 back after each test because one test
// changes it, and later narrowing would otherwise use that page.
class ErrorsTest : public ::testing::Test {
 protected:
  void TearDown() override { zvwin::SetAnsiCodePage(1252); }
};

// The copy must own its narrow origin, which shows as a different pointer with equal text, so the
// copy stays valid after the source error is gone.
TEST_F(ErrorsTest, ACopyCarriesEverythingAndOwnsItsNarrowOrigin) {
  HT_Error e(reinterpret_cast<HMODULE>(0x1234), 103, zv::kOriginInitMetaCaps, u"DRC File",
             zv::kRevisionDefinition);
  e.add_context(u"First::first");
  e.add_context(u"Second::second");
  const HT_Error copy(e);
  EXPECT_EQ(copy.module(), e.module());
  EXPECT_EQ(copy.code(), 103);
  EXPECT_EQ(copy.origin(), e.origin());
  EXPECT_EQ(std::u16string(copy.item()), u"DRC File");
  EXPECT_EQ(std::u16string(copy.revision()), u"$Workfile: hpgl2pldef $ $Revision: 45 $");
  ASSERT_EQ(copy.context_count(), 2);
  EXPECT_EQ(std::u16string(copy.context(1)), u"Second::second");
  ASSERT_NE(copy.narrow_origin(), nullptr);
  EXPECT_NE(copy.narrow_origin(), e.narrow_origin());
  EXPECT_STREQ(copy.narrow_origin(), "HT_HPGL2_Plotter_Definition::initMetaCaps");
  EXPECT_EQ(copy.severity(), 2);
}

TEST_F(ErrorsTest, SeverityIsFourOnlyForSevereErrors) {
  EXPECT_EQ(HT_Exception(nullptr, 100, u"o", u"i", u"r").severity(), 2);
  EXPECT_EQ(HT_Error(nullptr, 100, u"o", u"i", u"r").severity(), 2);
  EXPECT_EQ(HT_Severe_Error(nullptr, 102, u"o", u"", u"r").severity(), 4);
}

// Thirty-one fillers plus one named origin reach the limit of 32, and the next append is dropped;
// the last kept entry is therefore the capabilities origin, and index 32 reads as null.
TEST_F(ErrorsTest, ContextsStopAtThirtyTwo) {
  HT_Error e(nullptr, 100, zv::kOriginDevice, u"pCF", zv::kRevisionDevice);
  for (int i = 0; i < 31; ++i) zv::AppendContext(e, u"X::x");
  zv::AppendContext(e, zv::kOriginCapabilities);
  ASSERT_EQ(e.context_count(), 32);
  zv::AppendContext(e, zv::kOriginConfiguration);
  EXPECT_EQ(e.context_count(), 32);
  EXPECT_EQ(std::u16string(e.context(31)), zvtest::kOriginCapabilities);
  EXPECT_EQ(e.context(32), nullptr);
}

// Four hundred characters are cut to the first 259, while exactly 259 pass unchanged. A null
// origin, item and revision give an empty item and a null narrow origin.
TEST_F(ErrorsTest, LongItemsAreCutAt259Characters) {
  const std::u16string item(400, u'i');
  HT_Error e(nullptr, 100, zv::kOriginDevice, item.c_str(), zv::kRevisionDevice);
  EXPECT_EQ(std::u16string(e.item()), item.substr(0, 259));
  const std::u16string exact(259, u'j');
  HT_Error f(nullptr, 100, zv::kOriginDevice, exact.c_str(), zv::kRevisionDevice);
  EXPECT_EQ(std::u16string(f.item()), exact);
  HT_Error none(nullptr, 100, nullptr, nullptr, nullptr);
  EXPECT_EQ(none.item()[0], u'\0');
  EXPECT_EQ(none.narrow_origin(), nullptr);
}

// Each expected byte string is the origin encoded in the code page in force at that moment, and
// set_error_info narrows again with whatever page is current then.
TEST_F(ErrorsTest, NarrowOriginUsesTheAnsiCodePage) {
  ASSERT_TRUE(zvwin::SetAnsiCodePage(932));
  HT_Error e(nullptr, 100, u"警告::x", u"", u"r");
  EXPECT_STREQ(e.narrow_origin(), "\x8c\x78\x8d\x90::x");
  ASSERT_TRUE(zvwin::SetAnsiCodePage(1251));
  e.set_error_info(nullptr, 100, u"Доп", u"", u"r");
  EXPECT_STREQ(e.narrow_origin(), "\xc4\xee\xef");
  EXPECT_EQ(e.context_count(), 0);
  // Three bytes for each character: more than twice the wide length.
  ASSERT_TRUE(zvwin::SetAnsiCodePage(65001));
  e.set_error_info(nullptr, 100, u"警告", u"", u"r");
  EXPECT_STREQ(e.narrow_origin(), "\xe8\xad\xa6\xe5\x91\x8a");
}

TEST_F(ErrorsTest, ThrowSitesCarryTheirSourcesRevision) {
  // Each origin text belongs to one source, whose revision line goes with it.
  const std::map<std::u16string, std::u16string> revisionOf = {
      {zvtest::kOriginDevice, zvtest::kRevisionDevice},
      {zvtest::kOriginBeginPicture, zvtest::kRevisionDevice},
      {zvtest::kOriginDefinition, zvtest::kRevisionDefinition},
      {zvtest::kOriginInitMetaCaps, zvtest::kRevisionDefinition},
      {zvtest::kOriginCapabilities, zvtest::kRevisionCapabilities},
      {zvtest::kOriginConfiguration, zvtest::kRevisionConfiguration},
  };
  // Collects origin and item pairs; every site's pair is distinct except one shared pair, so the
  // set ends one entry short of the table.
  std::set<std::pair<std::u16string, std::u16string>> seen;
  for (std::size_t i = 0; i < zv::kThrowSites.size(); ++i) {
    const zv::ThrowSite& s = zv::kThrowSites[i];
    // Each site's enum value doubles as its table index, so the table must list the sites in enum
    // order.
    EXPECT_EQ(static_cast<std::size_t>(s.site), i) << "table out of order at " << i;
    const std::u16string origin = s.origin;
    const auto expected = revisionOf.find(origin);
    ASSERT_NE(expected, revisionOf.end()) << "unknown origin at " << i;
    EXPECT_EQ(std::u16string(s.revision), expected->second) << i;
    // Only the failed job set-up (102) is severe.
    EXPECT_EQ(s.severe, s.code == 102) << i;
    seen.insert({origin, s.item});
  }
  // Only the two initialisers of the definition share a place ("pCF").
  EXPECT_EQ(seen.size(), zv::kThrowSites.size() - 1);
}

// Throw builds the exception registered for the site: a severe site yields HT_Severe_Error with
// code 102, and the exception's module is the handle from GetResourceModule.
TEST_F(ErrorsTest, ThrowBuildsTheSitesExceptionWithTheResourceHandle) {
  try {
    zv::Throw(zv::Site::MediaTablesNoDriverDirectory);
    // If Throw ever returns, FAIL marks the test as failed.
    FAIL();
  } catch (const HT_Severe_Error& e) {
    EXPECT_EQ(e.code(), 102);
    EXPECT_EQ(std::u16string(e.origin()), u"HPGL2_Driver::begin_picture");
    EXPECT_EQ(e.item()[0], u'\0');
    EXPECT_EQ(e.module(), GetResourceModule());
  }
  try {
    zv::Throw(zv::Site::MetaDrcFile);
    FAIL();
  } catch (const std::exception& e) {  // the standard base class catches it too
    // A reference dynamic_cast throws std::bad_cast if the object is not an HT_Error, which fails
    // the test.
    const auto& h = dynamic_cast<const HT_Error&>(e);
    EXPECT_EQ(h.code(), 103);
    EXPECT_EQ(std::u16string(h.item()), u"DRC File");
    EXPECT_EQ(std::u16string(h.revision()), u"$Workfile: hpgl2pldef $ $Revision: 45 $");
  }
}

// Only the file name's last dot counts: the extension is cut there and "Res.dll" is appended. A
// dot in a directory name such as zv.d or drv.x is ignored, and a name with no extension is
// dropped entirely.
TEST(ResourceLibrary, NameIsCutBeforeTheExtension) {
  struct Case {
    const char16_t* module;
    const char16_t* library;
  };
  const Case cases[] = {
      {u"/opt/zv/zvplot_ja10.zfp", u"/opt/zv/zvplot_ja10Res.dll"},
      {u"C:\\Zenfa\\drv\\zvplot_de10.zfp", u"C:\\Zenfa\\drv\\zvplot_de10Res.dll"},
      {u"/opt/zv/zvplot.v2.zfp", u"/opt/zv/zvplot.v2Res.dll"},
      // No extension: "Res.dll" beside the plug-in, never a bare name.
      {u"/opt/zv/zvplot", u"/opt/zv/Res.dll"},
      {u"/opt/zv.d/zvplot", u"/opt/zv.d/Res.dll"},
      {u"C:\\drv.x\\zvplot", u"C:\\drv.x\\Res.dll"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zv::ResourceLibraryPath(c.module), c.library) << zvwin::ToUtf8(c.module);
}

TEST(ResourceLibrary, NoModulePathFailsWithTheMessageInsteadOfABareName) {
  (void)zvwin::TakeMessageBoxes();
  // Old message boxes are drained first, so only the box from this call is counted: an empty
  // module path must fail, leave the resource handle null and name the library in exactly one
  // message.
  EXPECT_FALSE(zv::LoadResourceModule(u""));
  EXPECT_EQ(GetResourceModule(), nullptr);
  const auto boxes = zvwin::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"リソースＤＬＬが不明です: ZVHPGL9Res.dll");  // the Japanese build
}

}  // namespace
