// Encoded-polyline numbers and pen moves: the bytes, and what a reader of
// HP-GL/2 makes of them.
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "jobcheck.h"
#include "writer_fixture.h"
#include "zv/pe_number.h"

namespace writers_test {
namespace {

// Returns a view of the string's bytes as unsigned, without copying them, so the view is only
// valid while `s` lives and stays unchanged.
std::span<const std::uint8_t> BytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Encodes into a buffer of `kPeNumberBytes` and keeps only the `n` bytes the encoder reports, so
// unused zero bytes of the array never reach the compared string.
std::string Pe7(int v) {
  std::array<char, zv::hpgl2::kPeNumberBytes> out{};
  const int n = zv::hpgl2::encodePe7(v, out);
  return std::string(out.data(), static_cast<std::size_t>(n));
}
std::string Pe8(int v) {
  std::array<char, zv::hpgl2::kPeNumberBytes> out{};
  const int n = zv::hpgl2::encodePe8(v, out);
  return std::string(out.data(), static_cast<std::size_t>(n));
}

TEST(PeNumber, BytesOfTheWorkedExamples) {
  struct Case {
    int value;
    std::string pe7, pe8;
  };
  const Case cases[] = {
      {0, "\x5f", "\xbf"},       // 95; 191
      {1, "\x61", "\xc1"},       // 97; 193
      {-1, "\x62", "\xc2"},      // 98 ("b"); 194
      {16, "\x3f\x60", "\xdf"},  // 63, 96; 223
      {100, "\x47\x65", "\x47\xc2"},  // 71, 101; 71, 194
  };
  for (const Case& c : cases) {
    // One loop covers every case, so the trace names the value whose bytes differ.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Pe7(c.value), c.pe7);
    EXPECT_EQ(Pe8(c.value), c.pe8);
  }
}

// Values whose sign fold lies on each side of a group boundary, and the ends
// of the int range, come back from a reader unchanged and with as many
// bytes as their fold needs.
TEST(PeNumber, EveryIntRoundTripsInBothForms) {
  struct Case {
    int value;
    int pe7Bytes, pe8Bytes;
  };
  // Each row gives the byte count expected first in the 7-bit form and then in the 8-bit form;
  // they differ where the 8-bit form fits more in one byte, as 16 takes two PE7 bytes but one PE8
  // byte.
  const Case cases[] = {
      {0, 1, 1},          {1, 1, 1},         {-1, 1, 1},        {16, 2, 1},
      {100, 2, 2},        {-15, 1, 1},       {16, 2, 1},        // folds 31, 32
      {-31, 2, 1},        {32, 2, 2},        // folds 63, 64
      {-511, 2, 2},       {512, 3, 2},       // folds 1023, 1024
      {INT_MAX, 7, 6},    {INT_MIN, 7, 6},   {INT_MIN + 1, 7, 6},
  };
  for (const Case& c : cases) {
    for (bool seven : {true, false}) {
      SCOPED_TRACE(std::to_string(c.value) + (seven ? " PE7" : " PE8"));
      const std::string bytes = seven ? Pe7(c.value) : Pe8(c.value);
      ASSERT_EQ(static_cast<int>(bytes.size()), seven ? c.pe7Bytes : c.pe8Bytes);
      // Every byte but the last must lie in the continuation range and the last in the terminating
      // range (63..94 then 95..126 for PE7, 63..126 then 191..254 for PE8), which is how a reader
      // finds where a number ends.
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int b = static_cast<unsigned char>(bytes[i]);
        const bool last = i + 1 == bytes.size();
        if (seven)
          EXPECT_TRUE(last ? (b >= 95 && b <= 126) : (b >= 63 && b <= 94)) << b;
        else
          EXPECT_TRUE(last ? (b >= 191 && b <= 254) : (b >= 63 && b <= 126)) << b;
      }
      // The decoder advances `pos` over what it consumed, so `pos` equal to the size shows it read
      // exactly the encoded bytes, no fewer and no more.
      std::size_t pos = 0;
      const auto decoded = jobcheck::decodePeNumber(BytesOf(bytes), pos, seven);
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(*decoded, c.value);
      EXPECT_EQ(pos, bytes.size());
    }
  }
}

TEST_F(WriterTest, DeviceEncodersFitTheCallersBuffer) {
  std::array<char, 8> room{};
  EXPECT_EQ(device->encode_pe8_number(100, room), 2);
  EXPECT_EQ(std::string(room.data()), "\x47\xc2");
  // The text is NUL-terminated in the caller's span: 100 takes two PE7 bytes plus the terminator,
  // so three chars are enough and the third 'x' becomes NUL.
  std::array<char, 3> small{'x', 'x', 'x'};
  EXPECT_EQ(device->encode_pe7_number(100, small), 2);
  EXPECT_EQ(std::string(small.data()), "\x47\x65");
  // A number that does not fit leaves an empty text.
  EXPECT_EQ(device->encode_pe7_number(INT_MIN, small), 0);
  EXPECT_EQ(small[0], '\0');
  // An empty span has no room even for the terminator, so it also returns 0.
  EXPECT_EQ(device->encode_pe7_number(1, std::span<char>()), 0);
}

// The points a reader of the spooled HP-GL/2 finds.
struct Point {
  double x, y;
  bool up;
  friend bool operator==(const Point&, const Point&) = default;
};
// Reads the text in HP-GL mode and keeps only the encoded-polyline points, each required to be
// absolute; a failed read is reported with the rendered tokens, but whatever points were found are
// still returned.
std::vector<Point> PointsOf(const std::string& hpgl) {
  std::vector<Point> points;
  const jobcheck::Result read = jobcheck::check(BytesOf(hpgl), jobcheck::StartMode::Hpgl);
  EXPECT_TRUE(read.ok) << jobcheck::render(read.tokens);
  for (const jobcheck::Token& t : read.tokens) {
    if (t.kind != jobcheck::TokenKind::PePoint) continue;
    EXPECT_TRUE(t.absolute);
    points.push_back({t.x, t.y, t.penUp});
  }
  return points;
}

class PenMoveTest : public WriterTest {
 protected:
  // Selects encoded polylines in the 7-bit or 8-bit form and turns emulation on, without which
  // move_pen spools nothing.
  void encoded(bool seven) {
    device->m_hpgl2_cmds = zv::kHpglEncodedPolylines;
    device->m_pe7 = seven ? 1 : 0;
    device->m_emulation = 1;
  }
};

TEST_F(PenMoveTest, APolylineOpensOnceAndEveryPointIsAbsolute) {
  encoded(false);
  device->move_pen(100, 0, 1);
  device->move_pen(100, 100, 0);
  device->move_pen(0, 100, 0);
  // The first move opens the polyline; each point is preceded by "=", and only the pen-up move
  // gets "<" before it.
  EXPECT_EQ(spool.take(), "PE<=\x47\xc2\xbf=\x47\xc2\x47\xc2=\xbf\x47\xc2");
  device->end_encoded_polyline();
  EXPECT_EQ(spool.take(), ";");
  // Closing writes ";" and clears `m_pe_open`, which is why the next move starts with "PE<" again.
  EXPECT_EQ(device->m_pe_open, 0);
  device->move_pen(5, 5, 1);
  EXPECT_EQ(spool.take(), "PE<=\xc9\xc9");  // a new polyline opens again
}

TEST_F(PenMoveTest, PenUpFlagOnEveryPenUpMoveAndNoneOnADraw) {
  for (bool seven : {false, true}) {
    SCOPED_TRACE(seven ? "PE7" : "PE");
    encoded(seven);
    // Reset so each pass begins a new polyline and its bytes start with that form's header.
    device->m_pe_open = 0;
    device->move_pen(10, 20, 1);
    device->move_pen(30, 40, 1);  // already up: "<" again
    device->move_pen(50, 60, 0);
    device->move_pen(70, 80, 0);
    device->move_pen(-90, 100, 1);
    device->end_encoded_polyline();
    const std::string bytes = spool.take();
    EXPECT_EQ(bytes.substr(0, seven ? 5 : 4), seven ? "PE7<=" : "PE<=");
    const std::vector<Point> expected = {
        {10, 20, true}, {30, 40, true}, {50, 60, false}, {70, 80, false}, {-90, 100, true}};
    EXPECT_EQ(PointsOf(bytes), expected);
  }
}

TEST_F(PenMoveTest, ARepeatIsSkippedUnlessForced) {
  for (int cmds : {zv::kHpglEncodedPolylines, 0}) {
    SCOPED_TRACE(cmds ? "encoded" : "plain");
    device->m_hpgl2_cmds = cmds;
    device->move_pen(5, 5, 0);
    (void)spool.take();
    // Same point and same pen state as the last move: nothing is written in either form.
    device->move_pen(5, 5, 0);
    EXPECT_EQ(spool.take(), "");
    // Forcing makes the repeat count; in the encoded form the point is written again.
    device->m_force_move = 1;
    device->move_pen(5, 5, 0);
    // The plain form has no point to add: the pen is down there already.
    EXPECT_EQ(spool.take(), cmds ? std::string("=\xc9\xc9") : std::string());
    device->m_force_move = 0;
    device->move_pen(5, 5, 1);  // a different pen state is no repeat
    EXPECT_EQ(spool.take(), cmds ? std::string("<=\xc9\xc9") : std::string("PU"));
    // Closes the polyline left open so the plain pass does not start inside it.
    device->end_encoded_polyline();
    (void)spool.take();
  }
}

TEST_F(PenMoveTest, PlainMovesWritePenChangesAndAbsolutePoints) {
  device->m_hpgl2_cmds = 0;
  device->m_pen_up = 0;  // after a draw
  device->move_pen(100, 200, 1);
  // Plain moves write PU or PD only when the pen state changes, then PA with decimal coordinates.
  EXPECT_EQ(spool.take(), "PUPA100,200");
  device->move_pen(300, 400, 0);
  EXPECT_EQ(spool.take(), "PDPA300,400");
  device->move_pen(INT_MIN, INT_MAX, 0);
  // The pen is already down, so only PA is written, with the int ends in full.
  EXPECT_EQ(spool.take(), "PA-2147483648,2147483647");
  device->m_force_move = 1;
  // Forced at the same point with the pen going up: only the PU change appears, and no polyline is
  // opened.
  device->move_pen(INT_MIN, INT_MAX, 1);
  EXPECT_EQ(spool.take(), "PU");
  EXPECT_EQ(device->m_pe_open, 0);
}

TEST_F(PenMoveTest, TheIntRangeComesBackFromAReader) {
  for (bool seven : {false, true}) {
    SCOPED_TRACE(seven ? "PE7" : "PE");
    encoded(seven);
    device->m_pe_open = 0;
    // Opposite int extremes on each axis check that absolute points survive the encoder and the
    // reader across the whole range.
    device->move_pen(INT_MIN, INT_MAX, 1);
    device->move_pen(INT_MAX, INT_MIN, 0);
    device->move_pen(0, -1, 0);
    device->end_encoded_polyline();
    const std::vector<Point> expected = {{INT_MIN, INT_MAX, true},
                                         {INT_MAX, INT_MIN, false},
                                         {0, -1, false}};
    EXPECT_EQ(PointsOf(spool.take()), expected);
  }
}

TEST_F(PenMoveTest, WithHpgl2OffTheStateStillChanges) {
  // With emulation off nothing reaches the spool, yet the position, the pen state and `m_pe_open`
  // are still tracked.
  device->m_emulation = 0;
  device->m_hpgl2_cmds = zv::kHpglEncodedPolylines;
  device->move_pen(7, 8, 1);
  device->move_pen(9, 10, 0);
  EXPECT_EQ(device->m_pe_open, 1);
  EXPECT_EQ(device->m_pen_up, 0);
  EXPECT_EQ(device->m_last_x, 9);
  EXPECT_EQ(device->m_last_y, 10);
  device->end_encoded_polyline();
  EXPECT_EQ(device->m_pe_open, 1);  // nothing closed it

  device->m_hpgl2_cmds = 0;
  // Switching to plain moves clears `m_pe_open` although no ";" was written.
  device->move_pen(11, 12, 1);
  EXPECT_EQ(device->m_pe_open, 0);
  EXPECT_EQ(device->m_pen_up, 1);
  EXPECT_EQ(device->m_last_x, 11);

  device->m_force_move = 1;
  // Even with emulation off, the polygon move uses up `m_force_move` without moving the pen or
  // changing its state.
  device->polygon_move(13, 14, 0);
  EXPECT_EQ(device->m_force_move, 0);
  EXPECT_EQ(device->m_last_x, 11);  // the pen did not move
  EXPECT_EQ(device->m_pen_up, 1);
  EXPECT_EQ(spool.all(), "");
}

TEST_F(PenMoveTest, PolygonMovesAreForcedUntilTheFirstOne) {
  device->m_hpgl2_cmds = 0;
  device->m_pen_up = 1;
  // Polygon mode forces the next move; the first `polygon_move` is at the last point with the pen
  // already up, so it writes nothing between PM0 and PD.
  device->begin_polygon_mode();
  device->polygon_move(0, 0, 1);  // at the last point already: only forced
  device->polygon_move(10, 0, 0);
  device->close_polygon_and_fill();
  EXPECT_EQ(spool.take(), "PM0PDPA10,0PM2FP");
  // The force lasts only until the first polygon move, so it is clear after the fill.
  EXPECT_EQ(device->m_force_move, 0);
}

}  // namespace
}  // namespace writers_test
