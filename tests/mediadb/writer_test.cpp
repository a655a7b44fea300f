// The writer's text descriptions: statements, hand-given streams, errors.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using namespace mdbtest;

// Checks the mk text description format. parseDescription reads the text, and writeDescription
// writes each 'cip' or 'med' file into a directory and returns their paths, with the CIP first.
// The tests load that first file and query it with the clip3 calls. They cover header fields,
// names by code and by index, print-mode params, plain and LZ-token items, a companion with a
// tail, and errors that name the line. In this description, item 14 unpacks to the 7-byte input
// gamma and item 5 to the 6-byte output gamma. Item 5's match distance of 0 makes its size
// readable but its fetch fail.
const char kDescription[] = R"(# two media, one compressed item given as tokens
cip ZVMDB7AM.CIP
header format=3.0 data=2.5 release=20270101 revision=B02 code=0x1234
languages JA DE
section 13 value 0x99
item 3 plain string csc1 table
item 14 lz tokens L:61 L:62 M:5,2 unpacked=7
item 5 lz tokens L:61 M:5,0 unpacked=6
media 0x100 type=3 class=1 support=0x1,0x2 selected=4
name JA \x95\x81\x92\xCA
name 1 Normal
mode 4 quality=0x1B default=4,2,0
method 2
res 2 params=2,9,0,0,0,0 tableset=1 csc1=1 outgamma=1
media 0x200 length=46
)";

TEST(Description, WritesWhatItSays) {
  TempDir dir;
  const auto files = mk::writeDescription(mk::parseDescription(kDescription), dir.path());
  ASSERT_EQ(files.size(), 1u);
  const auto image = loadImage(files[0]);
  ASSERT_FALSE(image.empty());
  Clip3DbInfo info{};
  ASSERT_TRUE(clip3GetDbInfo(image.data(), &info));
  EXPECT_STREQ(info.dataVersion, "2.5");
  EXPECT_STREQ(info.revisionText, "B02");
  EXPECT_EQ(info.databaseCode, 0x1234);
  // Media 0x200 is given only a length, yet it still counts as a second medium.
  EXPECT_EQ(clip3CountMedia(image.data()), 2);
  char text[64];
  ASSERT_EQ(clip3GetMediaName(image.data(), 0x100, "JA", text), 4);
  EXPECT_EQ(std::string(text, 4), "\x95\x81\x92\xCA");
  ASSERT_EQ(clip3GetMediaName(image.data(), 0x100, "DE", text), 6);
  uint16_t params[6];
  ASSERT_TRUE(clip3GetPrintModeParams(image.data(), 0x100, 2, 2, params));
  EXPECT_EQ(params[1], 9);
  const Clip3TableSelector sel{2, 2, 1};
  // The zeroed buffer terminates the 10 bytes fetched, so EXPECT_STREQ can compare them.
  char csc1[32] = {};
  ASSERT_EQ(clip3GetCsc1Table(image.data(), 0x100, &sel, csc1, sizeof csc1), 10u);
  EXPECT_STREQ(csc1, "csc1 table");
  uint8_t ingamma[7];
  ASSERT_EQ(clip3GetInGammaTable(image.data(), ingamma, 7), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ingamma), 7), "abababa");
  uint8_t outgamma[6];
  EXPECT_EQ(clip3GetOutGammaTable(image.data(), 0x100, &sel, nullptr, 0), 6u);
  // The size comes from unpacked=6, but unpacking fails on the distance-0 match, so nothing is
  // fetched.
  EXPECT_EQ(clip3GetOutGammaTable(image.data(), 0x100, &sel, outgamma, 6), 0u) << "distance 0 in the stream";
  uint32_t value = 0;
  ASSERT_TRUE(clip3GetSection13Value(image.data(), &value));
  EXPECT_EQ(value, 0x99u);
}

TEST(Description, CompanionAndTail) {
  const char text[] = R"(cip ZVMDB7AM.CIP
languages JA
media 0x100
name JA main
med baseDB7A.med headeroffset=200
languages JA
media 0x100
name JA renamed
media 0xD001 attributes=0x8
name JA own
tail 0xD001
languages JA
)";
  TempDir dir;
  const auto files = mk::writeDescription(mk::parseDescription(text), dir.path());
  // One file is written for 'cip' and one for 'med'.
  ASSERT_EQ(files.size(), 2u);
  const auto image = loadImage(files[0]);
  ASSERT_FALSE(image.empty());
  char name[64];
  // The main file names 0x100 "main" (4 bytes), but the lookup returns 7, the length of "renamed"
  // from the companion.
  ASSERT_EQ(clip3GetMediaName(image.data(), 0x100, "JA", name), 7);
  ASSERT_EQ(clip3GetMediaName(image.data(), 0xD001, "JA", name), 3);
  EXPECT_EQ(clip3CountTails(image.data()), 1u);
}

TEST(Description, ErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"cip A.CIP\nfrobnicate\n", "line 2: unknown statement"},
      {"media 0x100\n", "line 1: statement before 'cip' or 'med'"},
      {"cip A.CIP\nmedia 0x1\nres 1\n", "line 3: res"},
      {"cip A.CIP\nitem 13 plain hex 00\n", "line 2: items belong"},
      {"cip A.CIP\nitem 3 plain hex 0\n", "line 2: odd number"},
      {"cip A.CIP\nmedia 0xZZ\n", "line 2: bad number"},
      {"cip A.CIP\nitem 3 lz tokens M:2,3000\n", "short match distance"},
  };
  // Each case must throw DescriptionError from either parsing or writing, and the expected text
  // only has to appear within the message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      const auto d = mk::parseDescription(c.text);
      TempDir dir;
      (void)mk::writeDescription(d, dir.path());
      // This line runs only when neither step threw.
      ADD_FAILURE() << "no error";
    } catch (const mk::DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
