// Property files: the format, addressing, the two-call property read,
// compound texts and the capabilities loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "htctl.h"
#include "pm.h"
#include "zvwin/control.h"

namespace {

// Builds a sample file with the writer's chained calls. DPIA_directory holds a node with a
// compound and a text property, plus an empty node of type 3. Capabilities holds the plain values,
// media, sources, colour entries and custom items that the loader tests read back.
std::string Sample() {
  PM_Drc_Writer w;
  // The info text mixes a backslash, a newline and non-ASCII characters, all of which must pass
  // through the writer's quoting and the reader unchanged.
  w.begin_node("DPIA_directory")
      .begin_node("qRT480")
      .compound_property("descriptor", u"linoSCRIBE", u"qRT480 \"44\"")
      .text_property("info", u"Zeile\\1\n\u00e9\u4e2d")
      .end_node()
      .begin_node("none", 3)
      .end_node()
      .end_node();
  // In Capabilities, source P2 and colour entry m leave settings out, so the loader's defaults can
  // be checked. Custom holds one int, one bool and one real property.
  w.begin_node("Capabilities")
      .int_property("Pens", 0)
      .bool_property("Raster", true)
      .begin_node("Media")
      .begin_node("A4")
      .text_property("name", u"ISO A4")
      .real_property("width", 210)
      .real_property("height", 297.5)
      .end_node()
      .end_node()
      .begin_node("Sources")
      .begin_node("roll")
      .text_property("name", u"P1")
      .text_property("second_name", u"Roll_Standard1")
      .bool_property("feeds_across", false)
      .int_property("option", 0)
      .end_node()
      .begin_node("P2")
      .end_node()
      .end_node()
      .begin_node("ResColorMem")
      .begin_node("c")
      .int_property("kind", 1)
      .int_property("colors", 256)
      .bool_property("kind_fixed", true)
      .end_node()
      .begin_node("m")
      .int_property("kind", 3)
      .end_node()
      .end_node()
      .begin_node("Custom")
      .int_property("Optional_HPGL2_Cmds_Supported", 129)
      .bool_property("Old_HPGL2_Printer", true)
      .real_property("Gamma", 1.25)
      .end_node()
      .end_node();
  return w.text();
}

// Allocates the tree on the heap so a test can hold it by pointer. load_text throws a PM_Error
// pointer on bad text, and the unique_ptr then frees the tree as the exception leaves.
std::unique_ptr<PM_Object> Loaded(const std::string& text) {
  auto pm = std::make_unique<PM_Object>(HT_Smart_Pointer<HT_Error_Handler>());
  pm->load_text(text, u"sample.DRC", u"\\");
  return pm;
}

TEST(PmObject, ReadsNodesAndPropertiesByPath) {
  PM_Object pm{HT_Smart_Pointer<HT_Error_Handler>()};
  pm.load_text(Sample(), u"sample.DRC", u"\\");
  // newIterator(path, 1) walks the children of a node in file order, giving each child's name and
  // node type. nextNode answers false once they are used up.
  std::unique_ptr<PM_Iterator> it(pm.newIterator(u"\\DPIA_directory", 1));
  ASSERT_TRUE(it);
  HT_String name;
  int type = 0;
  ASSERT_TRUE(it->nextNode(name, type));
  EXPECT_EQ(name.str(), u"qRT480");
  EXPECT_EQ(type, 1);
  ASSERT_TRUE(it->nextNode(name, type));
  EXPECT_EQ(name.str(), u"none");
  EXPECT_EQ(type, 3);
  EXPECT_FALSE(it->nextNode(name, type));

  std::u16string info;
  ASSERT_TRUE(pm.get_text(u"\\DPIA_directory\\qRT480\\info", info));
  EXPECT_EQ(info, u"Zeile\\1\n\u00e9\u4e2d");
  long pens = -1;
  EXPECT_TRUE(pm.get_int(u"\\Capabilities\\Pens", pens));
  EXPECT_EQ(pens, 0);
  EXPECT_EQ(pm.newIterator(u"\\Nothing", 1), nullptr);
  EXPECT_EQ(pm.newIterator(u"DPIA_directory", 1), nullptr);  // paths start with the separator
  // getPropertySize answers -1 for a path with an empty step between separators, and also for a
  // path ending in a separator.
  EXPECT_EQ(pm.getPropertySize(u"\\DPIA_directory\\\\qRT480\\info", -1), -1);
  EXPECT_EQ(pm.getPropertySize(u"\\DPIA_directory\\qRT480\\info\\", -1), -1);
}

// The read takes two calls: getPropertySize gives the value's size in bytes, and GetProperty then
// fills a buffer of that many bytes.
TEST(PmObject, PropertyReadTakesTheSizeThenTheText) {
  std::unique_ptr<PM_Object> loaded = Loaded(Sample());
  PM_Object& pm = *loaded;
  const char16_t* path = u"\\DPIA_directory\\qRT480\\descriptor";
  const int size = pm.getPropertySize(path, -1);
  ASSERT_GT(size, 0);
  // The size is in bytes, so masking off the low bit and halving gives whole UTF-16 units; for
  // example, 7 bytes give 3 units. One more slot holds a terminator, and the '#' fill shows any
  // unit left unwritten.
  const int rounded = size & ~1;
  std::u16string buffer(static_cast<std::size_t>(rounded / 2 + 1), u'#');
  buffer[static_cast<std::size_t>(rounded / 2)] = u'\0';
  ASSERT_TRUE(pm.GetProperty(path, buffer.data(), size, -1));
  HT_String first, second;
  // The stored value is a compound text, so extract_compound_str_ex splits it back into its two
  // parts, with the quotes and escapes of the second part undone.
  ASSERT_TRUE(extract_compound_str_ex(buffer.c_str(), first, second));
  EXPECT_EQ(first.str(), u"linoSCRIBE");
  EXPECT_EQ(second.str(), u"qRT480 \"44\"");

  // A short buffer gets whole characters and a terminator when there is room.
  char16_t small[4] = {u'x', u'x', u'x', u'x'};
  // 6 bytes hold 3 units, all taken by text, so the value is cut after "li". No terminator fits,
  // so small[3] keeps its 'x'.
  ASSERT_TRUE(pm.GetProperty(path, small, 6, -1));
  EXPECT_EQ(std::u16string(small, 3), std::u16string(u"\"li"));
  EXPECT_EQ(small[3], u'x');
  // A missing property answers false.
  EXPECT_FALSE(pm.GetProperty(u"\\no", small, 8, -1));
}

// extract_compound_str_ex accepts only two quoted parts joined by a bare comma, with an escaped
// backslash allowed inside a part. It rejects a third part, a missing part, a space after the
// comma, an unknown escape, an unclosed quote and empty text.
TEST(PmCompound, OnlyTwoQuotedPartsSplit) {
  struct Case {
    const char16_t* text;
    bool ok;
  };
  const Case cases[] = {
      {u"\"a\",\"b\"", true},         {u"\"a\\\\\",\"\"", true}, {u"plain text", false},
      {u"\"a\",\"b\",\"c\"", false},  {u"\"a\"", false},         {u"\"a\", \"b\"", false},
      {u"\"a\\x\",\"b\"", false},     {u"\"a\",\"b", false},     {u"", false},
  };
  for (const Case& c : cases) {
    HT_String a(u"keep"), b(u"keep");
    EXPECT_EQ(extract_compound_str_ex(c.text, a, b), c.ok) << zvwin::ToUtf8(c.text);
    // On failure the first output keeps its old text, here "keep".
    if (!c.ok) {
      EXPECT_EQ(a.str(), u"keep");
    }
  }
  HT_String a, b;
  // make_compound_str quotes and escapes its parts, so a part made of a quote and backslashes, and
  // an empty part, both split back unchanged. A null text answers false.
  EXPECT_TRUE(extract_compound_str_ex(make_compound_str(u"x\"\\", u"").c_str(), a, b));
  EXPECT_EQ(a.str(), u"x\"\\");
  EXPECT_FALSE(extract_compound_str_ex(nullptr, a, b));
}

TEST(PmObject, BadFilesNameTheLine) {
  struct Case {
    std::string text;
    int line;
  };
  const std::string h = "ZVDRC 1\n";
  const Case cases[] = {
      {"", 0},
      {"ZVDRC 2\n", 1},
      {h + "node A {\n", 2},                       // not closed
      {h + "}\n", 2},                              // nothing open
      {h + "int a = 2147483648\n", 2},             // beyond 32 bits
      {h + "int a = 1x\n", 2},
      {h + "real r = nan\n", 2},
      {h + "real r = 1e999\n", 2},
      {h + "bool b = yes\n", 2},
      {h + "text t = \"open\n", 2},
      {h + "text t = \"a\\q\"\n", 2},
      {h + "text t = \"\\u00\"\n", 2},
      {h + "text t = \"\\u0000\"\n", 2},
      {h + "compound c = \"a\" \"b\"\n", 2},
      {h + "float f = 1\n", 2},
      {h + "int a = 1\nint a = 2\n", 3},           // duplicate
      {h + "node a {\n}\nint a = 1\n", 4},
      {h + "node a\\b {\n}\n", 2},
      {h + "int " + std::string(65, 'n') + " = 1\n", 2},
      {h + "text t = \"" + std::string(5000, 'x') + "\"\n", 2},
      {h + std::string("int a = 1\0", 10) + "\n", 2},
  };
  for (const Case& c : cases) {
    PM_Object pm{HT_Smart_Pointer<HT_Error_Handler>()};
    try {
      pm.load_text(c.text, u"bad.DRC", u"\\");
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 60);
    } catch (PM_Error* e) {
      EXPECT_EQ(e->line(), c.line) << c.text.substr(0, 60) << ": " << e->what();
      EXPECT_EQ(e->code(), 201);
      delete e;
    }
    EXPECT_FALSE(pm.has_node(u"\\"));  // nothing kept from a bad file
  }
}

