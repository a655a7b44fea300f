// Line and fill attributes: widths, ends and joins, line types, fills,
// the line defaults and the merge and transparency modes.
#include <cmath>
#include <limits>
#include <string>

#include "pens_fixture.h"

namespace pens_test {
namespace {

class AttrTest : public PenTest {
 protected:
  void SetUp() override {
    PenTest::SetUp();
    use(Mode(1, true));
    device->m_x_res = 600;
    device->set_default_line_attributes();
    (void)spool.take();
  }
};

HT_Rendition Width(int w, int startCap = 0, int endCap = 0, int join = 0) {
  HT_Rendition r;
  HT_Rendition_Values& v = r.modify();
  v.line_width = w;
  v.start_cap = startCap;
  v.end_cap = endCap;
  v.join = join;
  return r;
}

TEST_F(AttrTest, TheLineDefaults) {
  device->m_cmd_state.reset();
  device->set_default_line_attributes();
  EXPECT_EQ(spool.take(), "LA1,4,2,4UL6,40,12,12,12,12,12");
  EXPECT_EQ(device->m_cmd_state.cap, 2);
  EXPECT_EQ(device->m_cmd_state.join, 2);
  EXPECT_EQ(device->m_cmd_state.line_type, 0);
  device->m_virtual_pens = 1;
  device->set_default_line_attributes();
  EXPECT_EQ(spool.take(), "");
}

TEST_F(AttrTest, WidthsEndsAndJoins) {
  struct Case {
    const char* name;
    HT_Rendition rendition;
    const char* sent;
  };
  const Case cases[] = {
      // 4 units at 600 dpi: 0.169 mm, PW only.
      {"thin", Width(4, 0, 0, 0), "PW0.169333"},
      {"thin again", Width(4, 1, 1, 1), ""},
      // 9 units: 0.381 mm, LA for what differs from the defaults' 2, 2.
      {"wide", Width(9, 0, 0, 1), "PW0.381000LA1,1,2,5"},
      {"same ends", Width(9, 0, 0, 1), ""},
      {"join only", Width(9, 0, 0, 3), "LA,2,3"},
      {"different caps are round", Width(9, 0, 3, 3), "LA1,4"},
      {"triangular", Width(9, 3, 3, 3), "LA1,3"},
      {"square", Width(9, 1, 1, 0), "LA1,2,2,1"},
      {"negative width is none", Width(-5), "PW0.000000"},
  };
  for (const Case& c : cases) {
    device->apply_line_width(c.rendition);
    EXPECT_EQ(spool.take(), c.sent) << c.name;
  }
  // After the defaults a host cap and join of 2 write nothing on a wide line.
  device->m_cmd_state.reset();
  device->set_default_line_attributes();
  (void)spool.take();
  device->apply_line_width(Width(9, 2, 2, 2));
  EXPECT_EQ(spool.take(), "PW0.381000");
}

TEST_F(AttrTest, AWidthChangeLiftsAPenThatIsDown) {
  device->m_pen_up = 0;
  device->apply_line_width(Width(4));
  EXPECT_EQ(spool.take(), "PUPW0.169333");
  EXPECT_EQ(device->m_pen_up, 1);
}

HT_Rendition Pattern(int kind, std::uint8_t adaptive, float scale = 1.0f) {
  HT_Rendition r;
  r.modify().line_pattern = kind;
  r.modify().adaptive = adaptive;
  r.modify().pattern_scale = scale;
  return r;
}

TEST_F(AttrTest, LinePatternKindsWithAndWithoutTheAdaptiveFlag) {
  // Kind -> what is written (empty for a refusal), with the host's own
  // patterns, whose lengths are 1/100 inch.
  struct Expect {
    int kind;
    const char* plain;
    const char* adaptive;
  };
  const Expect table[] = {
      {-1, nullptr, nullptr},
      {0, "LT", "LT"},
      {1, "UL3,30,20LT3,12.700000,1", "UL3,30,20LT-3,12.700000,1"},
      {2, "UL3,0,20LT3,12.700000,1", "UL3,0,20LT-3,12.700000,1"},
      {3, "UL3,26,12,0,12LT3,12.700000,1", "UL3,26,12,0,12LT-3,12.700000,1"},
      {4, "UL3,25,75LT3,12.700000,1", "UL3,25,75LT-3,12.700000,1"},
      {5, "LT2,25.400000,1", "LT-2,25.400000,1"},
      {6, "UL3,75,25LT3,12.700000,1", "UL3,75,25LT-3,12.700000,1"},
      {7, "UL3,25,75LT3,25.400000,1", "UL3,25,75LT-3,25.400000,1"},
      {8, "LT2,25.400000,1", "LT-2,25.400000,1"},
      {9, "UL3,75,25LT3,25.400000,1", "UL3,75,25LT-3,25.400000,1"},
      {10, "UL3,60,40LT3,25.400000,1", "UL3,60,40LT-3,25.400000,1"},
      {11, "LT6,25.400000,1", "LT-6,25.400000,1"},
      {12, "LT5,25.400000,1", "LT-5,25.400000,1"},
      {13, "LT7,25.400000,1", "LT-7,25.400000,1"},
      {14, "LT4,25.400000,1", "LT-4,25.400000,1"},
      {15, "LT8,38.100000,1", "LT-8,38.100000,1"},
      {16, "LT1,6.350000,1", "LT-1,6.350000,1"},
      {17, nullptr, nullptr},
  };
  for (const Expect& e : table) {
    for (const std::uint8_t a : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "kind " << e.kind << " adaptive " << int(a));
      device->m_cmd_state.line_type = 99;
      const char* want = a ? e.adaptive : e.plain;
      EXPECT_EQ(device->apply_line_pattern(Pattern(e.kind, a)), want != nullptr);
      EXPECT_EQ(spool.take(), want ? want : "");
    }
  }
}

TEST_F(AttrTest, LinePatternCacheScaleAndBadLengths) {
  ASSERT_TRUE(device->apply_line_pattern(Pattern(3, 0, 2.0f)));
  // 50 / 100 inch, twice: 25.4 mm.
  EXPECT_EQ(spool.take(), "UL3,26,12,0,12LT3,25.400000,1");
  EXPECT_TRUE(device->apply_line_pattern(Pattern(3, 0, 2.0f)));
  EXPECT_EQ(spool.take(), "");
  EXPECT_TRUE(device->apply_line_pattern(Pattern(3, 1, 2.0f)));  // the flag changed
  EXPECT_EQ(spool.take(), "UL3,26,12,0,12LT-3,25.400000,1");
  // Kind 0 after kind 0 writes nothing, whatever the flag.
  EXPECT_TRUE(device->apply_line_pattern(Pattern(0, 0)));
  EXPECT_EQ(spool.take(), "LT");
  EXPECT_TRUE(device->apply_line_pattern(Pattern(0, 1)));
  EXPECT_EQ(spool.take(), "");
  // A scale that is no positive number is not applied.
  for (const float scale : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    device->m_cmd_state.line_type = -1;
    EXPECT_TRUE(device->apply_line_pattern(Pattern(4, 0, scale)));
    EXPECT_EQ(spool.take(), "UL3,25,75LT3,12.700000,1") << scale;
  }
  // A pattern whose length is not above 0 (or scales past any float) is
  // refused, and nothing of it is cached.
  struct Bad {
    std::vector<std::int16_t> values;
    float scale;
  };
  const Bad bad[] = {{{0, 10, 10}, 1.0f}, {{-50, 10}, 1.0f}, {{}, 1.0f},
                     {{100}, std::numeric_limits<float>::infinity()}};
  for (const Bad& b : bad) {
    ZENFA.set_line_pattern(12, b.values);
    device->m_cmd_state.line_type = -1;
    EXPECT_FALSE(device->apply_line_pattern(Pattern(12, 0, b.scale)));
    EXPECT_EQ(spool.take(), "");
    EXPECT_EQ(device->m_cmd_state.line_type, -1);
  }
  // Kind 17 is refused after the open polyline ends.
  device->m_pe_open = 1;
  EXPECT_FALSE(device->apply_line_pattern(Pattern(17, 0)));
  EXPECT_EQ(device->m_pe_open, 0);
  (void)spool.take();
  // Virtual pens take every pattern as it is.
  device->m_virtual_pens = 1;
  EXPECT_TRUE(device->apply_line_pattern(Pattern(99, 0)));
  EXPECT_EQ(spool.take(), "");
}

HT_Rendition Fill(int kind, int flags = 0) {
  HT_Rendition r;
  r.modify().fill_kind = kind;
  r.modify().fill_flags = flags;
  return r;
}

TEST_F(AttrTest, FillKindsOnRasterAndVectorDevices) {
  struct Case {
    int kind;
    const char* vector;  // null: refused
    bool raster;         // accepted on a raster device
  };
  const Case cases[] = {
      {64, "FT", true},        {66, "FT4,15", false},   {68, "FT3,15,0", false},
      {69, "FT3,15,45", false}, {70, "FT3,15,135", false}, {72, "FT3,15,90", false},
      {65, nullptr, false},    {0, nullptr, false},     {-1, nullptr, false},
  };
  for (const Case& c : cases) {
    for (const bool raster : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.kind << (raster ? " raster" : " vector"));
      device->m_raster_device = raster ? 1 : 0;
      device->m_cmd_state.fill_type = 99;
      const bool ok = raster ? c.raster : c.vector != nullptr;
      EXPECT_EQ(device->apply_fill_pattern(Fill(c.kind), {10, 20}), ok);
      // The anchor goes first, also before a refusal.
      EXPECT_EQ(spool.take(), std::string("AC10,20") + (ok ? c.vector : ""));
      EXPECT_EQ(device->m_cmd_state.fill_type, ok ? c.kind : 99);
    }
  }
  // The same fill again writes only the anchor; other flags write it anew.
  device->m_raster_device = 0;
  ASSERT_TRUE(device->apply_fill_pattern(Fill(66, 1), {1, 2}));
  (void)spool.take();
  EXPECT_TRUE(device->apply_fill_pattern(Fill(66, 1), {3, 4}));
  EXPECT_EQ(spool.take(), "AC3,4");
  EXPECT_TRUE(device->apply_fill_pattern(Fill(66, 2), {3, 4}));
  EXPECT_EQ(spool.take(), "AC3,4FT4,15");
  // FreezeAnchor set: no anchor ever.
  device->m_freeze_anchor_option->set_value(true);
  EXPECT_TRUE(device->apply_fill_pattern(Fill(68, 2), {3, 4}));
  EXPECT_EQ(spool.take(), "FT3,15,0");
  // Without the option the anchor is written.
  device->m_freeze_anchor_option = nullptr;
  EXPECT_TRUE(device->apply_fill_pattern(Fill(68, 2), {5, 6}));
  EXPECT_EQ(spool.take(), "AC5,6");
}

