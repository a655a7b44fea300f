// A device whose spool is a string and whose attribute answers, cancel
// answer and abort the test sets; the host routines record their calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htctl.h"
#include "htctl_draw.h"
#include "zenfa.h"
#include "zv/hpgl2.h"

namespace vectest {

class TestDevice : public HPGL2_Driver {
 public:
  TestDevice() {
    m_hpgl2_cmds = 0;  // the plain form reads as text
    // Mirrored about x = 2000, the last pixel of a window 2001 wide.
    current_options().set_window_size({2001, 1000});
  }
  int write_spool(const void* bytes, int length) override {
    if (length > 0) out.append(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return 0;
  }
  void apply_line_width(const HT_Rendition& r) override {
    out += "<W" + std::to_string(r.line_width()) + ">";
  }
  bool apply_line_pattern(const HT_Rendition& r) override {
    out += "<L" + std::to_string(r.line_pattern()) + ">";
    return pattern_ok || r.line_pattern() == 0;
  }
  bool apply_fill_pattern(const HT_Rendition&, HT_Int_XY anchor) override {
    out += "<F" + std::to_string(anchor.x) + "," + std::to_string(anchor.y) + ">";
    return fill_ok;
  }
  void select_pen_for_rendition(const HT_Rendition& r) override {
    out += "<P" + std::to_string(r.line_color().r) + ">";
  }
  bool is_job_cancelled() override {
    ++polls;
    return polls == cancel_at_poll;
  }
  void abort_job() override {
    out += "<ABORT>";
    m_output_suppressed = 1;
  }

  std::string out;
  bool pattern_ok = true;
  bool fill_ok = true;
  int polls = 0;
  int cancel_at_poll = -1;
};

class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override { htctl::ResetDrawing(); }
  void TearDown() override {
    htctl::ResetDrawing();
    htctl::ResetForTests();
  }
  // Points along x from (10, 20), 10 apart.
  static std::vector<HT_DCI_Point> Row(int n) {
    std::vector<HT_DCI_Point> p;
    for (int i = 0; i < n; ++i) p.push_back({10 + 10 * i, 20 + (i % 2), 0});
    return p;
  }
  static HT_Smart_Pointer<HT_Contour_Set_Data> Box(float x0, float y0, float x1, float y1) {
    HT_Smart_Pointer<HT_Contour_Set_Data> c(new HT_Contour_Set_Data);
    const HT_Point pts[] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    EXPECT_TRUE(c->add_contour(pts));
    return c;
  }

  TestDevice* d = new TestDevice;
  HT_Smart_Pointer<HPGL2_Driver> held{d};
  HT_Rendition rendition;
};

}  // namespace vectest