// Each value, from the smallest subnormal to the most negative finite double, must come back
// exactly after the writer's text and the reader's parse, since EXPECT_EQ allows no tolerance.
TEST(PmWriter, RealsOfEveryMagnitudeReadBackExactly) {
  for (const double v : {0.0, -2.5, 0.1, 1e300, -1.7976931348623157e308, 5e-324}) {
    PM_Drc_Writer w;
    w.real_property("r", v);
    std::unique_ptr<PM_Object> pm = Loaded(w.text());
    // back starts at 1, so a read that leaves it untouched cannot pass for 0.0.
    double back = 1;
    ASSERT_TRUE(pm->get_real(u"\\r", back)) << v;
    EXPECT_EQ(back, v);
  }
}

TEST(PmObject, DeepNestingIsRefused) {
  std::string text = "ZVDRC 1\n";
  for (int i = 0; i < 40; ++i) text += "node n {\n";
  for (int i = 0; i < 40; ++i) text += "}\n";
  PM_Object pm{HT_Smart_Pointer<HT_Error_Handler>()};
  try {
    pm.load_text(text, u"deep.DRC", u"\\");
    ADD_FAILURE() << "accepted";
  } catch (PM_Error* e) {
    EXPECT_EQ(e->line(), 34);
    delete e;
  }
}

