// The drawing file reader: good and bad lines with their exact messages, the
// values it keeps, its limits, and the PNG images it decodes.
#include "drawing.h"

#include <gtest/gtest.h>

#include <array>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "picture_feed.h"
#include "png_writer.h"

namespace {

namespace fs = std::filesystem;
using zvhost::Drawing;
using zvhost::DrawingError;

// A PNG chunk with its length and checksum.
std::string pngChunk(const std::string& type, const std::string& data) {
  // appendPngChunk writes the chunk's length, type, data and checksum into a byte vector; the
  // bytes are moved between std::string and that vector on the way in and out.
  std::vector<std::uint8_t> out;
  zvtest::appendPngChunk(out, type, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  return std::string(out.begin(), out.end());
}
// An RGB header of these sides.
std::string header(std::uint8_t width, std::uint8_t height) {
  // Sides, 8 bits, RGB, deflate, adaptive filters, not interlaced.
  return std::string{0, 0, 0, static_cast<char>(width), 0, 0, 0, static_cast<char>(height), 8, 2, 0, 0, 0};
}
// A PNG of these chunks.
std::string rawPng(const std::vector<std::pair<std::string, std::string>>& chunks) {
  // The 8-byte PNG signature followed by the chunks exactly as given. Nothing is validated, which
  // is what lets the tests build files libpng refuses.
  std::string out = "\x89PNG\r\n\x1a\n";
  for (const auto& [type, data] : chunks) out += pngChunk(type, data);
  return out;
}

// A folder of generated images, made once for the whole program and removed
// when it ends.
class ImageFolder : public ::testing::Environment {
 public:
  // The function-local static runs make() only on the first call, whichever test calls first.
  // Setting the flag on every call records that the folder exists.
  static const std::string& path() {
    static const std::string path = make();
    made() = true;
    return path;
  }
  // Runs once after all tests, and removes the folder only if some test asked for it.
  void TearDown() override {
    if (made()) fs::remove_all(path());
  }

 private:
  // A function-local static, so the flag is initialised before its first use from any test.
  static bool& made() {
    static bool flag = false;
    return flag;
  }
  // The process id in the folder name keeps parallel test processes apart.
  static std::string make() {
    const std::string dir = ::testing::TempDir() + "zvhost_drawing_" + std::to_string(getpid());
    fs::create_directories(dir);
    using zvtest::PngSpec;
    // 3 x 2 RGB: red, green, blue / white, black, grey.
    PngSpec rgb{
        3, 2,     PNG_COLOR_TYPE_RGB,
        8, false, {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {255, 255, 255, 0, 0, 0, 128, 128, 128}},
        {}};
    // 2 x 1 RGBA of 16 bits: opaque 0x12xx red, half-transparent blue.
    PngSpec rgba16{
        2,  1,     PNG_COLOR_TYPE_RGB_ALPHA,
        16, false, {{0x12, 0x34, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xAB, 0xCD, 0x80, 0x00}},
        {}};
    // 5 x 2 palette of 2 bits: indices 0 1 2 3 0 / 3 2 1 0 3.
    PngSpec palette{5,
                    2,
                    PNG_COLOR_TYPE_PALETTE,
                    2,
                    false,
                    {{0b00011011, 0b00000000}, {0b11100100, 0b11000000}},
                    {10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 210, 220}};
    // 10 x 2 of 1 bit, interlaced: the reader undoes the interlacing.
    PngSpec bitonal{10, 2,    PNG_COLOR_TYPE_GRAY,
                    1,  true, {{0b10100000, 0b11000000}, {0b01011111, 0b01000000}},
                    {}};
    // An 8-bit greyscale image, so the bitonal kind can be shown refusing a bit depth other than
    // 1.
    PngSpec grey8{2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{0, 255}}, {}};
    // One past the side limit's square: sized before decoding, so its
    // pixels are never allocated.
    PngSpec huge{
        4097, 4097,  PNG_COLOR_TYPE_GRAY,
        1,    false, std::vector<std::vector<std::uint8_t>>(4097, std::vector<std::uint8_t>(513)),
        {}};
    // 4096 x 4096 is 16777216 pixels, exactly the per-image limit; each row is 512 bytes of 1-bit
    // pixels. Four of these reach the drawing's 67108864-pixel limit, so any fifth image passes
    // it.
    PngSpec quarter{
        4096, 4096,  PNG_COLOR_TYPE_GRAY,
        1,    false, std::vector<std::vector<std::uint8_t>>(4096, std::vector<std::uint8_t>(512)),
        {}};
    // The writes are chained with &&, so the first failure stops the rest.
    const bool written =
        zvtest::writePng(dir + "/rgb.png", rgb) && zvtest::writePng(dir + "/rgba16.png", rgba16) &&
        zvtest::writePng(dir + "/pal.png", palette) && zvtest::writePng(dir + "/bw.png", bitonal) &&
        zvtest::writePng(dir + "/grey8.png", grey8) && zvtest::writePng(dir + "/huge.png", huge) &&
        zvtest::writePng(dir + "/quarter.png", quarter);
    // An expectation here is recorded against whichever test first asked for the folder.
    EXPECT_TRUE(written);
    std::ofstream(dir + "/bad.png", std::ios::binary) << "this is no PNG at all";
    // A good PNG cut in the middle of its image data.
    std::ifstream in(dir + "/rgb.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG always ends with the 12-byte IEND chunk, so dropping 30 bytes removes IEND and 18
    // bytes before it.
    std::ofstream(dir + "/cut.png", std::ios::binary) << bytes.substr(0, bytes.size() - 30);
    // The same with its image data's checksum changed.
    std::string flipped = bytes;
    // The four bytes before "IEND" are that chunk's length, so -5 is the last byte of the
    // preceding chunk's checksum; flipping one bit there breaks only the checksum.
    flipped[flipped.find("IEND") - 5] ^= 0x10;
    std::ofstream(dir + "/crc.png", std::ios::binary) << flipped;
    // 1 x 1 RGB whose compressed pixels are no deflate stream, under sound
    // checksums: only decoding them finds it.
    std::ofstream(dir + "/inflate.png", std::ios::binary)
        << rawPng({{"IHDR", header(1, 1)}, {"IDAT", "\x78\x01\xFF\xFF\xFF"}, {"IEND", ""}});
    // A text chunk after the image data: read as any other PNG.
    std::string text = bytes;
    // Inserting 4 bytes before "IEND" puts the new chunk ahead of IEND's length field, after the
    // image data. The explicit length 3 is needed because the data holds a NUL between the keyword
    // and the text.
    text.insert(text.find("IEND") - 4, pngChunk("tEXt", std::string("k\0v", 3)));
    std::ofstream(dir + "/text.png", std::ios::binary) << text;
    return dir;
  }

};

// Registration happens during static initialisation; googletest owns the environment and calls its
// TearDown at the end of the run. The variable exists only for that side effect.
[[maybe_unused]] ::testing::Environment* const kImageFolder =
    ::testing::AddGlobalTestEnvironment(new ImageFolder);

using zvhost::ImagePixels;

// Reads with the image folder as the drawing's folder, so relative image names resolve there; this
// also creates the folder on first use. Returns an empty string or the error formatted with
// "t.zvd" and its line.
std::string read(const std::string& text, Drawing& out,
                 ImagePixels pixels = ImagePixels::Decoded) {
  DrawingError error;
  if (zvhost::readDrawingText(text, ImageFolder::path(), out, error, pixels)) return "";
  return zvhost::formatDrawingError("t.zvd", error);
}

// For cases that need only the message, not the drawing.
std::string read(const std::string& text, ImagePixels pixels = ImagePixels::Decoded) {
  Drawing out;
  return read(text, out, pixels);
}

#define H "ZVDRAW 1\n"

struct LineCase {
  std::string text;
  std::string message;  // empty: the text reads
};

TEST(DrawingReader, GoodAndBadLines) {
  const std::string expectRendition =
      "t.zvd:2: expected: rendition [line R,G,B] [fill R,G,B] [pen N] [width N] [cap N] "
      "[join N] [pattern N] [fill-kind N] [scale F] [adaptive BOOL]";
  const std::string expectMedia = "t.zvd:2: expected: media SIZE [source NAME] [settings BOOL N]";
  const LineCase cases[] = {
      // First line and words.
      {H, ""},
      {"ZVDRAW 1\r\n# comment\n\n \t \ndocument \"a # b\"  # a comment\n", ""},
      {"", "t.zvd:1: the first line must be \"ZVDRAW 1\""},
      {"ZVDRAW 2\n", "t.zvd:1: the first line must be \"ZVDRAW 1\""},
      {"# first\nZVDRAW 1\n", "t.zvd:1: the first line must be \"ZVDRAW 1\""},
      {H "frobnicate 1", "t.zvd:2: unknown keyword \"frobnicate\""},
      {H "\"media\" A4", "t.zvd:2: a line starts with a keyword, not a quoted text"},
      {H "document \"abc", "t.zvd:2: a quoted text does not end"},
      {H "document \"a\\qb\"", "t.zvd:2: unknown escape \"\\q\""},
      {H "document \"a\"b", "t.zvd:2: a quoted text runs into the next word"},
      {H "document a\x01", "t.zvd:2: a control character (byte 0x01)"},
      {H "polyline dci 0,0 \\", "t.zvd:2: the last line goes on with \"\\\" into nothing"},
      // Job lines.
      {H "document", "t.zvd:2: expected: document TEXT"},
      {H "document a b", "t.zvd:2: expected: document TEXT"},
      {H "document a\n\ndocument b", "t.zvd:4: a second \"document\" line (the first is line 2)"},
      {H "media \"34''x44''(ANSI_E)\" source P1 settings false 0", ""},
      {H "media A4 source", expectMedia},
      {H "media A4 colour 1", expectMedia},
      {H "media A4 source P0 source P1", "t.zvd:2: \"source\" is given twice"},
      {H "media A4 settings yes 1", "t.zvd:2: \"yes\" is not true or false"},
      {H "media A4 settings true 3000000000",
       "t.zvd:2: source option 3000000000 is out of range -2147483648..2147483647"},
      {H "resolution \"600 x 600 dpi, colour\"", ""},
      {H "resolution 600 x 600", "t.zvd:2: expected: resolution NAME [images K C Q]"},
      {H "resolution R images 1 2", "t.zvd:2: expected: resolution NAME [images K C Q]"},
      {H "resolution R images 1 256 0", "t.zvd:2: image kind 256 is out of range 0..255"},
      {H "resolution R images 6 6 101", "t.zvd:2: raster quality 101 is out of range 0..100"},
      {H "port \"USB port\" kind 6", ""},
      {H "port USB kind 256", "t.zvd:2: port kind 256 is out of range 0..255"},
      {H "port USB kind x", "t.zvd:2: \"x\" is not an integer"},
      {H "set ClipID 0x100\nset ClipID 3", ""},
      {H "set ClipID", "t.zvd:2: expected: set KEY VALUE"},
      {H "cancel-after 10", ""},
      {H "cancel-after 0", "t.zvd:2: query count 0 is out of range 1..1000000000"},
      {H "cancel-after 99999999999999999999999",
       "t.zvd:2: query count 99999999999999999999999 is out of range 1..1000000000"},
      // Drawing lines.
      {H "rendition line 255,0,0 fill 0,0,255 pen 3 width 65535 cap 1 join 3 pattern 16 "
         "fill-kind 64",
       ""},
      {H "rendition", expectRendition},
      {H "rendition bold 1", expectRendition},
      {H "rendition line 256,0,0", "t.zvd:2: colour value 256 is out of range 0..255"},
      {H "rendition fill 1,2", "t.zvd:2: \"1,2\" is not a colour R,G,B"},
      {H "rendition pattern 20 scale 2.5 adaptive true", ""},
      {H "rendition pattern 21", "t.zvd:2: pattern 21 is out of range 0..20"},
      {H "rendition scale 1001", "t.zvd:2: pattern scale 1001 is out of range 0..1000"},
      {H "rendition adaptive 1", "t.zvd:2: \"1\" is not true or false"},
      {H "clip 0,0 10,0 10,10.5", ""},
      {H "clip none", ""},
      {H "clip 0,0 10,0", "t.zvd:2: clip needs at least 3 points or none"},
      {H "clip", "t.zvd:2: clip needs at least 3 points or none"},
      {H "arc 100,100 50,25 0 90 rotation -30", ""},
      {H "arc 100,100 50,25 0", "t.zvd:2: expected: arc X,Y RX,RY START END [rotation R]"},
      {H "arc 100,100 50,25 0 90 turn 3", "t.zvd:2: expected: arc X,Y RX,RY START END [rotation R]"},
      {H "rendition cap -1", "t.zvd:2: cap -1 is out of range 0..3"},
      {H "polyline dci 0,0 -10,10", ""},
      {H "polyline dci 0,0 \\\n  5,5 \\\n\n", ""},
      {H "polygon dc 0.5,0 10,0 -10.25,10", ""},
      {H "polytriangle 0,0 10,0 0,10 10,10", ""},
      {H "dot -1000000,1000000", ""},
      {H "arc 100,100 50,25 0 360", ""},
      {H "polyline 0,0 1,1", "t.zvd:2: expected: polyline dci|dc X,Y X,Y ..."},
      {H "polyline dci 0,0", "t.zvd:2: polyline needs at least 2 points"},
      {H "polygon dci 0,0 1,1", "t.zvd:2: polygon needs at least 3 points"},
      {H "polytriangle 0,0 1,1", "t.zvd:2: polytriangle needs at least 3 points"},
      {H "polyline dci 0,0 1;1", "t.zvd:2: \"1;1\" is not a point X,Y"},
      {H "polyline dci 0,0 1,1,1", "t.zvd:2: \"1,1,1\" is not a point X,Y"},
      {H "polyline dci 0,0 \\\n 1000001,0",
       "t.zvd:3: coordinate 1000001 is out of range -1000000..1000000"},
      {H "polyline dci 0,0 1.5,0", "t.zvd:2: \"1.5\" is not an integer"},
      {H "polyline dci 0,0 0x10,-0x10", ""},
      {H "polygon dc 0,0 1,0 nan,1", "t.zvd:2: \"nan\" is not a number"},
      {H "polygon dc 0,0 1,0 1e3,1", "t.zvd:2: \"1e3\" is not a number"},
      {H "polygon dc 0,0 1,0 ,1", "t.zvd:2: \"\" is not a number"},
      {H "dot 1,2 3,4", "t.zvd:2: expected: dot X,Y"},
      {H "arc 0,0 0,5 0 90", "t.zvd:2: half axis 0 is out of range 1..1000000"},
      {H "arc 0,0 5,5 0 720.5", "t.zvd:2: angle 720.5 is out of range -720..720"},
      // Images, relative to the drawing's folder.
      {H "image rgb rgb.png at 10,20\nimage rgb rgba16.png at 0,0", ""},
      {H "image index pal.png at 0,0 size 100,50", ""},
      {H "image bitonal bw.png at 0,0", ""},
      {H "image rgb", "t.zvd:2: expected: image rgb|index|bitonal FILE at X,Y [size W,H]"},
      {H "image jpeg rgb.png at 0,0",
       "t.zvd:2: expected: image rgb|index|bitonal FILE at X,Y [size W,H]"},
      {H "image rgb rgb.png size 3,2",
       "t.zvd:2: expected: image rgb|index|bitonal FILE at X,Y [size W,H]"},
      {H "image rgb rgb.png at 0,0 size 0,5", "t.zvd:2: size 0 is out of range 1..1000000"},
      {H "shared rgb rgba16.png at 1,2 size 3,4 format 4 transparent true", ""},
      {H "shared bitonal bw.png at 0,0 transparent false\nshared index pal.png at 0,0", ""},
      {H "image rgb rgb.png at 0,0 format 4",
       "t.zvd:2: expected: image rgb|index|bitonal FILE at X,Y [size W,H]"},
      {H "shared rgb rgb.png at 0,0 format 256", "t.zvd:2: format 256 is out of range 0..255"},
      {H "shared rgb rgb.png at 0,0 transparent 1", "t.zvd:2: \"1\" is not true or false"},
      {H "shared tiff rgb.png at 0,0",
       "t.zvd:2: expected: shared rgb|index|bitonal FILE at X,Y [size W,H] [format N] "
       "[transparent BOOL]"},
      {H "image rgb \"\" at 0,0", "t.zvd:2: the image file name is empty"},
      {H "image rgb missing.png at 0,0",
       "t.zvd:2: the image \"missing.png\" cannot be opened (No such file or directory); "
       "pictures are looked for beside the drawing"},
      {H "image rgb /nonexistent/missing.png at 0,0",
       "t.zvd:2: the image \"/nonexistent/missing.png\" cannot be opened (No such file or "
       "directory)"},
      {H "image rgb . at 0,0", "t.zvd:2: the image \".\" is not a plain file"},
      {H "image rgb bad.png at 0,0",
       "t.zvd:2: the image \"bad.png\" is refused by libpng: Not a PNG file"},
      {H "image rgb cut.png at 0,0",
       "t.zvd:2: the image \"cut.png\" is refused by libpng: Read Error"},
      {H "image rgb pal.png at 0,0",
       "t.zvd:2: the image \"pal.png\" is a palette PNG; image rgb takes an RGB or RGBA PNG"},
      {H "image index rgb.png at 0,0",
       "t.zvd:2: the image \"rgb.png\" is an RGB PNG; image index takes a palette PNG"},
      {H "image bitonal grey8.png at 0,0",
       "t.zvd:2: the image \"grey8.png\" is a greyscale PNG of 8 bits; image bitonal takes a "
       "greyscale PNG of 1 bit"},
      {H "image bitonal huge.png at 0,0",
       "t.zvd:2: the image \"huge.png\" is 4097 x 4097 pixels, more than 16777216"},
      {H "image bitonal quarter.png at 0,0\nimage bitonal quarter.png at 0,0\n"
         "image bitonal quarter.png at 0,0\nimage bitonal quarter.png at 0,0\n"
         "image bitonal bw.png at 0,0",
       "t.zvd:6: the image \"bw.png\" takes the drawing's images past 67108864 pixels"},
      {H "image rgb crc.png at 0,0",
       "t.zvd:2: the image \"crc.png\" is refused by libpng: IDAT: CRC error"},
      {H "image rgb text.png at 0,0", ""},
  };
  // A drawing read for a plot, its pixels left for later, is refused alike.
  for (const LineCase& c : cases) {
    EXPECT_EQ(read(c.text), c.message) << c.text;
    // The same message in both modes: even without decoding pixels, a read checks the signature,
    // the chunks' checksums, the truncation, the image kind and the sizes (bad, cut, crc and huge
    // are refused in both).
    EXPECT_EQ(read(c.text, ImagePixels::Deferred), c.message) << c.text;
  }
}

// Lines of `per_line` points "1,2" each, all but the last continued.
std::string pointLines(int lines, int per_line) {
  // For example, pointLines(2, 3) gives " 1,2 1,2 1,2 \\\n 1,2 1,2 1,2\n", one list split over two
  // continued lines.
  std::string text;
  for (int l = 0; l < lines; ++l) {
    for (int p = 0; p < per_line; ++p) text += " 1,2";
    text += l + 1 < lines ? " \\\n" : "\n";
  }
  return text;
}

TEST(DrawingReader, LimitsNameTheLineThatPassesThem) {
  // 4096 points fit; the 4097th, on the fifth line of the list, does not,
  // whether or not the list starts with a form word.
  Drawing drawing;
  // 8 lines of 512 points give exactly 4096.
  ASSERT_EQ(read(H "polyline dci" + pointLines(8, 512), drawing), "");
  EXPECT_EQ(std::get<zvhost::PointList>(drawing.items.at(0).what).dci.size(), 4096u);
  EXPECT_EQ(read(H "polyline dci" + pointLines(5, 1000)), "t.zvd:6: more than 4096 points");
  // polytriangle has no dci/dc form word, yet the same limit and line hold.
  EXPECT_EQ(read(H "polytriangle" + pointLines(5, 1000)), "t.zvd:6: more than 4096 points");

  // "#" and 4095 x's make 4096 bytes before the newline, so the limit counts the line without its
  // newline.
  const std::string longest = "#" + std::string(4095, 'x');
  EXPECT_EQ(read(H + longest + "\n"), "");
  EXPECT_EQ(read(H + longest + "x\n"), "t.zvd:2: the line is longer than 4096 bytes");

  // 100-byte comment lines past 16 MiB: byte 16777216 lies in line 167774.
  std::string big = H;
  const std::string comment = "#" + std::string(98, 'c') + "\n";
  while (big.size() <= zvhost::kMaxDrawingBytes) big += comment;
  EXPECT_EQ(read(big), "t.zvd:167774: the file is larger than 16777216 bytes");
}

TEST(DrawingReader, KeepsWhatTheLinesSay) {
  Drawing d;
  // The escaped quotes test escapes inside quoted text, and the media line gives settings before
  // source to show its words may come in any order.
  ASSERT_EQ(read(H "document \"Job \\\"one\\\"\"\n"
                   "media \"ISO_A4\" settings false 0 source P2\n"
                   "resolution \"300 x 300 dpi, monochrome\" images 6 5 90\n"
                   "port \"USB port\" kind 4\n"
                   "set ClipID -0x8000\n"
                   "cancel-after 7\n"
                   "rendition width 9 line 1,2,3\n"
                   "polygon dc 0.5,1 2,3 -4.25,5\n"
                   "arc 10,20 30,40 -90 45.5 rotation 15\n"
                   "image index pal.png at 5,6\n"
                   "shared rgb rgb.png at 7,8 size 9,10 format 4 transparent true\n",
                 d),
            "");
  EXPECT_EQ(d.document->value, "Job \"one\"");
  EXPECT_EQ(d.media->line, 3);
  EXPECT_EQ(d.media->value.size, "ISO_A4");
  EXPECT_EQ(d.media->value.source, "P2");
  ASSERT_TRUE(d.media->value.settings);
  EXPECT_FALSE(d.media->value.settings->feeds_across);
  EXPECT_EQ(d.media->value.settings->option, 0);
  EXPECT_EQ(d.resolution->value, "300 x 300 dpi, monochrome");
  EXPECT_EQ(d.image_values, (std::array<int, 3>{6, 5, 90}));
  EXPECT_EQ(d.port->value.name, "USB port");
  EXPECT_EQ(d.port->value.kind, 4);
  ASSERT_EQ(d.settings.size(), 1u);
  EXPECT_EQ(d.settings[0].line, 6);
  EXPECT_EQ(d.settings[0].key, "ClipID");
  EXPECT_EQ(d.settings[0].value, "-0x8000");
  EXPECT_EQ(d.cancel_after->value, 7);

  // Only drawing lines become items; the job lines fill the drawing's own fields, so five lines
  // give five items.
  ASSERT_EQ(d.items.size(), 5u);
  const auto& r = std::get<zvhost::Rendition>(d.items[0].what);
  EXPECT_EQ(r.width, 9);
  EXPECT_EQ(r.line_colour, (zvhost::Rgb{1, 2, 3}));
  // Rendition fields the line does not name stay unset rather than taking defaults.
  EXPECT_FALSE(r.fill_colour || r.pen || r.cap || r.join || r.pattern || r.fill_kind);
  const auto& polygon = std::get<zvhost::PointList>(d.items[1].what);
  EXPECT_EQ(polygon.shape, zvhost::Shape::Polygon);
  EXPECT_TRUE(polygon.dci.empty());
  EXPECT_EQ(polygon.dc, (std::vector<zvhost::RealPoint>{{0.5, 1}, {2, 3}, {-4.25, 5}}));
  const auto& arc = std::get<zvhost::Arc>(d.items[2].what);
  EXPECT_EQ(arc.centre, (zvhost::IntPoint{10, 20}));
  EXPECT_EQ(arc.axes, (zvhost::IntPoint{30, 40}));
  EXPECT_EQ(arc.start_degrees, -90);
  EXPECT_EQ(arc.end_degrees, 45.5);
  EXPECT_EQ(arc.rotation_degrees, 15);
  const auto& image = std::get<zvhost::Image>(d.items[3].what);
  EXPECT_EQ(d.items[3].line, 11);
  EXPECT_EQ(image.at, (zvhost::IntPoint{5, 6}));
  EXPECT_EQ(image.size, (zvhost::IntPoint{5, 2}));  // its own size when none is given
  EXPECT_FALSE(image.shared);
  const auto& shared = std::get<zvhost::Image>(d.items[4].what);
  EXPECT_TRUE(shared.shared);
  EXPECT_EQ(shared.at, (zvhost::IntPoint{7, 8}));
  EXPECT_EQ(shared.size, (zvhost::IntPoint{9, 10}));
  EXPECT_EQ(shared.format_code, 4);
  EXPECT_TRUE(shared.transparent);
}

// at(0) throws if the drawing has no items, so an empty read fails the test instead of reading
// past the end.
const zvhost::Image& onlyImage(const Drawing& d) {
  return std::get<zvhost::Image>(d.items.at(0).what);
}

TEST(DrawingReader, ImagesKeepTheHostsPixelLayouts) {
  Drawing d;
  ASSERT_EQ(read(H "image rgb rgb.png at 0,0", d), "");
  const zvhost::Image& rgb = onlyImage(d);
  EXPECT_EQ(rgb.kind, zvhost::ImageKind::Rgb32);
  // 3 pixels of 4 bytes each is 12 bytes a row, already a multiple of 4.
  EXPECT_EQ(rgb.row_bytes, 12u);
  // Blue, green, red, alpha; opaque without an alpha channel.
  EXPECT_EQ(rgb.pixels,
            (std::vector<std::uint8_t>{0,   0,   255, 255, 0, 255, 0, 255, 255, 0,   0,   255,
                                       255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 255}));

  ASSERT_EQ(read(H "image rgb rgba16.png at 0,0", d), "");
  // Each 16-bit sample keeps its high byte, in blue, green, red, alpha order: 0x1234 red becomes
  // 0x12 with alpha 0xFF, and 0xABCD blue with 0x8000 alpha becomes 0xAB and 0x80.
  EXPECT_EQ(onlyImage(d).pixels, (std::vector<std::uint8_t>{0, 0, 0x12, 0xFF, 0xAB, 0, 0, 0x80}));

  ASSERT_EQ(read(H "image index pal.png at 0,0", d), "");
  const zvhost::Image& pal = onlyImage(d);
  EXPECT_EQ(pal.kind, zvhost::ImageKind::Index8);
  EXPECT_EQ(pal.width, 5);
  // Rows at the host's pitch of 4-byte multiples, the padding 0.
  EXPECT_EQ(pal.row_bytes, 8u);
  // The 2-bit indices are unpacked to one byte each; 5 bytes a row pad to 8.
  EXPECT_EQ(pal.pixels, (std::vector<std::uint8_t>{0, 1, 2, 3, 0, 0, 0, 0, 3, 2, 1, 0, 3, 0, 0, 0}));
  EXPECT_EQ(pal.palette,
            (std::vector<zvhost::Rgb>{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {200, 210, 220}}));

  ASSERT_EQ(read(H "image bitonal bw.png at 0,0", d), "");
  const zvhost::Image& bw = onlyImage(d);
  EXPECT_EQ(bw.kind, zvhost::ImageKind::Bitonal);
  EXPECT_EQ(bw.width, 10);
  EXPECT_EQ(bw.height, 2);
  // 10 bits are kept packed, most significant bit first, in 2 bytes, padded to 4.
  EXPECT_EQ(bw.row_bytes, 4u);
  EXPECT_EQ(bw.pixels, (std::vector<std::uint8_t>{0b10100000, 0b11000000, 0, 0,  //
                                                  0b01011111, 0b01000000, 0, 0}));
}

// The drawing `text` read with its pixels and for a plot, without them.
void readBothWays(const std::string& text, Drawing& decoded, Drawing& deferred) {
  // A failed ASSERT returns only from this helper; the calling test goes on with whatever was
  // read.
  ASSERT_EQ(read(text, decoded), "");
  ASSERT_EQ(read(text, deferred, ImagePixels::Deferred), "");
}

// What an image line holds beside its pixels.
void expectSameLine(const zvhost::Image& got, const zvhost::Image& expected) {
  // Compares every field but the pixels, the picture index and the path, which differ between the
  // two read modes.
  EXPECT_EQ(got.kind, expected.kind);
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  EXPECT_EQ(got.row_bytes, expected.row_bytes);
  EXPECT_EQ(got.palette, expected.palette);
  EXPECT_EQ(got.at, expected.at);
  EXPECT_EQ(got.size, expected.size);
  EXPECT_EQ(got.shared, expected.shared);
  EXPECT_EQ(got.format_code, expected.format_code);
  EXPECT_EQ(got.transparent, expected.transparent);
}

// Read for a plot, the image lines hold what a read with the pixels gives
// but the pixels; lines naming the same file of the same kind share one
// picture, which counts them.
TEST(DrawingReader, DeferredImagesShareTheirPictures) {
  const std::string text = H "image rgb rgb.png at 0,0\n"
                             "image index pal.png at 5,6 size 10,4\n"
                             "shared rgb rgb.png at 7,8\n"
                             "image bitonal bw.png at 0,0\n";
  Drawing decoded, deferred;
  readBothWays(text, decoded, deferred);
  // A read that decodes its pixels records no pictures.
  EXPECT_TRUE(decoded.pictures.empty());
  ASSERT_EQ(deferred.pictures.size(), 3u);
  const std::string& dir = ImageFolder::path();
  const struct {
    std::string path;
    zvhost::ImageKind kind;
    int line;
    const char* file;
    int uses;
  } pictures[] = {{dir + "/rgb.png", zvhost::ImageKind::Rgb32, 2, "rgb.png", 2},
                  {dir + "/pal.png", zvhost::ImageKind::Index8, 3, "pal.png", 1},
                  {dir + "/bw.png", zvhost::ImageKind::Bitonal, 5, "bw.png", 1}};
  for (std::size_t i = 0; i < 3; ++i) {
    const zvhost::Picture& p = deferred.pictures[i];
    EXPECT_EQ(p.path, pictures[i].path);
    EXPECT_EQ(p.kind, pictures[i].kind);
    EXPECT_EQ(p.line, pictures[i].line);
    EXPECT_EQ(p.file, pictures[i].file);
    EXPECT_EQ(p.uses, pictures[i].uses);
  }
  // The third line reuses picture 0, rgb.png.
  const int expectedPicture[] = {0, 1, 0, 2};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& with = std::get<zvhost::Image>(decoded.items.at(i).what);
    const auto& without = std::get<zvhost::Image>(deferred.items.at(i).what);
    EXPECT_EQ(without.picture, expectedPicture[i]);
    // -1 marks an image that holds its own pixels and no picture.
    EXPECT_EQ(with.picture, -1);
    EXPECT_TRUE(without.pixels.empty());
    EXPECT_FALSE(with.pixels.empty());
    expectSameLine(without, with);
  }
}

// The feed lends each line its picture's pixels as a read with the pixels
// holds them, decoding one picture ahead on its thread or each when asked
// for; a picture goes once its last line is drawn.
TEST(PictureFeed, LendsThePixelsAReadWithThemHolds) {
  const std::string text = H "image rgb rgb.png at 0,0\n"
                             "image index pal.png at 3,4 size 10,4\n"
                             "shared rgb rgb.png at 1,1 format 4 transparent true\n"
                             "image rgb rgba16.png at 0,0\n"
                             "image bitonal bw.png at 0,0\n";
  Drawing decoded, deferred;
  readBothWays(text, decoded, deferred);
  // Pictures held while each line is drawn and after it: rgb.png stays for
  // the third line. Decoding ahead holds at most one more.
  const int heldWhileDrawn[] = {1, 2, 1, 1, 1};
  const int heldAfter[] = {1, 1, 0, 0, 0};
  // Each mode gets a fresh feed over the same deferred drawing.
  for (const bool ahead : {true, false}) {
    SCOPED_TRACE(ahead ? "ahead" : "when asked for");
    zvhost::PictureFeed feed(deferred, ahead);
    for (std::size_t i = 0; i < deferred.items.size(); ++i) {
      const auto& line = std::get<zvhost::Image>(deferred.items[i].what);
      const auto& expected = std::get<zvhost::Image>(decoded.items[i].what);
      std::string why;
      // acquire returns the lent image, or null with the reason in why. Each acquire is paired
      // with a release after the line is drawn, which is what lets the feed drop a picture.
      const zvhost::Image* lent = feed.acquire(line, why);
      ASSERT_NE(lent, nullptr) << why;
      EXPECT_EQ(lent->pixels, expected.pixels) << i;
      expectSameLine(*lent, expected);
      const int held = feed.held();
      EXPECT_GE(held, heldWhileDrawn[i]) << i;
      // Decoding ahead may hold one picture beyond those the drawn lines need.
      EXPECT_LE(held, heldWhileDrawn[i] + (ahead ? 1 : 0)) << i;
      feed.release(line);
      const int after = feed.held();
      EXPECT_GE(after, heldAfter[i]) << i;
      EXPECT_LE(after, heldAfter[i] + (ahead ? 1 : 0)) << i;
    }
    // Once every line is released, no picture is held in either mode.
    EXPECT_EQ(feed.held(), 0);
  }
}

// Compressed pixels damaged under sound checksums pass a read for a plot;
// decoding them refuses the line with the text a read with the pixels
// gives, and the feed still ends cleanly with a picture decoded ahead.
TEST(PictureFeed, APictureDamagedInsideRefusesItsLineWhenDecoded) {
  const std::string text = H "image rgb rgb.png at 0,0\n"
                             "image rgb inflate.png at 0,0\n"
                             "image index pal.png at 0,0\n";
  // The feed's reason carries no file name or line, unlike the read's formatted message.
  const std::string refusal = "the image \"inflate.png\" is refused by libpng: IDAT: invalid block type";
  EXPECT_EQ(read(text), "t.zvd:3: " + refusal);
  Drawing deferred;
  // Checksums and sizes are sound, so a read that defers the pixels accepts the drawing.
  ASSERT_EQ(read(text, deferred, ImagePixels::Deferred), "");
  for (const bool ahead : {true, false}) {
    SCOPED_TRACE(ahead ? "ahead" : "when asked for");
    zvhost::PictureFeed feed(deferred, ahead);
    std::string why;
    const auto& first = std::get<zvhost::Image>(deferred.items.at(0).what);
    ASSERT_NE(feed.acquire(first, why), nullptr) << why;
    feed.release(first);
    // The loop ends without acquiring pal.png, so in the ahead mode the feed is destroyed while
    // that picture may already be decoding or decoded.
    EXPECT_EQ(feed.acquire(std::get<zvhost::Image>(deferred.items.at(1).what), why), nullptr);
    EXPECT_EQ(why, refusal);
  }
}

// The direct decode of 8-bit RGB and RGBA gives libpng's pixels for every
// filter (each alone and libpng's mix) over every byte value with varied
// neighbours and over noise, at widths that leave a pixel or more on the
// left; and libpng's refusal where the compressed data are damaged.
TEST(PngDecoder, DirectGivesLibpngsPixels) {
  const std::string dir = ImageFolder::path() + "/direct";
  fs::create_directories(dir);
  // A fixed seed makes the noise images the same on every run.
  std::mt19937 noise(31);
  struct Size {
    int w, h;
    bool random;
  };
  // A cube face per pair of channels (R = x, G = y, B = x ^ y, A = x + y),
  // noise, one pixel wide, and an odd width.
  const Size sizes[] = {{256, 256, false}, {97, 211, true}, {1, 6000, true}, {333, 77, false}};
  // PNG_ALL_FILTERS lets libpng choose a filter for each row, giving the mix.
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                         PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
  int n = 0;
  for (const int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : 4;
    for (const Size& size : sizes) {
      for (const int f : filters) {
        // The last field is the filter the writer uses.
        zvtest::PngSpec spec{size.w, size.h, type, 8, false, {}, {}, f};
        for (int y = 0; y < size.h; ++y) {
          std::vector<std::uint8_t> row;
          for (int x = 0; x < size.w; ++x) {
            // With the 256 x 256 size, x and y are 0..255 and x + y reaches 510; the cast keeps
            // its low 8 bits.
            const int v[4] = {x, y, x ^ y, x + y};
            for (int c = 0; c < channels; ++c)
              row.push_back(static_cast<std::uint8_t>(size.random ? noise() : static_cast<unsigned>(v[c])));
          }
          spec.rows.push_back(std::move(row));
        }
        // n numbers the files in order, so 0.png is RGB, 256 x 256, without filtering; it is
        // reused below.
        const std::string path = dir + "/" + std::to_string(n++) + ".png";
        ASSERT_TRUE(zvtest::writePng(path, spec));
        // The case the direct decode takes: a stream of the 32 KiB window.
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The first byte of the zlib stream is its CMF, and a high nibble of 7 means a 2^15-byte,
        // that is 32 KiB, window.
        ASSERT_EQ(static_cast<unsigned char>(bytes.at(bytes.find("IDAT") + 4)) >> 4, 7u) << path;
        zvhost::Image direct, reference;
        std::string why;
        // Each decode subtracts its pixels from the budget it is given.
        std::uint64_t budget = zvhost::kMaxDrawingImagePixels;
        ASSERT_TRUE(zvhost::decodePngPixels(path, zvhost::ImageKind::Rgb32, budget, direct, why,
                                            nullptr, zvhost::PngDecoder::Direct)) << why;
        ASSERT_TRUE(zvhost::decodePngPixels(path, zvhost::ImageKind::Rgb32, budget, reference, why,
                                            nullptr, zvhost::PngDecoder::Libpng)) << why;
        // Both decodes share one budget, so w * h is taken twice.
        EXPECT_EQ(budget, zvhost::kMaxDrawingImagePixels - 2u * static_cast<std::uint64_t>(size.w) * static_cast<std::uint64_t>(size.h));
        ASSERT_EQ(direct.pixels.size(), reference.pixels.size()) << path;
        EXPECT_TRUE(direct.pixels == reference.pixels) << path << " filter " << f;
        EXPECT_EQ(direct.row_bytes, reference.row_bytes);
        EXPECT_EQ(direct.width, reference.width);
        EXPECT_EQ(direct.height, reference.height);
      }
    }
  }
  // Files libpng refuses that the direct decode would take but for one
  // thing: both give libpng's refusal.
  std::ifstream in(dir + "/0.png", std::ios::binary);
  const std::string sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Damaged compressed pixels under a sound checksum.
  std::string damaged = sound;
  const std::size_t type = damaged.find("IDAT");
  // Reads only the two low bytes of the big-endian length before "IDAT", which holds while that
  // chunk is under 65536 bytes.
  const std::size_t length = static_cast<unsigned char>(damaged[type - 2]) << 8 | static_cast<unsigned char>(damaged[type - 1]);
  // Overwrites 40 bytes of the compressed data, starting 100 bytes in.
  for (std::size_t i = 100; i < 140; ++i) damaged[type + 4 + i] = '\xFF';
  // The rebuilt chunk gets a new checksum over the damaged data, so only inflating finds the
  // damage. Its size is unchanged, so replace puts it exactly over the old chunk, starting at its
  // length field.
  const std::string chunk = pngChunk("IDAT", damaged.substr(type + 4, length));
  damaged.replace(type - 4, chunk.size(), chunk);
  // A chunk after the image data whose type is no name (libpng checks every
  // chunk's type, even one it passes over; the direct decode once drew the
  // picture).
  std::string misnamed = sound;
  // Chunk type bytes must be letters, and '1' is not; the chunk goes just before IEND.
  misnamed.insert(misnamed.find("IEND") - 4, pngChunk("a1bc", "xyz"));
  const struct {
    const char* name;
    const std::string& bytes;
    std::string refusal;  // its start
  } refused[] = {
      {"damaged", damaged, "is refused by libpng: "},
      {"misnamed", misnamed, "is refused by libpng: a[31]bc: invalid chunk type"},
  };
  // Both decoders must fail with identical text. For the damaged file only the common start is
  // fixed, since the rest comes from the inflate error.
  for (const auto& r : refused) {
    const std::string path = dir + "/" + r.name + ".png";
    std::ofstream(path, std::ios::binary) << r.bytes;
    std::string directWhy, referenceWhy;
    zvhost::Image image;
    std::uint64_t budget = zvhost::kMaxDrawingImagePixels;
    EXPECT_FALSE(zvhost::decodePngPixels(path, zvhost::ImageKind::Rgb32, budget, image, directWhy,
                                         nullptr, zvhost::PngDecoder::Direct)) << r.name;
    EXPECT_FALSE(zvhost::decodePngPixels(path, zvhost::ImageKind::Rgb32, budget, image,
                                         referenceWhy, nullptr, zvhost::PngDecoder::Libpng)) << r.name;
    EXPECT_EQ(directWhy, referenceWhy) << r.name;
    // rfind with position 0 tests that the text starts with the expected part.
    EXPECT_EQ(directWhy.rfind(r.refusal, 0), 0u) << directWhy;
  }
}

TEST(DrawingReader, FilesAndImagePathsFromTheDrawingsFolder) {
  const std::string dir = ImageFolder::path() + "/sub";
  fs::create_directories(dir + "/img");
  fs::copy_file(ImageFolder::path() + "/rgb.png", dir + "/img/p.png",
                fs::copy_options::overwrite_existing);
  // The first image name is relative and resolves against the drawing's own folder; the second is
  // absolute. Both must give the same path.
  std::ofstream(dir + "/d.zvd") << H "image rgb img/p.png at 0,0\n"
                                     "image rgb " +
                                       dir + "/img/p.png at 0,0\n";
  Drawing d;
  DrawingError error;
  ASSERT_TRUE(zvhost::readDrawing(dir + "/d.zvd", d, error)) << error.what;
  EXPECT_EQ(std::get<zvhost::Image>(d.items.at(0).what).path, dir + "/img/p.png");
  EXPECT_EQ(std::get<zvhost::Image>(d.items.at(1).what).path, dir + "/img/p.png");

  // A missing drawing file reports the system's reason with no line number.
  EXPECT_FALSE(zvhost::readDrawing(dir + "/none.zvd", d, error));
  EXPECT_EQ(zvhost::formatDrawingError("none.zvd", error),
            "none.zvd: cannot be read (No such file or directory)");
  // Naming a directory as the drawing fails at reading, with the system's reason.
  EXPECT_FALSE(zvhost::readDrawing(dir, d, error));
  EXPECT_EQ(zvhost::formatDrawingError("sub", error), "sub: cannot be read (Is a directory)");
}

}  // namespace
