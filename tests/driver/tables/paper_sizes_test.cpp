// Paper-size table: rows per host version, codes, prefix match.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "build_cases.h"
#include "zv/tables.h"

namespace zv::tables {
namespace {

using testing::kAllBuilds;

// Linear scan in which the first row holding the key wins; -1 when no row holds it.
int RowOfKey(const Tables& t, std::u16string_view key) {
  for (int i = 0; i < t.paperSizeCount(); ++i)
    if (t.paperSizeKey(i) == key) return i;
  return -1;
}

class PaperSizes : public ::testing::TestWithParam<BuildIndex> {};
INSTANTIATE_TEST_SUITE_P(AllBuilds, PaperSizes, ::testing::ValuesIn(kAllBuilds),
                         testing::BuildName);

TEST_P(PaperSizes, RowCountFollowsTheHostVersion) {
  const Tables t(GetParam());
  // Host-10 builds have 52 rows and host-9 builds 47; the difference of five is exactly the five
  // DIN_C sizes checked below.
  const bool host10 = t.constants().hostVersion == 10;
  EXPECT_EQ(t.paperSizeCount(), host10 ? 52 : 47);
  // The table's row count must agree with the count stored in the build record.
  EXPECT_EQ(t.paperSizeCount(), t.constants().paperSizeCount);
  for (int i = 0; i < t.paperSizeCount(); ++i) {
    EXPECT_FALSE(t.paperSizeName(i).empty()) << i;
    EXPECT_FALSE(t.paperSizeKey(i).empty()) << i;
    // Every real code is positive, which leaves -1 free to mean "no row".
    EXPECT_GT(t.paperSizeCode(i), 0) << i;
  }
  for (std::u16string_view din : {u"DIN_C0", u"DIN_C1", u"DIN_C2", u"DIN_C3", u"DIN_C4"})
    EXPECT_EQ(RowOfKey(t, din) >= 0, host10) << std::string(din.begin(), din.end());
}

struct KeyCase {
  std::u16string_view key;
  int host10Row, host9Row;
  std::int32_t host10Code, host9Code;
};

TEST_P(PaperSizes, RowsAndCodesOfTheEdgeSizes) {
  // Rows and codes are listed per host version: JIS_B4 keeps row 16 but has code 6 on host 10 and
  // 54 on host 9, and INCH_10X15 and INCH_10X12 swap order between the two (41 and 42 against 37
  // and 36).
  const KeyCase cases[] = {
      {u"JIS_B4", 16, 16, 6, 54},
      {u"INCH_20X24", 38, 33, 126, 126},
      {u"INCH_12X16", 51, 46, 130, 130},
      {u"INCH_10X15", 41, 37, 128, 128},
      {u"INCH_10X12", 42, 36, 123, 123},
      {u"PHOTO_8X10", 43, 38, 101, 101},
      {u"ISO_A0", 0, 0, 30, 30},
      {u"ARCH_A", 32, 32, 105, 105},
  };
  const Tables t(GetParam());
  const bool host10 = t.constants().hostVersion == 10;
  for (const KeyCase& c : cases) {
    const int row = RowOfKey(t, c.key);
    EXPECT_EQ(row, host10 ? c.host10Row : c.host9Row) << std::string(c.key.begin(), c.key.end());
    // A key missing from the table gives row -1, whose code is -1, so it fails here as well.
    EXPECT_EQ(t.paperSizeCode(row), host10 ? c.host10Code : c.host9Code);
    // The name of the row finds the row's code again.
    EXPECT_EQ(t.paperSizeCodeOf(t.paperSizeName(row)), t.paperSizeCode(row));
  }
  // The record's jisB4Code must agree with the table, 6 on host 10 and 54 on host 9.
  EXPECT_EQ(t.paperSizeCode(RowOfKey(t, u"JIS_B4")), t.constants().jisB4Code);
}

// Lookup by name takes the first row whose name is a prefix of the text, so an earlier name that
// prefixes a later one would make the later row unreachable.
TEST_P(PaperSizes, NoEarlierNameIsAPrefixOfALaterOne) {
  const Tables t(GetParam());
  std::set<std::u16string_view> names;
  for (int i = 0; i < t.paperSizeCount(); ++i) {
    EXPECT_TRUE(names.insert(t.paperSizeName(i)).second) << "duplicate name at row " << i;
    // The name length in UTF-16 units plus a terminator must fit 64 units.
    EXPECT_LE(t.paperSizeName(i).size() + 1, 64u);
    for (int j = i + 1; j < t.paperSizeCount(); ++j)
      EXPECT_FALSE(t.paperSizeName(j).starts_with(t.paperSizeName(i)))
          << "row " << i << " is a prefix of row " << j;
  }
}

TEST_P(PaperSizes, EveryRowFindsItselfFromItsNameWithASuffix) {
  const Tables t(GetParam());
  for (int i = 0; i < t.paperSizeCount(); ++i) {
    std::u16string configured(t.paperSizeName(i));
    EXPECT_EQ(t.findPaperSizeRow(configured), i);
    // Text after the name does not change the row, so names configured with a suffix still find
    // their size.
    configured += u" (custom margins)";
    EXPECT_EQ(t.findPaperSizeRow(configured), i);
  }
}

TEST_P(PaperSizes, RowOutsideSelectsNoRow) {
  const Tables t(GetParam());
  // 52 is past the end of the host-9 tables and equals the host-10 count, so it lies outside in
  // every build.
  for (int row : {-1, t.paperSizeCount(), 52, INT_MAX, INT_MIN}) {
    EXPECT_TRUE(t.paperSizeName(row).empty()) << row;
    EXPECT_TRUE(t.paperSizeKey(row).empty()) << row;
    EXPECT_EQ(t.paperSizeCode(row), -1) << row;
  }
}

struct PrefixCase {
  BuildIndex build;
  std::u16string_view name;
  std::int32_t code;
};

TEST(PaperSizePrefixMatch, Cases) {
  // Each case asks paperSizeCodeOf for the code of the first row whose name prefixes the text, -1
  // when none does; Poster_30 gives 116 while Poster_300x900 gives 134, so the 134 row must stand
  // earlier; ISO_A gives -1 because it is shorter than any name, and case and a leading space both
  // break the match.
  const PrefixCase cases[] = {
      // The wider variant stands before the plain size, so both are found.
      {BuildIndex::ja10, u"ISO_A3", 1},
      {BuildIndex::ja10, u"ISO_A3_ノビ", 71},
      {BuildIndex::ja10, u"ISO_A3_ノビ (329 x 483 mm)", 71},
      {BuildIndex::ja10, u"ISO_A3 (297 x 420 mm)", 1},
      {BuildIndex::ja10, u"ISO_A2_ノビ", 135},
      {BuildIndex::ja10, u"ISO_A2", 32},
      {BuildIndex::de10, u"ISO_A3+", 71},
      {BuildIndex::de10, u"ISO_A3", 1},
      {BuildIndex::de10, u"ISO_A2+", 135},
      {BuildIndex::ko9, u"ISO_A3+", 71},
      {BuildIndex::ja10, u"四切_ワイド", 128},
      {BuildIndex::ja10, u"四切", 123},
      {BuildIndex::ja10, u"小半切", 130},
      {BuildIndex::ja10, u"大全", 126},
      {BuildIndex::de10, u"Poster_300x900", 134},
      {BuildIndex::de10, u"Poster_30", 116},
      {BuildIndex::ru9, u"Плакат_300x900", 134},
      {BuildIndex::ru9, u"10''x12''", 123},
      {BuildIndex::ru9, u"10''x15''", 128},
      {BuildIndex::ru9, u"JIS_B4", 54},
      {BuildIndex::ja10, u"JIS_B4", 6},
      {BuildIndex::es10, u"Foto_US", 127},
      {BuildIndex::zh10, u"美国照片纸", 127},
      {BuildIndex::de10, u"DIN_C2", 43},
      // Host-9 builds have no DIN_C sizes.
      {BuildIndex::fr9, u"DIN_C2", -1},
      // Unknown, empty, shortened and differently cased names match nothing.
      {BuildIndex::ja10, u"", -1},
      {BuildIndex::ru9, u"", -1},
      {BuildIndex::de10, u"Custom 1000 x 2000", -1},
      {BuildIndex::de10, u"ISO_A", -1},
      {BuildIndex::de10, u"iso_a3", -1},
      {BuildIndex::de10, u" ISO_A3", -1},
      // The Japanese names are not in the other builds.
      {BuildIndex::de10, u"四切", -1},
      {BuildIndex::ja10, u"ISO_A3+", 1},  // "ISO_A3" is its prefix in the Japanese table
  };
  // A fresh Tables is built for every lookup; on failure the row found by findPaperSizeRow is
  // printed next to the build id.
  for (const PrefixCase& c : cases) {
    EXPECT_EQ(Tables(c.build).paperSizeCodeOf(c.name), c.code)
        << BuildRecord(c.build).id << " row " << Tables(c.build).findPaperSizeRow(c.name);
  }
}

}  // namespace
}  // namespace zv::tables
