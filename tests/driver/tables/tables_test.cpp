// Option tables, model and file names, categories and messages.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "build_cases.h"
#include "zv/tables.h"

namespace zv::tables {
namespace {

using testing::kAllBuilds;

// Expected code for each row of one option table, listed in row order.
struct OptionCase {
  OptionTable table;
  std::vector<std::int32_t> codes;  // by row
};

const OptionCase kOptionCases[] = {
    {OptionTable::ColourMatch, {1, 3, 2, 0}},
    {OptionTable::Brightness, {-10, -5, 0, 5, 10}},
    {OptionTable::CadProfile, {0, 1, 2, 3, 4, 5}},
    // Codes are not in row order: page drying row 2 is 33, row 3 is 4.
    {OptionTable::DryPage, {2, 3, 33, 4, 34, 6, 7, 8, 9}},
    {OptionTable::DryScan, {2, 3, 10, 11, 12, 13, 14}},
    {OptionTable::LeadMargin, {2, 35, 17}},
    {OptionTable::CutSpeed, {2, 32, 21, 27}},
};

TEST(OptionTables, RowsCarryTheirCodes) {
  for (const OptionCase& c : kOptionCases) {
    SCOPED_TRACE(static_cast<int>(c.table));
    // ASSERT ends the case before codes is indexed past its end when the counts differ.
    ASSERT_EQ(optionRowCount(c.table), static_cast<int>(c.codes.size()));
    for (std::size_t row = 0; row < c.codes.size(); ++row)
      EXPECT_EQ(optionCode(c.table, static_cast<int>(row)), c.codes[row]) << "row " << row;
  }
}

// Code 2 stands in row 0 of each of these four tables.
TEST(OptionTables, RowZeroOfDryingMarginAndCutIsThePrintersOwnSetting) {
  for (OptionTable t : {OptionTable::DryPage, OptionTable::DryScan, OptionTable::LeadMargin,
                        OptionTable::CutSpeed})
    EXPECT_EQ(optionCode(t, 0), 2);
}

TEST(OptionTables, RowOutsideSelectsNoRow) {
  for (const OptionCase& c : kOptionCases) {
    const int n = static_cast<int>(c.codes.size());
    // n and n+1 lie just past the last row; the text lookup of every build must also be empty
    // there.
    for (int row : {-1, n, n + 1, INT_MAX, INT_MIN}) {
      EXPECT_EQ(optionCode(c.table, row), -1) << static_cast<int>(c.table) << " row " << row;
      for (BuildIndex b : kAllBuilds) EXPECT_TRUE(Tables(b).optionText(c.table, row).empty());
    }
  }
  // One past the last table index: no rows, code -1 and no text.
  const auto unknown = static_cast<OptionTable>(kOptionTableCount);
  EXPECT_EQ(optionRowCount(unknown), 0);
  EXPECT_EQ(optionCode(unknown, 0), -1);
  EXPECT_TRUE(Tables(BuildIndex::ja10).optionText(unknown, 0).empty());
}

class PerBuild : public ::testing::TestWithParam<BuildIndex> {};
INSTANTIATE_TEST_SUITE_P(AllBuilds, PerBuild, ::testing::ValuesIn(kAllBuilds), testing::BuildName);

TEST_P(PerBuild, EveryOptionRowHasAText) {
  const Tables t(GetParam());
  for (const OptionCase& c : kOptionCases)
    for (int row = 0; row < optionRowCount(c.table); ++row)
      EXPECT_FALSE(t.optionText(c.table, row).empty()) << static_cast<int>(c.table) << " " << row;
  for (int row = 0; row < kQualityRows; ++row) {
    EXPECT_FALSE(t.qualityText(QualitySet::A, row).empty());
    EXPECT_FALSE(t.qualityText(QualitySet::B, row).empty());
  }
  // Priority has two rows and colour mode four; the index just past each end, and -1 for colour
  // mode, give empty texts below.
  for (int row = 0; row < 2; ++row) EXPECT_FALSE(t.priorityText(row).empty());
  for (int row = 0; row < 4; ++row) EXPECT_FALSE(t.colourModeText(row).empty());
  // Row 3 is one past the three quality rows.
  for (int row : {-1, 3}) {
    EXPECT_TRUE(t.qualityText(QualitySet::A, row).empty());
    EXPECT_TRUE(t.qualityText(QualitySet::B, row).empty());
  }
  // The value 2 is neither A nor B.
  EXPECT_TRUE(t.qualityText(static_cast<QualitySet>(2), 0).empty());
  EXPECT_TRUE(t.priorityText(2).empty());
  EXPECT_TRUE(t.colourModeText(4).empty());
  EXPECT_TRUE(t.colourModeText(-1).empty());
}

TEST_P(PerBuild, CategoriesNineNamedRowsAndAnEmptyTenth) {
  const Tables t(GetParam());
  // Row 9 exists yet is empty in every build; rows 10 and -1 lie outside.
  for (int row = 0; row < 9; ++row) EXPECT_FALSE(t.categoryText(row).empty()) << row;
  EXPECT_TRUE(t.categoryText(9).empty());
  EXPECT_TRUE(t.categoryText(10).empty());
  EXPECT_TRUE(t.categoryText(-1).empty());
}

TEST_P(PerBuild, MessagesTwoAndThreeHoldExactlyOnePercentS) {
  const Tables t(GetParam());
  for (Message m : {Message::DriverNotInstalled, Message::DriverError}) {
    const std::u16string_view text = t.message(m);
    std::size_t conversions = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == u'%') ++conversions;
    // Exactly one '%' together with a found "%s" means the single conversion is %s, filled by one
    // string argument.
    EXPECT_EQ(conversions, 1u) << static_cast<int>(m);
    const std::size_t at = text.find(u"%s");
    EXPECT_NE(at, std::u16string_view::npos);
  }
  // No other message is a format.
  for (int i = 0; i < kMessageCount; ++i) {
    const auto m = static_cast<Message>(i);
    EXPECT_FALSE(t.message(m).empty()) << i;
    if (m != Message::DriverNotInstalled && m != Message::DriverError) {
      // Any '%' in the other messages fails here.
      EXPECT_EQ(t.message(m).find(u'%'), std::u16string_view::npos) << i;
    }
  }
  // One past the last message and -1 both give empty text.
  EXPECT_TRUE(t.message(static_cast<Message>(kMessageCount)).empty());
  EXPECT_TRUE(t.message(static_cast<Message>(-1)).empty());
}

TEST_P(PerBuild, MessagesAgreeWithTheBuildRecord) {
  const Tables t(GetParam());
  // The two message texts must match the record's strings character for character.
  EXPECT_EQ(t.message(Message::HelpFile), std::u16string_view(t.constants().helpFile));
  EXPECT_EQ(t.message(Message::SheetCaption), std::u16string_view(t.constants().sheetCaption));
}

// What each deliverable hands to the media database, the support library,
// the paper detail dialog and the host differs by language and host version.
struct BuildCase {
  BuildIndex build;
  unsigned ansiCodePage;
  std::uint16_t resourceLanguage;
  std::string_view mediaNameLanguage;
  int supportLanguageCode, supportKey1, supportKey2;
  std::u16string_view treeRootText;
  // Host-10 rows carry 1252 here; host-9 rows carry kThreadAnsiCodePage.
  unsigned modelNameCodePage;
  std::u16string_view resourceMissing;
};

TEST(BuildRecords, PerBuildConstants) {
  // ja10, zh10 and ko9 expect the first text, the other builds the second.
  constexpr std::u16string_view kMissingJa = u"リソースＤＬＬが不明です: ZVHPGL9Res.dll";
  constexpr std::u16string_view kMissingEn = u"DLL not found: ZVHPGL9Res.dll";
  const BuildCase cases[] = {
      {BuildIndex::ja10, 932, 0x411, "JA", 1, 'S', 'M', u"用紙の種類", 1252, kMissingJa},
      {BuildIndex::de10, 1252, 0x407, "DE", 5, 'F', 'Z', u"Medientyp", 1252, kMissingEn},
      {BuildIndex::zh10, 936, 0x804, "SC", 7, 'S', 'M', u"介质类型", 1252, kMissingJa},
      {BuildIndex::it10, 1252, 0x410, "IT", 4, 'Z', 'M', u"Tipo carta", 1252, kMissingEn},
      {BuildIndex::es10, 1252, 0x40a, "ES", 6, 'F', 'A', u"Tipo papel", 1252, kMissingEn},
      // Host-9 builds carry the model name in the thread's ANSI code page.
      {BuildIndex::ko9, 949, 0x412, "KO", 8, 'S', 'M', u"용지 종류", kThreadAnsiCodePage,
       kMissingJa},
      {BuildIndex::fr9, 1252, 0x40c, "FR", 3, 'F', 'M', u"Type papier", kThreadAnsiCodePage,
       kMissingEn},
      // The Russian resources are tagged English; its keys are those of "ж" and "д".
      {BuildIndex::ru9, 1251, 0x409, "RU", 9, 186, 'L', u"Тип носителя", kThreadAnsiCodePage,
       kMissingEn},
  };
  for (const BuildCase& c : cases) {
    // The record of each build must point back to its own index.
    const BuildConstants& b = BuildRecord(c.build);
    SCOPED_TRACE(b.id);
    EXPECT_EQ(b.index, c.build);
    EXPECT_EQ(b.ansiCodePage, c.ansiCodePage);
    EXPECT_EQ(b.resourceLanguage, c.resourceLanguage);
    EXPECT_EQ(std::string_view(b.mediaNameLanguage), c.mediaNameLanguage);
    EXPECT_EQ(b.supportLanguageCode, c.supportLanguageCode);
    EXPECT_EQ(b.supportKey1, c.supportKey1);
    EXPECT_EQ(b.supportKey2, c.supportKey2);
    EXPECT_EQ(std::u16string_view(b.treeRootText), c.treeRootText);
    EXPECT_EQ(b.modelNameCodePage, c.modelNameCodePage);
    EXPECT_EQ(std::u16string_view(b.resourceMissing), c.resourceMissing);
    // The file version depends only on the host version, one string for each.
    EXPECT_EQ(std::u16string_view(b.fileVersion),
              b.hostVersion == 10 ? u"10.0.45.0.100" : u"9.1.51.0");
  }
}

TEST(DeviceNames, OnlyRowZeroNamesAModel) {
  // Only id 0 names a model and a media database file.
  EXPECT_EQ(deviceModelName(0), u"qRT480");
  EXPECT_EQ(mediaDbFileName(0), u"\\ZVMDB7AM.CIP");
  // Ids 1 to 3 are device rows for deviceRowOf yet name neither; 4 and the int extremes lie
  // outside.
  for (int id : {1, 2, 3, 4, -1, INT_MAX, INT_MIN}) {
    EXPECT_TRUE(deviceModelName(id).empty()) << id;
    EXPECT_TRUE(mediaDbFileName(id).empty()) << id;
  }
}

// A Device_ID setting is stored outside input: only the table's rows name a
// device, anything else none (and so no model and no database).
TEST(SharedRules, DeviceRowOfASetting) {
  // 0x100000000 would become 0, which is row 0, if cut to 32 bits, so its -1 shows the whole
  // 64-bit value is checked.
  const std::pair<long long, int> cases[] = {
      {0, 0}, {3, 3}, {4, -1}, {-1, -1}, {LLONG_MAX, -1}, {LLONG_MIN, -1}, {0x100000000LL, -1}};
  for (const auto& [setting, row] : cases) EXPECT_EQ(deviceRowOf(setting), row) << setting;
}

TEST(SharedRules, QualitySetOfTheMediasFlags) {
  // Only bit 0x100 decides: 0x1B and 0xFFFFFEFF lack it and give A, while 0x100, 0x11B and
  // 0xFFFFFFFF have it and give B.
  const std::pair<std::uint32_t, QualitySet> cases[] = {
      {0x0, QualitySet::A},     {0x1B, QualitySet::A},       {0x100, QualitySet::B},
      {0x11B, QualitySet::B},   {0xFFFFFEFF, QualitySet::A}, {0xFFFFFFFF, QualitySet::B}};
  for (const auto& [flags, set] : cases) EXPECT_EQ(qualitySetOf(flags), set) << flags;
}

TEST(SharedRules, MediaDatabaseFormat) {
  // All four bytes count: a space in place of the closing NUL is refused just as the other
  // versions are.
  const char known[4] = {'3', '.', '0', '\0'};
  const char others[][4] = {{'3', '.', '0', ' '}, {'3', '.', '1', '\0'}, {'2', '.', '0', '\0'},
                            {'\0', '\0', '\0', '\0'}};
  EXPECT_TRUE(isMediaDbFormat(known));
  for (const auto& v : others) EXPECT_FALSE(isMediaDbFormat(v)) << std::string(v, 4);
}

// Texts that look odd but are the system's own and must stay as they are.
struct OddText {
  BuildIndex build;
  OptionTable table;
  int row;
  std::string bytes;
};

TEST(OptionTexts, OdditiesAreKept) {
  // Expected texts are written as raw bytes, so a trailing space or a row in another language is
  // compared exactly.
  const OddText cases[] = {
      // Trailing space of the Korean colour-matching row.
      {BuildIndex::ko9, OptionTable::ColourMatch, 0,
       "\xC8\xAD\xB8\xE9\x20\xBB\xF6\xC3\xB3\xB7\xB3\x20"},
      // English rows in the Russian brightness table.
      {BuildIndex::ru9, OptionTable::Brightness, 1, "Slightly Dark"},
      {BuildIndex::ru9, OptionTable::Brightness, 3, "Slightly Bright"},
      {BuildIndex::ru9, OptionTable::DryPage, 1, "\xCD\xE5\xF2"},  // "Нет"
      {BuildIndex::ja10, OptionTable::DryPage, 0,
       "\x83\x70\x83\x6C\x83\x8B\x97\x44\x90\xE6"},  // "パネル優先"
  };
  for (const OddText& c : cases)
    EXPECT_EQ(Tables(c.build).optionText(c.table, c.row), c.bytes)
        << BuildRecord(c.build).id << " " << static_cast<int>(c.table) << " " << c.row;
  // These category texts stay in English in their builds.
  EXPECT_EQ(Tables(BuildIndex::ru9).categoryText(0), "Plain Paper");
  EXPECT_EQ(Tables(BuildIndex::de10).categoryText(4), "Cloth");
  // The space after the final full stop is part of these messages.
  EXPECT_TRUE(Tables(BuildIndex::ru9).message(Message::DriverError).ends_with(u". "));
  EXPECT_TRUE(Tables(BuildIndex::ko9).message(Message::PaperTypeNotSet).ends_with(u". "));
}

TEST(TablesView, IsBoundToItsBuild) {
  for (BuildIndex b : kAllBuilds) {
    const Tables t(b);
    EXPECT_EQ(t.build(), b);
    // Comparing addresses shows that constants() refers to the build record itself rather than to
    // a copy.
    EXPECT_EQ(&t.constants(), &BuildRecord(b));
  }
}

}  // namespace
}  // namespace zv::tables
