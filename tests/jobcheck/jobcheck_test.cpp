/*
 * Tests of the job checker. Each row of the cases() table is read whole by check() and then
 * through checkStream() in 1- and 3-byte pieces, with PieceSource feeding bytes and Collector
 * gathering tokens. The piece reads must give the same token lines, HP-GL/2 part and ok flag as
 * the whole read. Further tests cover long runs, the fields a token carries, the HP-GL/2 part,
 * start modes, every size limit, random streams, the encoded-polyline number decoder against
 * peEncode and hand-written bytes, and the unwrapping of packet-wrapped jobs. Streams are built as
 * std::string and reinterpreted as byte spans.
 */
#include "jobcheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "packet_writer.h"
#include "pe_encode.h"

namespace jobcheck {
namespace {

using ::testing::ElementsAreArray;

using Lines = std::vector<std::string>;

// One table row: its name (also the test's name), the stream, the expected token lines, and
// whether the read reports ok; only rows that expect an ERROR token set ok to false.
struct Case {
  const char* name;
  std::string stream;
  Lines tokens;
  bool ok = true;
};

// Each int is cast to one char, so control bytes, NUL and bytes above 0x7F can go into a stream
// without string-literal escapes: bytes({0xC2}) is the single byte C2.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

const std::string kEsc = "\x1B";
// The universal exit sequence, which reads as the token line "UEL".
const std::string kUel = kEsc + "%-12345X";

// Encoded numbers below are written out by hand from the digit tables:
// 8-bit 100 -> 200 = 3*64 + 8 -> 'G' (63+8), 0xC2 (191+3);
// 8-bit 200 -> 400 = 6*64 + 16 -> 'O', 0xC5; 5 -> 10 -> 0xC9; -5 -> 11 -> 0xCA;
// 7-bit 100 -> 200 = 6*32 + 8 -> 'G', 'e' (95+6); 200 -> 400 = 12*32 + 16 -> 'O', 'k';
// 5 -> 'i' (95+10); -5 -> 'j' (95+11).
std::vector<Case> cases() {
  // Worked example, Pe8AbsoluteThenRelative: PA10,20 puts the pen at 10,20. "<" lifts the pen for
  // one point and "=" makes it absolute, so G C2, O C5 give 100,200. C9 CA then decode to 5,-5,
  // relative to that point: 105,195, pen down. In PeRelativeToThePenPosition the pen ends the
  // first PE at 12,20; PR5,5 moves it to 17,25, so the second PE's 1,1 gives 18,26. In
  // PePenAndFractionalBits one fractional bit halves =3,5 to 1.5,2.5.
  return {
      {"PjlFrameAndTableDownload",
       kUel + "@PJL JOB\r\n@PJL SET RESOLUTIONEX=600\r\n@PJL ENTER LANGUAGE=HPGL2\r\n" + kEsc +
           "%0A" + kEsc + "*v4W" + bytes({0, 0x1B, ';', 'A'}) + kEsc + "%0B;BP;IN;" + kUel +
           "@PJL EOJ\r\n",
       {"UEL", "PJL @PJL JOB", "PJL @PJL SET RESOLUTIONEX=600", "PJL @PJL ENTER LANGUAGE=HPGL2",
        "ESC %0A", "ESC *v4W 4 bytes: 00 1B 3B 41", "ESC %0B", "HPGL BP", "HPGL IN", "UEL",
        "PJL @PJL EOJ"}},
      {"PjlLineWithLfOnlyAndLowerCase",
       kUel + "@pjl enter language = hpgl2\nPA1,2;",
       {"UEL", "PJL @pjl enter language = hpgl2", "HPGL PA 1,2"}},
      {"PjlLineShowsItsControlBytes",
       kUel + "@PJL JOB NAME=\"a\tb\\\xE9\"\r\n",
       {"UEL", "PJL @PJL JOB NAME=\"a\\x09b\\x5C\\xE9\""}},
      {"PjlHandsOverToPclData",
       kUel + "@PJL JOB\r\n" + kEsc + "E" + "abc",
       {"UEL", "PJL @PJL JOB", "ESC E", "TEXT 3 bytes: \"abc\""}},
      {"RasterEscapesSingleAndCombined",
       kEsc + "%1A" + kEsc + "*t600R" + kEsc + "*r1A" + kEsc + "*b2m3W" + bytes({1, 2, 3}) +
           kEsc + "*b1v" + bytes({0xAA}) + "2W" + bytes({0xBB, 0xCC}) + kEsc + "*b0W" + kEsc +
           "*rC" + kEsc + "%0B",
       {"ESC %1A", "ESC *t600R", "ESC *r1A", "ESC *b2M", "ESC *b3W 3 bytes: 01 02 03",
        "ESC *b1V 1 bytes: AA", "ESC *b2W 2 bytes: BB CC", "ESC *b0W 0 bytes", "ESC *rC",
        "ESC %0B"}},
      {"LongPayloadShowsStartAndCrc",
       kEsc + "%0A" + kEsc + "*v40W" + std::string(40, 'a'),
       {"ESC %0A",
        "ESC *v40W 40 bytes: 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 ... crc32 "
        "C95B8A25"}},
      {"OtherParameterisedForms",
       kEsc + "%1A" + kEsc + "(8U" + kEsc + "&l1O" + kEsc + "&p3X" + "x;y" + kEsc + "*c2W" +
           "zz",
       {"ESC %1A", "ESC (8U", "ESC &l1O", "ESC &p3X 3 bytes: 78 3B 79", "ESC *c2W 2 bytes: 7A 7A"}},
      {"HpglParameters",
       "IN;SP1;PU100,200;PD300,400 500 -600;PA-1.5,+2;PA10-20;pu;PUPA0,0PR;PS11480,8000",
       {"HPGL IN", "HPGL SP 1", "HPGL PU 100,200", "HPGL PD 300,400,500,-600",
        "HPGL PA -1.5,+2", "HPGL PA 10,-20", "HPGL PU", "HPGL PU", "HPGL PA 0,0", "HPGL PR",
        "HPGL PS 11480,8000"}},
      {"LabelsAndTheirTerminator",
       "LBHello\x03" "DT*,1;LBab;c*DT;LBx\x03" "CO\"a note\";SM*;LA,2,4;",
       {"HPGL LB \"Hello\"", "HPGL DT \"*\",1", "HPGL LB \"ab;c\"", "HPGL DT", "HPGL LB \"x\"",
        "HPGL CO \"a note\"", "HPGL SM \"*\"", "HPGL LA 2,4"}},
      {"InitialisationResetsTheLabelTerminator",
       "DT*;IN;LBa*b\x03",
       {"HPGL DT \"*\"", "HPGL IN", "HPGL LB \"a*b\""}},
      {"Pe8AbsoluteThenRelative",
       "PA10,20;PE<=G" + bytes({0xC2}) + "O" + bytes({0xC5, 0xC9, 0xCA}) + ";",
       {"HPGL PA 10,20", "HPGL PE", "PE up =100,200", "PE down 105,195"}},
      {"Pe7SameFigure",
       "PA10,20;PE7<=GeOkij;",
       {"HPGL PA 10,20", "HPGL PE", "PE 7bit", "PE up =100,200", "PE down 105,195"}},
      {"PeRelativeToThePenPosition",
       // 1 -> 2 -> 0xC1, -1 -> 3 -> 0xC2; the pen-up flag holds for one point.
       "PA10,20;PE<" + bytes({0xC1, 0xC2, 0xC1, 0xC1}) + ";PR5,5;PE" + bytes({0xC1, 0xC1}) + ";",
       {"HPGL PA 10,20", "HPGL PE", "PE up 11,19", "PE down 12,20", "HPGL PR 5,5", "HPGL PE",
        "PE down 18,26"}},
      {"PeAfterArcsStartsAtTheirEnd",
       // From 200,100 a quarter turn about 100,100 ends at 100,200; a half
       // turn back about 0,-100 relative (100,100) ends at 100,0; the
       // circle leaves the pen where it was. Then 1,1 relative.
       "PA200,100;PDAA100,100,90.0;AR0,-100,-180;CI50;PE" + bytes({0xC1, 0xC1}) + ";",
       {"HPGL PA 200,100", "HPGL PD", "HPGL AA 100,100,90.0", "HPGL AR 0,-100,-180",
        "HPGL CI 50", "HPGL PE", "PE down 101,1"}},
      {"PePenAndFractionalBits",
       // pen 3 -> 6 -> 0xC5; one fractional bit -> 0xC1; =3,5 -> 0xC5, 0xC9.
       "PE:" + bytes({0xC5}) + ">" + bytes({0xC1}) + "=" + bytes({0xC5, 0xC9}) + ";",
       {"HPGL PE", "PE pen 3", "PE frac 1", "PE down =1.5,2.5"}},
      {"EmptyPeAndPeBeforeEscape",
       "PE;PE" + kEsc + "%0A",
       {"HPGL PE", "HPGL PE", "ERROR at 3: PE without its \";\" before ESC", "ESC %0A"},
       false},
      {"PayloadRunsPastTheEnd",
       kEsc + "%0A" + kEsc + "*b10W" + bytes({1, 2}),
       {"ESC %0A", "ESC *b10W", "ERROR at 4: ESC *bW announces 10 bytes, 2 left"},
       false},
      {"PayloadCountNotWhole",
       kEsc + "%0A" + kEsc + "*b-1W",
       {"ESC %0A", "ESC *b-1W", "ERROR at 4: byte count \"-1\" of ESC *bW is no whole number"},
       false},
      {"CutEscapes",
       kEsc + "%0A" + kEsc + "*b12",
       {"ESC %0A", "ERROR at 4: escape ESC *b12 cut off"},
       false},
      {"EscapeAtTheEnd", kEsc + "%0A" + kEsc, {"ESC %0A", "ERROR at 4: ESC at the end of the stream"},
       false},
      {"PjlLineWithoutLineFeed",
       kUel + "@PJL JOB",
       {"UEL", "ERROR at 9: PJL line without its line feed"},
       false},
      {"BrokenPeReadsOnAfterItsEnd",
       // a byte below the digits; then an x without its y; then a 13-digit
       // number that does not fit 64 bits.
       "PE!;PE" + bytes({0xC1}) + ";PE" + std::string(13, '~') + bytes({0xC1, 0xC1}) + ";SP1;",
       {"HPGL PE", "ERROR at 2: byte 21 in PE", "HPGL PE", "ERROR at 6: PE point without its y",
        "HPGL PE", "ERROR at 10: PE x coordinate unreadable", "HPGL SP 1"},
       false},
      {"StrayBytesInHpgl",
       "SP1;\x01P;PA1,2*;LBno end",
       {"HPGL SP 1", "ERROR at 4: byte 01 where an HP-GL/2 instruction belongs",
        "ERROR at 5: lone letter P", "ERROR at 12: byte 2A in the parameters of PA",
        "HPGL PA 1,2", "ERROR at 14: label without its terminator 03"},
       false},
  };
}

// gtest finds this overload by argument-dependent lookup and prints a failing case by its name
// instead of dumping its stream bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Tokens : public ::testing::TestWithParam<Case> {};

// Hands a stream over a few bytes at a time, as a pipe may: every token
// then crosses the ends of the pieces the reader holds.
class PieceSource final : public ByteSource {
 public:
  // Holds only a view, so the string must outlive the source. left() is not overridden, so
  // checkStream reads it as a source of unknown size, like a pipe.
  PieceSource(std::string_view s, std::size_t piece) : s_(s), piece_(piece) {}
  std::size_t read(std::span<std::uint8_t> into) override {
    // Never more than one piece per call. The result is 0 only once the view is empty, which the
    // ByteSource contract reads as the end.
    const std::size_t n = std::min({into.size(), piece_, s_.size()});
    std::copy_n(s_.begin(), n, into.begin());
    s_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view s_;
  std::size_t piece_;
};

// Rebuilds a Result from what checkStream hands on: tokens in order and the HP-GL/2 stretches
// appended, so that the joined bytes can be compared with check()'s Result::hpgl. The caller sets
// ok from checkStream's return value.
class Collector final : public TokenSink {
 public:
  void token(Token&& t) override { r.tokens.push_back(std::move(t)); }
  void hpgl(std::span<const std::uint8_t> bytes) override {
    r.hpgl.insert(r.hpgl.end(), bytes.begin(), bytes.end());
  }
  Result r;
};

Result checkInPieces(std::string_view s, std::size_t piece, StartMode start = StartMode::Auto) {
  PieceSource in(s, piece);
  Collector out;
  out.r.ok = checkStream(in, out, start);
  return std::move(out.r);
}

// Only the readable lines, so a mismatch prints as text.
Lines linesOf(const Result& r) {
  Lines lines;
  for (const Token& t : r.tokens) lines.push_back(t.line);
  return lines;
}

TEST_P(Tokens, AreTheExpectedLines) {
  const Case& c = GetParam();
  const auto* p = reinterpret_cast<const std::uint8_t*>(c.stream.data());
  // The whole read is checked against the table; its hpgl is not in the table and serves only as
  // the reference for the piece reads below.
  const Result r = check({p, c.stream.size()});
  EXPECT_THAT(linesOf(r), ElementsAreArray(c.tokens));
  EXPECT_EQ(r.ok, c.ok);
  // With pieces of 1 and 3 bytes, piece ends fall inside most tokens, so any state the reader
  // carries across reads is exercised.
  for (const std::size_t piece : {1, 3}) {
    SCOPED_TRACE(piece);
    const Result inPieces = checkInPieces(c.stream, piece);
    EXPECT_THAT(linesOf(inPieces), ElementsAreArray(c.tokens));
    EXPECT_EQ(inPieces.hpgl, r.hpgl);
    EXPECT_EQ(inPieces.ok, c.ok);
  }
}

// Runs longer than anything the reader reads at a time: plain text folded
// into its checksum piece by piece gives the checksum of the whole (the
// same bytes as a payload, and the known CRC-32); a polyline of 200,000
// points hands over its HP-GL/2 bytes whole.
TEST(Tokens, OfLongRunsAreTheWhole) {
  // The text repeats a to z, so its first 16 bytes are a to p: quoted in the TEXT line and in hex
  // (61 to 70) in the payload line. Both runs are the same bytes and must give the same CRC-32.
  std::string text(200000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  const std::string s = text + kEsc + "*v200000W" + text;
  const Lines expected = {
      "TEXT 200000 bytes: \"abcdefghijklmnop\" ... crc32 4DDFAD66",
      "ESC *v200000W 200000 bytes: 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 ... crc32 "
      "4DDFAD66"};
  // Pcl start mode, so the leading letters read as TEXT and not as HP-GL/2 instructions.
  EXPECT_THAT(tokenLines(s, StartMode::Pcl), ElementsAreArray(expected));
  // With 4093 bytes per piece, piece ends fall inside both 200,000-byte runs.
  EXPECT_THAT(linesOf(checkInPieces(s, 4093, StartMode::Pcl)), ElementsAreArray(expected));

  std::string pe = "PE";
  const std::size_t points = 200'000;
  for (std::size_t i = 0; i < points; ++i) {
    // Each point is relative with x = 1 and y = -(i % 1000). Over 200,000 points, x sums to 200000
    // and y to -(200 * 499500) = -99900000, starting from 0,0.
    for (const std::int64_t v : {std::int64_t{1}, -static_cast<std::int64_t>(i % 1000)}) {
      const Bytes b = peEncode(v, false);
      pe.append(b.begin(), b.end());
    }
  }
  pe += ";PU;";
  const Result r = checkInPieces(pe, 65521);
  EXPECT_TRUE(r.ok);
  // The HPGL PE token, one token per point, and the closing HPGL PU, so tokens[points] is the last
  // point.
  ASSERT_EQ(r.tokens.size(), points + 2);
  EXPECT_EQ(r.tokens[points].line, "PE down 2e+05,-99900000");
  // The stream starts with neither ESC nor "@", so Auto reads it all as HP-GL/2 and the part
  // handed on is the whole stream.
  EXPECT_EQ(std::string(r.hpgl.begin(), r.hpgl.end()), pe);
}

// Each row runs under its own name from Case::name, e.g.
// Streams/Tokens.AreTheExpectedLines/CutEscapes.
INSTANTIATE_TEST_SUITE_P(Streams, Tokens, ::testing::ValuesIn(cases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Tokens, CarryTheirParts) {
  // The tokens are ESC %0A, ESC *v3W, ESC %0B, HPGL PA, HPGL PE and one PE point, six in all. ESC
  // %0A is four bytes, so the table escape starts at offset 4.
  const std::string s = kEsc + "%0A" + kEsc + "*v3W" + bytes({7, 8, 9}) + kEsc + "%0B" +
                        "PA1,2;PE<=" + bytes({0xC5, 0xC9}) + ";";
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const Result r = check({p, s.size()});
  ASSERT_EQ(r.tokens.size(), 6u);
  const Token& table = r.tokens[1];
  EXPECT_EQ(table.kind, TokenKind::Escape);
  EXPECT_EQ(table.name, "*vW");
  EXPECT_EQ(table.params, std::vector<std::string>{"3"});
  EXPECT_EQ(table.payload, (Bytes{7, 8, 9}));
  EXPECT_EQ(table.offset, 4u);
  const Token& pa = r.tokens[3];
  EXPECT_EQ(pa.kind, TokenKind::Hpgl);
  EXPECT_EQ(pa.name, "PA");
  EXPECT_EQ(pa.params, (std::vector<std::string>{"1", "2"}));
  // "<=" makes the point pen up and absolute, and C5 C9 decode to 3,5.
  const Token& point = r.tokens[5];
  EXPECT_EQ(point.kind, TokenKind::PePoint);
  EXPECT_EQ(point.x, 3);
  EXPECT_EQ(point.y, 5);
  EXPECT_TRUE(point.penUp);
  EXPECT_TRUE(point.absolute);
}

TEST(HpglPart, HoldsTheHpglStretchesWithoutPayloads) {
  // The *v6W payload swallows "PD9,9;" and the *b2W payload swallows "PU", so neither is HP-GL/2.
  // Only the bytes after each ESC %0B, up to the next escape or UEL, form the part.
  const std::string s = kUel + "@PJL ENTER LANGUAGE=HPGL2\r\n" + kEsc + "%0A" + kEsc + "*v6W" +
                        "PD9,9;" + kEsc + "%0B;BP;IN;PA1,2;" + kEsc + "%1A" + kEsc + "*b2W" +
                        "PU" + kEsc + "%0BPE<=" + bytes({0xC5, 0xC9}) + ";" + kUel +
                        "@PJL EOJ\r\n";
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const Result r = check({p, s.size()});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(std::string(r.hpgl.begin(), r.hpgl.end()), ";BP;IN;PA1,2;PE<=\xC5\xC9;");
}

TEST(HpglPart, OfABareHpglStreamIsTheStream) {
  // The part keeps every byte as written, including the ";" inside the label text and the PE
  // digits.
  const std::string s = "IN;SP1;PU0,0;PD10,10;LBa;b\x03PE7<=ij;";
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const Result r = check({p, s.size()});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(std::string(r.hpgl.begin(), r.hpgl.end()), s);
}

TEST(StartMode, ChoosesHowTheFirstBytesRead) {
  EXPECT_THAT(tokenLines("PA1,2;", StartMode::Pcl), ElementsAreArray({"TEXT 6 bytes: \"PA1,2;\""}));
  EXPECT_THAT(tokenLines("@PJL JOB\n", StartMode::Auto), ElementsAreArray({"PJL @PJL JOB"}));
  // Forced into HP-GL/2, "@" (byte 40) is no instruction. The letters of "PJL JOB" are then paired
  // into mnemonics: PJ, then L alone before the space, JO, then B alone before the line feed.
  EXPECT_THAT(tokenLines("@PJL JOB\n", StartMode::Hpgl),
              ElementsAreArray({"ERROR at 0: byte 40 where an HP-GL/2 instruction belongs",
                                "HPGL PJ", "ERROR at 3: lone letter L", "HPGL JO",
                                "ERROR at 7: lone letter B"}));
}

// Each limit on what the reader holds: a token at the limit reads whole,
// one a byte (or a parameter) past it is the one ERROR, where reading ends,
// from a source that knows its size and from one that does not.
TEST(Limits, TakeATokenUpToTheLimitAndReportOnePast) {
  // stream(n) builds a stream whose single token holds exactly n of the counted units. past is the
  // last line expected when n is most + 1.
  struct Limit {
    const char* name;
    std::size_t most;
    std::function<std::string(std::size_t)> stream;  // of a token of n
    std::string past;                                 // the error of most + 1
  };
  const auto repeat = [](std::string_view unit, std::size_t n) {
    std::string s;
    s.reserve(unit.size() * n);
    for (std::size_t i = 0; i < n; ++i) s += unit;
    return s;
  };
  // Worked sizes: "@PJL " is 5 bytes, so n - 5 x's give an n-byte line. n - 1 zeros and a 1 give
  // an n-byte value that still counts one payload byte. CO, its opening quote, n - 4 a's and the
  // closing quote make n bytes.
  const Limit limits[] = {
      {"payload bytes", kPayloadMost,
       [](std::size_t n) { return kEsc + "*b" + std::to_string(n) + "W" + std::string(n, 'p'); },
       "ERROR at 0: ESC *bW announces 16777217 bytes, more than the 16777216 a payload may carry"},
      {"PJL line bytes", kPjlLineMost,
       [](std::size_t n) { return "@PJL " + std::string(n - 5, 'x') + "\n"; },
       "ERROR at 0: PJL line longer than 65536 bytes"},
      {"escape value bytes", kEscapeValueMost,
       [](std::size_t n) { return kEsc + "*b" + std::string(n - 1, '0') + "1W" + "p"; },
       "ERROR at 0: value of ESC *b longer than 64 bytes"},
      {"instruction bytes", kInstructionMost,
       [](std::size_t n) { return "CO\"" + std::string(n - 4, 'a') + "\""; },
       "ERROR at 0: CO longer than 4194304 bytes"},
      {"label bytes", kInstructionMost,
       [](std::size_t n) { return "LB" + std::string(n - 2, 'a') + "\x03"; },
       "ERROR at 0: LB longer than 4194304 bytes"},
      {"parameters", kParametersMost, [&](std::size_t n) { return "PD" + repeat("1,", n); },
       "ERROR at 0: PD with more than 131072 parameters"},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.name);
    const std::string at = l.stream(l.most);
    const std::string past = l.stream(l.most + 1);
    // The sized read goes through check() on a span, the other through PieceSource, whose size is
    // unknown. The limits must hold for both.
    for (const bool sized : {true, false}) {
      SCOPED_TRACE(sized ? "sized source" : "source of unknown size");
      const auto read = [&](const std::string& s) {
        if (!sized) return checkInPieces(s, 65521);
        return check({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
      };
      const Result whole = read(at);
      EXPECT_TRUE(whole.ok);
      const Result cut = read(past);
      EXPECT_FALSE(cut.ok);
      ASSERT_FALSE(cut.tokens.empty());
      EXPECT_EQ(cut.tokens.back().line, l.past);
      // Reading ends at the first limit passed, so a stream one unit past the limit gives exactly
      // one ERROR token.
      EXPECT_EQ(std::count_if(cut.tokens.begin(), cut.tokens.end(),
                              [](const Token& t) { return t.kind == TokenKind::Error; }),
                1);
    }
  }
}

// Any bytes at all: the reader ends, and its tokens lie in order inside the
// stream. The streams mix the bytes that steer the reader with random ones.
TEST(Tokens, OfRandomStreamsStayInside) {
  // The bytes that switch the reader between its states: UEL, PJL text, separators, PE flags and
  // digits, label terminators and escape groups.
  const std::string steering = kEsc + "%-12345X@PJL ENTER LANGUAGE=HPGL2\n;,PE<=>:7LBDT\x03*bvW0123\"";
  std::uint32_t seed = 12345;
  const auto next = [&] {
    // A fixed-seed linear congruential generator, so every run checks the same 3000 streams. The
    // low bits of such a generator repeat with short periods, so the top 24 bits are used.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string s(next() % 64, '\0');
    for (char& c : s) {
      c = next() % 2 != 0 ? steering[next() % steering.size()] : static_cast<char>(next());
    }
    const Result r = check({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    // The same read a byte at a time.
    const Result inPieces = checkInPieces(s, 1);
    EXPECT_EQ(linesOf(inPieces), linesOf(r));
    EXPECT_EQ(inPieces.hpgl, r.hpgl);
    std::size_t last = 0;
    for (const Token& t : r.tokens) {
      EXPECT_LE(t.offset, s.size());
      // ERROR tokens are left out of the order check because one can carry a later offset than the
      // next token. In StrayBytesInHpgl the error at 12 comes before the PA token that starts at
      // 7.
      if (t.kind != TokenKind::Error) {
        EXPECT_GE(t.offset, last);
        last = t.offset;
      }
    }
    // The part is a selection of the stream's bytes, so it can never be longer than the stream.
    EXPECT_LE(r.hpgl.size(), s.size());
  }
}

// Every value, including the ends of the int range, reads back from both
// forms; the digit ranges of the form are kept.
TEST(PeNumber, RoundTripsInBothForms) {
  const std::int64_t values[] = {0,    1,     -1,     16,      100,     31,     32,   -31,
                                 -32,  63,    64,     -63,     -64,     1023,   1024, -1023,
                                 -1024, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
  for (bool seven : {false, true}) {
    for (std::int64_t v : values) {
      const Bytes enc = peEncode(v, seven);
      for (std::size_t i = 0; i < enc.size(); ++i) {
        const bool last = i + 1 == enc.size();
        // Digits that are not last lie in 63..94 (7-bit, base 32) or 63..126 (8-bit, base 64). The
        // last digit lies in 95..126 or 191..254.
        const int lo = last ? (seven ? 95 : 191) : 63;
        const int hi = last ? (seven ? 126 : 254) : (seven ? 94 : 126);
        EXPECT_GE(enc[i], lo) << v;
        EXPECT_LE(enc[i], hi) << v;
      }
      std::size_t pos = 0;
      EXPECT_EQ(decodePeNumber(enc, pos, seven), v) << v << (seven ? " 7-bit" : " 8-bit");
      // The decoder must stop exactly after the last digit, so that the next number starts where
      // it should.
      EXPECT_EQ(pos, enc.size());
    }
  }
}

TEST(PeNumber, KnownBytes) {
  struct Known {
    std::int64_t value;
    bool seven;
    Bytes bytes;
  };
  // Worked examples: 1 doubles to 2, giving 95 + 2 = 97; -1 gives 3 and so 98. 16 gives 32 = 1 *
  // 32 + 0, so a first digit 63 + 0 and a last digit 95 + 1 = 96.
  const Known known[] = {
      {0, true, {95}},        {0, false, {191}},       {1, true, {97}},
      {-1, true, {98}},       {16, true, {63, 96}},    {100, true, {71, 101}},
      {100, false, {71, 194}},
  };
  for (const Known& k : known) {
    std::size_t pos = 0;
    EXPECT_EQ(decodePeNumber(k.bytes, pos, k.seven), k.value);
    EXPECT_EQ(pos, k.bytes.size());
  }
}

TEST(PeNumber, RefusesWhatIsNoNumber) {
  // A refused number must leave pos where it was. Here 191 lies above the 7-bit digits, 150 lies
  // between the two 8-bit ranges, and twelve non-final digits never end.
  const Bytes cutOff = {63, 64};              // no terminating digit
  const Bytes eightInSeven = {191};           // 8-bit terminator in 7-bit form
  const Bytes sevenGap = {150};               // between the 8-bit ranges
  const Bytes tooLong(12, 126);               // 12 * 6 bits of ones, then nothing
  Bytes overflow(11, 63);                     // 66 bits: the last digit overflows
  overflow.push_back(192);
  for (const auto& [b, seven] : {std::pair{cutOff, false}, std::pair{eightInSeven, true},
                                 std::pair{sevenGap, false}, std::pair{tooLong, false},
                                 std::pair{overflow, false}}) {
    std::size_t pos = 0;
    EXPECT_FALSE(decodePeNumber(b, pos, seven).has_value());
    EXPECT_EQ(pos, 0u);
  }
  // Ten 6-bit digits of zero and a terminating 1 put the 1 at bit 60: it fits.
  Bytes fits(10, 63);
  // 192 is the final digit 1. Bit 0 holds the sign, so the value is 2 to the 60 halved: 2 to the
  // 59.
  fits.push_back(192);
  std::size_t pos = 0;
  EXPECT_EQ(decodePeNumber(fits, pos, false), std::int64_t{1} << 59);
}

// A data packet carrying a piece of a job given as text.
Bytes dataOf(std::string_view part, bool more) {
  // The test passes true for the job's first piece and false for its last.
  return dataPacket(
      {reinterpret_cast<const std::uint8_t*>(part.data()), part.size()}, more);
}

TEST(Unwrap, JoinsTheDataPackets) {
  // Packets built with packet() carry no job bytes into the result: it equals the job alone.
  Bytes wrapped = packet(18, 0, Bytes{0x22, 0x14, 0x01});
  const std::string job = kUel + "@PJL ENTER LANGUAGE=HPGL2\r\nIN;";
  // The first data packet ends after 5 bytes, inside the UEL, so the escape is whole only once the
  // packets are joined.
  for (const Bytes& p : {dataOf(std::string_view(job).substr(0, 5), true),
                         dataOf(std::string_view(job).substr(5), false),
                         packet(20, 0, Bytes{0, 0, 0, 0})}) {
    wrapped.insert(wrapped.end(), p.begin(), p.end());
  }
  EXPECT_TRUE(looksWrapped(wrapped));
  const auto data = unwrapJob(wrapped);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(std::string(data->begin(), data->end()), job);

  std::string error;
  const Bytes noData = packet(20, 0, Bytes{0, 0, 0, 0});
  // A packet stream without any data packet is refused with this text.
  EXPECT_FALSE(unwrapJob(noData, &error).has_value());
  EXPECT_EQ(error, "no data packet");
  Bytes cut = wrapped;
  // Dropping the last byte cuts the final packet, so the stream no longer parses whole.
  cut.pop_back();
  EXPECT_FALSE(unwrapJob(cut, &error).has_value());
  EXPECT_FALSE(error.empty());
  const auto* bare = reinterpret_cast<const std::uint8_t*>(job.data());
  // A bare job does not parse as packets.
  EXPECT_FALSE(looksWrapped({bare, job.size()}));
}

}  // namespace
}  // namespace jobcheck