// load reports a missing file by throwing an HT_Exception pointer whose item is the file name
// without its folder. The same path with 4 in place of 5 as the second argument gives code 201
// instead of 200.
TEST(PmObject, MissingFileAndWrongTypeThrowPointers) {
  PM_Object pm{HT_Smart_Pointer<HT_Error_Handler>()};
  try {
    pm.load(u"/nonexistent/zv.DRC", 5, u"\\");
    ADD_FAILURE();
  } catch (HT_Exception* e) {
    EXPECT_EQ(e->code(), 200);
    EXPECT_EQ(std::u16string(e->item()), u"zv.DRC");
    delete e;
  }
  try {
    pm.load(u"/nonexistent/zv.DRC", 4, u"\\");
    ADD_FAILURE();
  } catch (HT_Exception* e) {
    EXPECT_EQ(e->code(), 201);
    delete e;
  }
}

// Writes the sample to a temporary file and loads it into capabilities holding media, colour,
// custom and pen parts. The loader fills each part from its branch under Capabilities.
TEST(PmCapsLoader, FillsThePartsTheCapabilitiesHold) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_zvhost_caps.DRC";
  {
    std::ofstream out(path, std::ios::binary);
    out << Sample();
    ASSERT_TRUE(out.flush());
  }
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Plotter_Capabilities> caps(cf.HD_Create_Plotter_Capabilities(u"", u"", u""));
  caps->set_media_capabilities(cf.HD_Create_Media_Capabilities());
  caps->set_res_color_mem_capabilities(cf.HD_Create_ResColorMem_Capabilities());
  caps->set_custom_capabilities(cf.HD_Create_Custom_Capabilities());
  caps->set_phys_pen_capabilities(cf.HD_Create_Pen_Capabilities());
  HT_Smart_Pointer<HT_Caps_Loader> loader(cf.HD_Create_Caps_Loader(HT_Smart_Pointer<HT_Error_Handler>()));
  ASSERT_TRUE(loader->load_capabilities(zvwin::FromUtf8(path).c_str(), caps.get()));

  ASSERT_EQ(caps->get_media_capabilities()->media_count(), 1);
  const HT_Media_Size* a4 = caps->get_media_capabilities()->media(0);
  EXPECT_EQ(a4->name.str(), u"ISO A4");
  EXPECT_FLOAT_EQ(a4->height_mm, 297.5f);
  EXPECT_FLOAT_EQ(a4->printable[3], 297.5f);  // whole sheet when not given
  EXPECT_EQ(caps->get_media_capabilities()->find_media(u"ISO A4"), a4);
  EXPECT_EQ(caps->get_media_capabilities()->find_media(u"ISO A3"), nullptr);
  const std::vector<HT_Media_Source>& sources = caps->get_media_capabilities()->sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].name.str(), u"P1");
  EXPECT_EQ(sources[0].second_name.str(), u"Roll_Standard1");
  EXPECT_FALSE(sources[0].settings.feeds_across);
  EXPECT_EQ(sources[0].settings.option, 0);
  // A source without settings: named after its node, the defaults.
  EXPECT_EQ(caps->get_media_capabilities()->find_source(u"P2"), &sources[1]);
  EXPECT_TRUE(sources[1].settings.feeds_across);
  EXPECT_EQ(sources[1].settings.option, 1);
  const HT_ResColorMem_Capabilities* rcm = caps->get_res_color_mem_capabilities();
  // Entries keep file order: the first, c, holds the 256 colours. kind_fixed is read where the
  // file gives it and is false where the file leaves it out.
  EXPECT_EQ(rcm->entries().at(0).color_count, 256);
  EXPECT_TRUE(rcm->find(u"c")->kind_fixed);
  EXPECT_FALSE(rcm->find(u"m")->kind_fixed);
  EXPECT_EQ(rcm->find(u"x"), nullptr);
  EXPECT_EQ(rcm->find(nullptr), nullptr);
  // Pens is 0 in the file, so count(16) finds no pens.
  EXPECT_EQ(caps->get_phys_pen_capabilities()->count(16), 0);
  const auto& items = caps->get_custom_capabilities()->get_item_list();
  // Each Custom property becomes an item whose data kind follows the property's type in the file:
  // int gives Long, bool gives Boolean and real gives Double.
  ASSERT_EQ(items.count(), 3);
  EXPECT_EQ(items.find(u"Optional_HPGL2_Cmds_Supported")->get_data()->kind(), HT_Custom_Kind::Long);
  EXPECT_EQ(items.find(u"Old_HPGL2_Printer")->get_data()->kind(), HT_Custom_Kind::Boolean);
  EXPECT_EQ(items.find(u"Gamma")->get_data()->kind(), HT_Custom_Kind::Double);
  // A null capabilities object is refused with false rather than a throw.
  EXPECT_FALSE(loader->load_capabilities(zvwin::FromUtf8(path).c_str(), nullptr));
  std::remove(path.c_str());
}

