// The pen moves and short commands written as ASCII without the formatter:
// the same bytes as the formatter and the narrow copy give them, with the
// device writing and with it silent.
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "writer_fixture.h"
#include "zv/pe_number.h"
#include "zvwin/format.h"

namespace writers_test {
namespace {

// INT_MIN, INT_MAX, 0, ±1, every power of ten and the number below it with
// both signs, and a fixed run of random ints.
std::vector<int> Arguments() {
  // The extremes of int, their neighbours, zero and ±1.
  std::vector<int> values = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 0, 1, -1};
  // p is long long so that p + 1 and the step to 1e10 cannot overflow int. The loop stops after p
  // = 1e9, whose p + 1 = 1000000001 still fits in int. Each value is added with both signs.
  for (long long p = 10; p <= INT_MAX; p *= 10)
    for (long long v : {p, p - 1, p + 1})
      for (long long s : {1LL, -1LL}) values.push_back(static_cast<int>(s * v));
  // A xorshift32 generator (shifts 13, 17 and 5) from a fixed seed gives the same 400 values on
  // each run. Casting to int makes values with the top bit set negative.
  std::uint32_t seed = 2463534242u;
  for (int i = 0; i < 400; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    values.push_back(static_cast<int>(seed));
  }
  return values;
}

// Each UTF-16 unit of FormatW's output is narrowed to one char; this holds the formatted value
// only because digits and the minus sign are ASCII.
std::string Formatted(const char16_t* format, int value) {
  const std::u16string wide = zvwin::FormatW(format, value);
  return std::string(wide.begin(), wide.end());
}

TEST(formatDecimal, GivesWhatTheFormatterGives) {
  std::vector<int> values = Arguments();
  // Every int within ±70000 is added as well, on top of the edge and random values.
  for (int v = -70000; v <= 70000; ++v) values.push_back(v);
  for (int v : values) {
    std::array<char, zv::kDecimalIntChars> out{};
    // formatDecimal returns the count of characters it wrote and adds no terminator, so only n
    // characters of the buffer are compared.
    const int n = zv::formatDecimal(v, out);
    // ASSERT stops at the first mismatch instead of printing one failure per remaining value.
    ASSERT_EQ(std::string(out.data(), static_cast<std::size_t>(n)), Formatted(u"%d", v)) << v;
  }
}

// The command built on the stack keeps what fits and drops the rest.
TEST(AsciiCommand, DropsTextPastItsRoom) {
  zv::AsciiCommand command;
  // This text leaves exactly three characters of room. appendInt(INT_MIN) would add "-2147483648",
  // and only "-21" fits before the limit.
  const std::string long_text(zv::AsciiCommand::kRoom - 3, 'A');
  command.append(long_text);
  command.appendInt(INT_MIN);
  EXPECT_EQ(command.view(), long_text + "-21");
}

class AsciiCommandTest : public WriterTest {
 protected:
  // What the formatter writes through the device for the same command.
  std::string reference(const char16_t* format, auto... args) {
    (void)spool.take();
    // The spool was emptied just before, so the returned bytes are this command alone.
    zv::spoolCommandF(*device, format, args...);
    return spool.take();
  }
};

struct PlainCase {
  std::uint8_t lastUp;    // the pen before
  std::uint8_t penUp;     // the move asked
  bool samePoint;         // to the point already reached (forced)
  const char16_t* pen;    // the pen change the move writes
};
// A pen command is written only when the asked state differs from the pen before. The samePoint
// cases move to the point already reached with the move forced.
constexpr PlainCase kPlainCases[] = {
    {0, 1, false, u"PU"}, {1, 0, false, u"PD"}, {1, 1, false, u""}, {0, 0, false, u""},
    {0, 1, true, u"PU"},  {1, 0, true, u"PD"},  {1, 1, true, u""},
};

TEST_F(AsciiCommandTest, PlainMovesGiveTheFormattedBytesAndTheSameState) {
  // With no encoded-polyline bit set, moves go out as pen commands and absolute positions.
  device->m_hpgl2_cmds = 0;
  for (int emulation : {1, 0}) {
    for (const PlainCase& c : kPlainCases) {
      for (int v : Arguments()) {
        // ~v is -v - 1, so v = INT_MIN gives y = INT_MAX and the two coordinates always differ.
        const int x = v, y = ~v;  // two different ints, both ends of the range
        device->m_emulation = emulation;
        device->m_pen_up = c.lastUp;
        device->m_pe_open = 1;
        device->m_force_move = 1;
        // x ^ 1 differs from x only in its lowest bit, so the last point differs from the target
        // unless samePoint.
        device->m_last_x = c.samePoint ? x : x ^ 1;
        device->m_last_y = y;
        (void)spool.take();
        device->move_pen(x, y, c.penUp);
        const std::string written = spool.take();
        // The state expectations hold for both emulation values: the pen state is kept even when
        // nothing is written.
        EXPECT_EQ(device->m_pen_up, c.penUp == 1 ? 1 : 0);
        EXPECT_EQ(device->m_last_x, x);
        EXPECT_EQ(device->m_last_y, y);
        // A plain move must leave m_pe_open at 0 although it was 1 before.
        EXPECT_EQ(device->m_pe_open, 0);
        // With emulation off nothing is written. A move to the same point writes only the pen
        // change; any other move writes the pen change, then PA and the coordinates.
        const std::string expected =
            emulation == 0 ? std::string()
            : c.samePoint  ? reference(u"%s", c.pen)
                           : reference(u"%s%s%d,%d", c.pen, u"PA", x, y);
        ASSERT_EQ(written, expected) << "emulation " << emulation << " x " << x << " pen "
                                     << int(c.lastUp) << "->" << int(c.penUp);
      }
    }
  }
}

TEST_F(AsciiCommandTest, EncodedMovesGiveTheFormattedPrefixAndTheNumbers) {
  // The encoded-polyline bit sends every move through the encoded form checked below.
  device->m_hpgl2_cmds = zv::kHpglEncodedPolylines;
  for (int emulation : {1, 0}) {
    for (std::uint8_t seven : {0, 1}) {
      for (std::uint8_t open : {0, 1}) {
        for (std::uint8_t up : {0, 1}) {
          for (int v : Arguments()) {
            device->m_emulation = emulation;
            device->m_pe7 = seven;
            device->m_pe_open = open;
            // The pen starts down for every case, so only the asked state up varies.
            device->m_pen_up = 0;
            device->m_force_move = 1;
            (void)spool.take();
            device->move_pen(v, ~v, up);
            const std::string written = spool.take();
            // After an encoded move the polyline counts as open, whatever the emulation and
            // whatever m_pe_open was before.
            EXPECT_EQ(device->m_pe_open, 1);
            std::string expected;
            if (emulation == 1) {
              // An open polyline gets no opener; otherwise PE7 or PE is chosen by m_pe7. A pen-up
              // move adds "<", then comes "=".
              expected = reference(u"%s%s%s", open ? u"" : seven ? u"PE7" : u"PE",
                                   up ? u"<" : u"", u"=");
              std::array<char, zv::hpgl2::kPeNumberBytes> number{};
              // Both coordinates follow in order, x then y, each encoded by the encoder that m_pe7
              // selects.
              for (int n : {v, ~v}) {
                const int count = seven ? zv::hpgl2::encodePe7(n, number)
                                        : zv::hpgl2::encodePe8(n, number);
                expected.append(number.data(), static_cast<std::size_t>(count));
              }
            }
            ASSERT_EQ(written, expected) << "emulation " << emulation << " PE7 " << int(seven)
                                         << " open " << int(open) << " up " << int(up) << " v "
                                         << v;
          }
        }
      }
    }
  }
}

TEST_F(AsciiCommandTest, ShortCommandsGiveTheFormattedBytes) {
  struct Short {
    const char* name;
    void (*write)(TestDevice&);
    const char16_t* text;
  };
  // The end-polyline case opens the polyline first, since the writer then has one to close.
  const Short commands[] = {
      {"pen up", [](TestDevice& d) { d.emit_pen_up(); }, u"PU"},
      {"pen down", [](TestDevice& d) { d.emit_pen_down(); }, u"PD"},
      {"end polyline", [](TestDevice& d) { d.m_pe_open = 1; d.end_encoded_polyline(); }, u";"},
      {"polygon mode", [](TestDevice& d) { d.begin_polygon_mode(); }, u"PM0"},
      {"close and fill", [](TestDevice& d) { d.close_polygon_and_fill(); }, u"PM2FP"},
  };
  for (int emulation : {1, 0}) {
    for (const Short& c : commands) {
      device->m_emulation = emulation;
      (void)spool.take();
      c.write(*device);
      const std::string written = spool.take();
      // Each short command must match the formatter with emulation on and write nothing with it
      // off.
      EXPECT_EQ(written, emulation == 1 ? reference(u"%s", c.text) : std::string())
          << c.name << " emulation " << emulation;
    }
  }
}

}  // namespace
}  // namespace writers_test
