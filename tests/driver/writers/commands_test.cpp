// The HP-GL/2 command writers: exact bytes with HP-GL/2 on and off, and the
// pen state each leaves.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "jobcheck.h"
#include "writer_fixture.h"

namespace writers_test {
namespace {

// The device state the writers change.
struct PenState {
  // -1 for the pens and 0 for the two flags make up kStart, the state most cases begin and end in.
  int current_pen = -1;
  int previous_pen = -1;
  int black_pen = -1;
  int force_move = 0;
  int pe_open = 0;
  // The defaulted equality compares all five fields, so a writer that changes any field it should
  // not fails the state check.
  friend bool operator==(const PenState&, const PenState&) = default;
};

PenState StateOf(const HPGL2_Driver& d) {
  return {d.m_current_pen, d.m_previous_pen, d.m_black_pen, d.m_force_move, d.m_pe_open};
}

void Apply(HPGL2_Driver& d, const PenState& s) {
  d.m_current_pen = s.current_pen;
  d.m_previous_pen = s.previous_pen;
  d.m_black_pen = s.black_pen;
  d.m_force_move = s.force_move;
  // m_pe_open holds a uint8_t, so the int case value is narrowed here.
  d.m_pe_open = static_cast<std::uint8_t>(s.pe_open);
}

struct WriterCase {
  const char* name;
  PenState before;
  // The cases' generic lambdas convert to this std::function with HPGL2_Driver as their parameter
  // type.
  std::function<void(HPGL2_Driver&)> write;
  // The expected bytes are compared whole, with no terminator.
  std::string bytes;  // with HP-GL/2 on; off it is always empty
  PenState after;     // with HP-GL/2 on
  // Only "end of an open polyline" has an afterOff that differs from after: with emulation off,
  // the polyline stays marked open.
  PenState afterOff;  // with HP-GL/2 off
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr PenState kStart{};
// Pen 3 is current and no earlier pen is recorded.
constexpr PenState kPen3{3, -1, -1, 0, 0};

// Each call builds a fresh list, so both tests run the same cases from their own copies.
std::vector<WriterCase> Cases() {
  return {
      {"select pen", kStart, [](auto& d) { d.emit_select_pen(3); }, "SP3", kPen3, kPen3},
      {"select the current pen again", {3, 2, -1, 0, 0}, [](auto& d) { d.emit_select_pen(3); },
       "", {3, 2, -1, 0, 0}, {3, 2, -1, 0, 0}},
      {"select another pen", kPen3, [](auto& d) { d.emit_select_pen(0); }, "SP0",
       {0, 3, -1, 0, 0}, {0, 3, -1, 0, 0}},
      {"pen colour", kStart, [](auto& d) { d.emit_pen_color(5, 255, 0, 0); }, "PC5,255,0,0",
       kStart, kStart},
      {"black pen colour", kStart, [](auto& d) { d.emit_pen_color(4, 0, 0, 0); }, "PC4,0,0,0",
       {-1, -1, 4, 0, 0}, {-1, -1, 4, 0, 0}},
      {"pen count", kStart, [](auto& d) { d.emit_pen_count_and_range(256); },
       "NP256CR0,255,0,255,0,255", kStart, kStart},
      {"width of all pens", kStart, [](auto& d) { d.emit_pen_width(-1, 0.35); }, "PW0.350000",
       kStart, kStart},
      {"width of pen 3", kStart, [](auto& d) { d.emit_pen_width(3, 0.35); }, "PW0.350000,3",
       kStart, kStart},
      {"width of pen 0", kStart, [](auto& d) { d.emit_pen_width(0, 0.35); }, "PW0.350000,0",
       kStart, kStart},
      {"width that is no number", kStart, [](auto& d) { d.emit_pen_width(1, kNaN); }, "", kStart,
       kStart},
      {"infinite width", kStart, [](auto& d) { d.emit_pen_width(-1, kInf); }, "", kStart, kStart},
      {"metric width units", kStart, [](auto& d) { d.emit_width_units(-1); }, "WU0", kStart,
       kStart},
      {"relative width units", kStart, [](auto& d) { d.emit_width_units(0); }, "WU1", kStart,
       kStart},
      {"cap and join", kStart, [](auto& d) { d.emit_line_attributes(4, 4); }, "LA1,4,2,4", kStart,
       kStart},
      {"join alone", kStart, [](auto& d) { d.emit_line_attributes(0, 4); }, "LA,2,4", kStart,
       kStart},
      {"cap alone", kStart, [](auto& d) { d.emit_line_attributes(1, 0); }, "LA1,1", kStart,
       kStart},
      {"neither cap nor join", kStart, [](auto& d) { d.emit_line_attributes(0, 0); }, "", kStart,
       kStart},
      {"solid line", kStart, [](auto& d) { d.emit_line_type(-100, kNaN); }, "LT", kStart, kStart},
      {"line type", kStart, [](auto& d) { d.emit_line_type(2, 3.175); }, "LT2,3.175000,1", kStart,
       kStart},
      {"negative line type", kStart, [](auto& d) { d.emit_line_type(-3, 1.0); },
       "LT-3,1.000000,1", kStart, kStart},
      {"line type of no length", kStart, [](auto& d) { d.emit_line_type(2, kNaN); }, "", kStart,
       kStart},
      {"user line type 1", kStart, [](auto& d) { d.emit_user_line_type(1); }, "UL3,30,20", kStart,
       kStart},
      {"user line type 2", kStart, [](auto& d) { d.emit_user_line_type(2); }, "UL3,0,20", kStart,
       kStart},
      {"user line type 3", kStart, [](auto& d) { d.emit_user_line_type(3); }, "UL3,26,12,0,12",
       kStart, kStart},
      {"user line type 4", kStart, [](auto& d) { d.emit_user_line_type(4); }, "UL3,25,75", kStart,
       kStart},
      {"user line type 6", kStart, [](auto& d) { d.emit_user_line_type(6); }, "UL3,75,25", kStart,
       kStart},
      {"user line type 7", kStart, [](auto& d) { d.emit_user_line_type(7); }, "UL3,60,40", kStart,
       kStart},
      {"user line type 8", kStart, [](auto& d) { d.emit_user_line_type(8); },
       "UL6,40,12,12,12,12,12", kStart, kStart},
      {"user line types without a pattern", kStart,
       [](auto& d) {
         // Indices 1 to 4 and 6 to 8 have patterns in the cases above. These five, including both
         // negative and INT_MAX, must write nothing.
         for (int index : {0, 5, 9, -1, std::numeric_limits<int>::max()})
           d.emit_user_line_type(index);
       },
       "", kStart, kStart},
      {"solid fill", kStart, [](auto& d) { d.emit_fill_solid(); }, "FT", kStart, kStart},
      {"cross hatch", kStart, [](auto& d) { d.emit_fill_cross_hatch(); }, "FT4,15", kStart,
       kStart},
      {"hatches", kStart,
       [](auto& d) {
         // Each hatch writer gives FT3,15 and its own angle, in the order called.
         d.emit_fill_hatch_0();
         d.emit_fill_hatch_45();
         d.emit_fill_hatch_135();
         d.emit_fill_hatch_90();
       },
       "FT3,15,0FT3,15,45FT3,15,135FT3,15,90", kStart, kStart},
      {"anchor corner", kStart, [](auto& d) { d.emit_anchor_corner(100, 200); }, "AC100,200",
       kStart, kStart},
      {"circle", kStart, [](auto& d) { d.emit_circle(7, 8, 50); }, "CI50", kStart, kStart},
      {"arc", kStart, [](auto& d) { d.emit_arc_absolute(100, 200, 90.0); }, "PDAA100,200,90.0",
       kStart, kStart},
      {"arc of no sweep", kStart, [](auto& d) { d.emit_arc_absolute(100, 200, -kInf); }, "",
       kStart, kStart},
      {"edge rectangle", kStart, [](auto& d) { d.emit_edge_rectangle(1, 2, 300, 400); },
       "EA300,400", kStart, kStart},
      {"relative rectangle", kStart, [](auto& d) { d.emit_relative_rectangle(10, 10); },
       "RR10,10", kStart, kStart},
      {"raster fill", kStart,
       [](auto& d) {
         // Pixels are read from the highest bit of the width down: a set bit gives 5 and a clear
         // bit 0. Row 0b10 gives "5,0" and row 0b01 gives "0,5".
         const std::uint8_t rows[] = {0b10, 0b01};
         // The arguments are pen 1, width 2, height 3, the rows, then 5 and 0.
         d.emit_raster_fill(1, 2, 3, rows, 5, 0);
       },
       // The third row lies past the pattern and reads as clear.
       "RF1,2,3,5,0,0,5,0,0", kStart, kStart},
      {"raster fill wider than a byte", kStart,
       [](auto& d) {
         // With width 9, pixel 0 maps to bit 8, beyond the byte, and reads as clear. Bits 7 to 0
         // of 0xFF then give eight 1s.
         const std::uint8_t rows[] = {0xFF};
         d.emit_raster_fill(2, 9, 1, rows, 1, 0);
       },
       "RF2,9,1,0,1,1,1,1,1,1,1,1", kStart, kStart},
      {"raster fill without a pattern", kStart,
       [](auto& d) { d.emit_raster_fill(3, 1, 2, {}, 1, 0); }, "RF3,1,2,0,0", kStart, kStart},
      {"pen down", kStart, [](auto& d) { d.emit_pen_down(); }, "PD", kStart, kStart},
      {"pen up", kStart, [](auto& d) { d.emit_pen_up(); }, "PU", kStart, kStart},
      {"polygon mode", kStart, [](auto& d) { d.begin_polygon_mode(); }, "PM0",
       {-1, -1, -1, 1, 0}, {-1, -1, -1, 1, 0}},
      {"close and fill", {-1, -1, -1, 1, 0}, [](auto& d) { d.close_polygon_and_fill(); },
       "PM2FP", kStart, kStart},
      {"end of an open polyline", {-1, -1, -1, 0, 1}, [](auto& d) { d.end_encoded_polyline(); },
       ";", kStart, {-1, -1, -1, 0, 1}},
      {"end without an open polyline", kStart, [](auto& d) { d.end_encoded_polyline(); }, "",
       kStart, kStart},
      {"end of page", kStart, [](auto& d) { d.emit_end_of_page(); }, ";PUSP0;PG;", kStart, kStart},
      {"replot", kStart, [](auto& d) { d.emit_replot(3); }, "RP2;", kStart, kStart},
      {"replot of one copy", kStart,
       [](auto& d) {
         // A count of 3 gives RP2, and these counts of 1, 0 and INT_MIN all must write nothing.
         d.emit_replot(1);
         d.emit_replot(0);
         d.emit_replot(std::numeric_limits<int>::min());
       },
       "", kStart, kStart},
  };
}

// Apply restores each case's starting state before the write, and take() empties the spool after
// it, so cases do not affect one another.
TEST_F(WriterTest, EachWriterWritesItsCommandOnlyWithHpgl2On) {
  for (int emulation : {1, 0}) {
    for (const WriterCase& c : Cases()) {
      SCOPED_TRACE(std::string(c.name) + (emulation ? ", HP-GL/2 on" : ", HP-GL/2 off"));
      device->m_emulation = emulation;
      Apply(*device, c.before);
      c.write(*device);
      // With emulation off, no writer may put out any bytes.
      EXPECT_EQ(spool.take(), emulation ? c.bytes : "");
      // The state check uses afterOff when emulation is off, so changes that do not depend on
      // output are checked too.
      EXPECT_EQ(StateOf(*device), emulation ? c.after : c.afterOff);
    }
  }
}

// Each writer's bytes read back as the commands they should be.
TEST_F(WriterTest, CommandsReadBackAsHpgl2) {
  // Every case is written into one continuous stream without taking bytes in between.
  device->m_emulation = 1;
  for (const WriterCase& c : Cases()) {
    Apply(*device, c.before);
    c.write(*device);
  }
  const std::string hpgl = spool.all();
  // The whole stream must parse as plot-language commands from its first byte, since no job header
  // precedes it.
  const jobcheck::Result read =
      jobcheck::check({reinterpret_cast<const std::uint8_t*>(hpgl.data()), hpgl.size()},
                      jobcheck::StartMode::Hpgl);
  // On failure the parsed tokens are printed to show where reading stopped.
  EXPECT_TRUE(read.ok) << jobcheck::render(read.tokens);
}

}  // namespace
}  // namespace writers_test