TEST(PmCapsLoader, AValueOfTheWrongTypeNamesItsLine) {
  const PM_Drc_Writer cases[] = {
      PM_Drc_Writer().begin_node("Capabilities").text_property("Pens", u"four").end_node(),
      PM_Drc_Writer().begin_node("Capabilities").int_property("Raster", 1).end_node(),
      PM_Drc_Writer().begin_node("Capabilities").bool_property("Linetypes", true).end_node(),
  };
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_zvhost_badcaps.DRC";
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Plotter_Capabilities> caps(cf.HD_Create_Plotter_Capabilities(u"", u"", u""));
  caps->set_phys_pen_capabilities(cf.HD_Create_Pen_Capabilities());
  caps->set_raster_capabilities(cf.HD_Create_Raster_Capabilities());
  caps->set_linetype_capabilities(cf.HD_Create_Linetype_Capabilities());
  PM_DRC_Caps_Loader loader{HT_Smart_Pointer<HT_Error_Handler>()};
  // One loader and one capabilities object serve all three files, and each file replaces the last
  // at the same path.
  for (const PM_Drc_Writer& w : cases) {
    SCOPED_TRACE(w.text());
    ASSERT_TRUE(w.save(path));
    try {
      loader.load_capabilities(zvwin::FromUtf8(path).c_str(), caps.get());
      ADD_FAILURE();
    } catch (PM_Error* e) {
      EXPECT_EQ(e->code(), 202);
      EXPECT_EQ(e->line(), 3);
      delete e;
    }
  }
  std::remove(path.c_str());
}

}  // namespace
