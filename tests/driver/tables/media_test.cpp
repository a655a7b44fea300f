// Fallback media table: ids, categories by type code, names by id.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>

#include "build_cases.h"
#include "zv/tables.h"

namespace zv::tables {
namespace {

using testing::kAllBuilds;

// A failed insert means a duplicate id, printed in hex; categories must lie in 0 to 8, with 7 left
// unused.
TEST(FallbackMedia, HundredAndFourRowsWithUniqueIds) {
  ASSERT_EQ(kFallbackMedia.size(), 104u);
  std::set<std::uint32_t> ids;
  for (const FallbackMediaRow& row : kFallbackMedia) {
    EXPECT_TRUE(ids.insert(row.mediaId).second) << std::hex << row.mediaId;
    EXPECT_GE(row.category, 0);
    EXPECT_LE(row.category, 8);
    EXPECT_NE(row.category, 7) << "category 7 has no media in the fallback table";
  }
}

struct TypeCase {
  std::int32_t type;
  int category;
};

TEST(FallbackMedia, TypeCodeGivesTheCategoryOfItsGroup) {
  // Each code in a row's type list gives that row's category; codes in no row, negative codes and
  // the int extremes give -1.
  const TypeCase cases[] = {
      {3, 0},                                 // plain papers, postcard, newsprint, OHP
      {38, 2}, {39, 2},                       // photo papers
      {36, 1}, {37, 1},                       // coated papers
      {13, 5}, {40, 5}, {44, 5}, {4, 5},      // films
      {14, 8},                                // special media and proof papers
      {45, 4},                                // cloths
      {52, 3},                                // fine-art papers
      {8, 6},                                 // POP board
      // Types in no row give no category.
      {0, -1}, {1, -1}, {2, -1}, {5, -1}, {99, -1}, {255, -1}, {-1, -1},
      {INT_MAX, -1}, {INT_MIN, -1},
  };
  for (const TypeCase& c : cases) EXPECT_EQ(mediaCategoryOfType(c.type), c.category) << c.type;
}

TEST(FallbackMedia, TypeCodeSetsOfDifferentCategoriesDoNotOverlap) {
  // Otherwise the category would depend on the order of the rows.
  std::map<std::int32_t, int> categoryOfType;
  for (const FallbackMediaRow& row : kFallbackMedia)
    for (std::int32_t type : row.typeCodes) {
      // emplace keeps the first category seen for a type, so a later row that lists the same type
      // under another category fails the next check.
      auto [it, added] = categoryOfType.emplace(type, row.category);
      EXPECT_EQ(it->second, row.category) << "type " << type;
    }
  // Every type gathered from the rows must map back to its category through the lookup itself.
  for (const auto& [type, category] : categoryOfType)
    EXPECT_EQ(mediaCategoryOfType(type), category) << type;
}

struct IdCase {
  std::uint32_t id;
  int row;
};

TEST(FallbackMedia, RowOfId) {
  // Rows count from 0 in table order; 0x1D001 and 0xFFFFD001 share their low 16 bits with 0xD001
  // at row 101, so they give -1 only if the whole id is compared.
  const IdCase cases[] = {
      {0x100, 0},    {0x202, 11},  {0x300, 12},  {0x614, 32},  {0x400, 33}, {0x610, 50},
      {0x700, 51},   {0x802, 55},  {0x900, 56},  {0xC0A, 76},  {0xD00, 77}, {0xF09, 90},
      {0xB00, 91},   {0xB09, 100}, {0xD001, 101}, {0x110, 102}, {0x113, 103},
      // Ids in no row.
      {0, -1}, {0x109, -1}, {0x30E, -1}, {0x602, -1}, {0xC09, -1}, {0xF00, -1},
      {0xFFFF, -1}, {0xFFFFD001, -1}, {0x1D001, -1},
  };
  for (const IdCase& c : cases) EXPECT_EQ(fallbackMediaRowOfId(c.id), c.row) << std::hex << c.id;
}

class FallbackNames : public ::testing::TestWithParam<BuildIndex> {};
INSTANTIATE_TEST_SUITE_P(AllBuilds, FallbackNames, ::testing::ValuesIn(kAllBuilds),
                         testing::BuildName);

TEST_P(FallbackNames, EveryRowHasADistinctNameThatFits) {
  const Tables t(GetParam());
  std::set<std::string_view> names;
  // The lookup by id and the lookup by row index must give the same name for every row.
  for (std::size_t i = 0; i < kFallbackMedia.size(); ++i) {
    const std::string_view name = t.fallbackMediaName(kFallbackMedia[i].mediaId);
    EXPECT_EQ(name, t.fallbackMediaNameAt(static_cast<int>(i)));
    EXPECT_FALSE(name.empty()) << i;
    // The byte length plus the terminating NUL must fit a 64-byte field, the same limit the
    // generator enforces on the masters.
    EXPECT_LE(name.size() + 1, 64u) << i;
    EXPECT_TRUE(names.insert(name).second) << "duplicate name at row " << i;
  }
  // 0x109 is in no row, and rows -1 and 104 lie outside the 104 rows, so all three give empty
  // names.
  EXPECT_TRUE(t.fallbackMediaName(0x109).empty());
  EXPECT_TRUE(t.fallbackMediaNameAt(-1).empty());
  EXPECT_TRUE(t.fallbackMediaNameAt(104).empty());
}

TEST(FallbackNames, GenericRowsNameTheirKind) {
  // Same words as the category names of each build.
  EXPECT_EQ(Tables(BuildIndex::ja10).fallbackMediaName(0x100),
            Tables(BuildIndex::ja10).categoryText(0));  // 普通紙
  EXPECT_EQ(Tables(BuildIndex::de10).fallbackMediaName(0x400),
            Tables(BuildIndex::de10).categoryText(1));  // Beschichtetes Papier
  EXPECT_EQ(Tables(BuildIndex::fr9).fallbackMediaName(0xD001),
            Tables(BuildIndex::fr9).categoryText(6));  // Affiche PV
  // This build's name is compared as raw bytes.
  EXPECT_EQ(Tables(BuildIndex::zh10).fallbackMediaName(0x100), "\xC6\xD5\xCD\xA8\xD6\xBD");
}

}  // namespace
}  // namespace zv::tables