TEST_F(AttrTest, MergeAndTransparencyFollowTheCommandBitAndTheAnswer) {
  struct Case {
    int cmds;
    bool merge;
    int emulation;
    const char* sent;
  };
  const int both = zv::kHpglEncodedPolylines | zv::kHpglMergeControl;
  const Case cases[] = {{both, false, 1, "MC1TR1"},
                        {both, true, 1, "MC0TR0"},
                        {zv::kHpglEncodedPolylines, false, 1, ""},
                        {zv::kHpglMergeControl, true, 0, "MC0TR0"},
                        {zv::kHpglMergeControl, false, 0, "MC1TR1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    device.reset(new TestDevice);
    use(Mode(1, true, {}, c.merge));
    device->m_hpgl2_cmds = c.cmds;
    device->m_emulation = c.emulation;
    (void)spool.take();
    device->emit_merge_control();
    EXPECT_EQ(spool.take(), c.sent);
    if (*c.sent) {
      EXPECT_EQ(device->m_cmd_state.merge_control, c.merge ? 0 : 1);
      EXPECT_EQ(device->m_cmd_state.transparency, c.merge ? 0 : 1);
    }
  }
}

TEST_F(AttrTest, RasterFillPensFollowTheFillFlags) {
  device->m_palette.reset();  // pens 1 and 2 are the fixed line and fill pens
  struct Case {
    int flags;
    const char* pens;  // the two pens of every pattern cell
  };
  const Case cases[] = {{3, "2,1"}, {1, "1,2"}, {2, "0,1"}, {0, "1,0"}};
  for (const Case& c : cases) {
    (void)spool.take();
    EXPECT_TRUE(device->apply_raster_fill(Fill(69, c.flags)));
    const std::string sent = spool.take();
    const std::size_t rf = sent.find("RF1,8,8,");
    ASSERT_NE(rf, std::string::npos) << sent;
    // The 45-degree bitmap's first row has only its last pixel set.
    const std::string on = std::string(c.pens).substr(0, std::string(c.pens).find(','));
    const std::string off = std::string(c.pens).substr(std::string(c.pens).find(',') + 1);
    std::string firstRow;
    for (int i = 0; i < 7; ++i) firstRow += off + ",";
    firstRow += on;
    EXPECT_EQ(sent.substr(rf + 8, firstRow.size()), firstRow) << c.flags;
  }
}

TEST_F(AttrTest, CacheResetAndPhysicalPenWidths) {
  device->m_cmd_state.pen = 5;
  device->m_cmd_state.line_color = 7;
  device->m_cmd_state.fill_color = 9;
  device->m_cmd_state.line_width = 3;
  device->reset_attribute_cache();
  EXPECT_EQ(device->m_cmd_state.pen, 0);
  EXPECT_EQ(device->m_cmd_state.line_color, 0);
  EXPECT_EQ(device->m_cmd_state.fill_color, 0);
  EXPECT_EQ(device->m_cmd_state.line_width, 3);

  device.reset(new TestDevice);
  use(Mode(0, false, {{u"1", Rgb(0, 0, 0), 3}, {u"x", Rgb(0, 0, 0), 5}, {u"4", Rgb(0, 0, 0), 7}}));
  (void)spool.take();
  device->apply_physical_pen_widths();
  EXPECT_EQ(spool.take(), "WU1PW0.300000,1PW0.700000,4");
  device.reset(new TestDevice);
  use(Mode(0, false));
  device->apply_physical_pen_widths();
  EXPECT_EQ(spool.take(), "");
}

}  // namespace
}  // namespace pens_test
