// Queries over a loaded image.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

namespace {

using namespace mdbtest;

// Checks the clip3 query and update calls against small databases that the mk helpers build, write
// into a temporary directory and load back. Each test builds media records, calls load, then
// passes img() to the calls. Some tests change status or selected-mode fields with
// clip3SetRecordField and check that later queries see the change, so the image buffer is both
// read and written in place. Media are found either by id, where the first active record with that
// id answers, or by 1-based record number. Failures come back as 0, or as -1 for an unlisted name
// language.
class Queries : public ::testing::Test {
 protected:
  // Loads `db` (and `med` when given); the image stays valid for the test.
  void load(const mk::Database& db, const std::optional<mk::Companion>& med = std::nullopt) {
    // The CIP file is always written under this fixed name; the companion is written beside it in
    // the same temporary directory only when med is set.
    mk::writeFile(dir_.file("ZVMDB7AM.CIP"), mk::buildCip(db));
    if (med) mk::writeFile(dir_.file("baseDB7A.med"), mk::buildMed(*med));
    image_ = loadImage(dir_.file("ZVMDB7AM.CIP"));
    // A failed ASSERT inside this helper returns from load() alone, so the calling test goes on
    // with an empty image unless it checks for fatal failures.
    ASSERT_FALSE(image_.empty());
  }
  // Not const, because the set and filter calls write into the loaded image.
  void* img() { return image_.data(); }

  TempDir dir_;
  std::vector<uint8_t> image_;
};

// Method 2, resolution bit 2, table set 1; PrintModes shows clip3GetModeTableSet returning 1 for
// this method and resolution of the default medium.
const Clip3TableSelector kSel22{2, 2, 1};  // method 2, 600 dpi entry

TEST_F(Queries, DbInfo) {
  load(database({media(0x100)}));
  Clip3DbInfo info;
  // The 0x55 fill means every string compared below must have been written and terminated by the
  // call itself.
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(clip3GetDbInfo(img(), &info), 1);
  EXPECT_STREQ(info.dbSignature, "clip");
  EXPECT_STREQ(info.formatVersion, "3.0");
  EXPECT_STREQ(info.dataVersion, "7.1");
  EXPECT_STREQ(info.releaseText, "20261201");
  EXPECT_STREQ(info.shortText, "AM");
  EXPECT_STREQ(info.revisionText, "A01");
  EXPECT_EQ(info.databaseCode, 0x0701);
  // A null output is refused with 0 instead of the 1 returned on success.
  EXPECT_EQ(clip3GetDbInfo(img(), nullptr), 0);
}

TEST_F(Queries, ListAndFixedFields) {
  mk::Media hidden = media(0x700);
  hidden.attributes = kClip3AttrHidden;
  load(database({media(0x100), hidden, media(0x300)}));
  // The hidden attribute alone does not remove a record from the count.
  EXPECT_EQ(clip3CountMedia(img()), 3);
  uint16_t id = 0;
  // Record numbers start at 1: number 3 gives the third record's id, and 0 and 4 are out of range
  // for three records.
  ASSERT_TRUE(clip3GetMediaId(img(), 3, &id));
  EXPECT_EQ(id, 0x300);
  EXPECT_EQ(clip3GetMediaId(img(), 4, &id), 0);
  EXPECT_EQ(clip3GetMediaId(img(), 0, &id), 0);
  uint16_t type = 99, mediaClass = 0;
  ASSERT_TRUE(clip3GetMediaType(img(), 0x300, &type, &mediaClass));
  EXPECT_EQ(type, 0x00);
  EXPECT_EQ(mediaClass, 0x03);
  type = 99;
  // An unknown id fails, and the first output is set to 0 rather than left at 99.
  EXPECT_EQ(clip3GetMediaType(img(), 0x555, &type, &mediaClass), 0);
  EXPECT_EQ(type, 0) << "first output cleared on failure";
  // Indexes 0 and 1 select the two support words; index 2 is out of range and reads 0. The values
  // themselves come from the fixture's media() defaults.
  EXPECT_EQ(clip3GetSupportMask(img(), 0x100, 0), 0x0F00);
  EXPECT_EQ(clip3GetSupportMask(img(), 0x100, 1), 0x1180);
  EXPECT_EQ(clip3GetSupportMask(img(), 0x100, 2), 0);
  EXPECT_EQ(clip3GetAuxMask(img(), 0x100, 0), 0xA0);
  EXPECT_EQ(clip3GetAuxMask(img(), 0x100, 1), 0xA1);
  EXPECT_EQ(clip3GetAuxValue(img(), 0x100), 0xA2);
  uint16_t word = 0;
  ASSERT_TRUE(clip3GetAuxWord(img(), 0x100, &word));
  EXPECT_EQ(word, 0xA3);
  uint32_t flags = 0;
  // Lookup by id still finds the hidden record and returns its attributes word unchanged.
  ASSERT_TRUE(clip3GetMediaFlags(img(), 0x700, &flags));
  EXPECT_EQ(flags, kClip3AttrHidden);
  // Field kinds: a u16 output for a u32 field fails, unknown offsets fail.
  uint16_t w = 0;
  // The u8, u16 and u32 outputs match the field's width, so only the matching pointer may be
  // given. Here the u32 attributes field is asked for through a u16 output.
  EXPECT_EQ(clip3GetRecordField(img(), 1, kClip3Attributes, nullptr, &w, nullptr), 0);
  uint32_t d = 0;
  // Offset 5 is not a field start, so the call fails even with both a u16 and a u32 output.
  EXPECT_EQ(clip3GetRecordField(img(), 1, 5, nullptr, &w, &d), 0);
  EXPECT_EQ(clip3GetRecordField(img(), 4, kClip3MediaId, nullptr, &w, nullptr), 0);
  EXPECT_EQ(clip3SetRecordField(img(), 1, 7, 1), 0);
}

TEST_F(Queries, FirstActiveRecordDecides) {
  // Two records share id 0x100 and differ only in supportMask1 (1 and 2), so the value read shows
  // which record answered.
  mk::Media first = media(0x100, {2}, "first");
  first.supportMask1 = 1;
  mk::Media second = media(0x100, {2}, "second");
  second.supportMask1 = 2;
  load(database({first, second}));
  EXPECT_EQ(clip3GetSupportMask(img(), 0x100, 1), 1);
  // The group status makes record 1 inactive, so record 2 becomes the first active record for
  // 0x100 and its mask 2 is returned.
  ASSERT_TRUE(clip3SetRecordField(img(), 1, kClip3Status, kClip3StatusGroup));
  EXPECT_EQ(clip3GetSupportMask(img(), 0x100, 1), 2);
  EXPECT_EQ(clip3CountMedia(img()), 1);
  EXPECT_EQ(clip3FindActiveRecord(img(), 1), 2);
  // With both records inactive, the id has no answer and nothing is counted.
  ASSERT_TRUE(clip3SetRecordField(img(), 2, kClip3Status, kClip3StatusMask));
  EXPECT_EQ(clip3GetSupportMask(img(), 0x100, 1), 0) << "present only on inactive records";
  EXPECT_EQ(clip3CountMedia(img()), 0);
}

TEST_F(Queries, Names) {
  mk::Media m = media(0x100);
  // The fixture's default language list maps JA, DE and EN to names 0, 1 and 2, as the lookups
  // below show.
  m.names[0] = "plain";
  m.names[1] = "";
  // A 64-byte name fills the whole 64-byte buffer, so no terminator is written and the call
  // returns the length.
  m.names[2] = std::string(64, 'N');
  load(database({m}));
  char text[64];
  // The '#' fill shows which bytes a call writes.
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "JA", text), 5);
  EXPECT_EQ(std::string(text, 5), "plain");
  // A listed language with an empty name returns 0, which differs from the -1 for an unlisted
  // language.
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "DE", text), 0) << "empty name";
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "EN", text), 64);
  EXPECT_EQ(std::string(text, 64), std::string(64, 'N'));
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "KO", text), -1);
  // Codes must match exactly two characters: three-letter and one-letter codes are treated as
  // unlisted.
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "JAX", text), -1) << "longer codes never match";
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "J", text), -1);
  EXPECT_EQ(text[0], '#') << "text untouched for an unlisted language";
  // An unknown id returns 0, not -1, even for a listed language.
  EXPECT_EQ(clip3GetMediaName(img(), 0x101, "JA", text), 0);
}

TEST_F(Queries, NamesNeedALanguageSectionOf44Bytes) {
  mk::Database db = database({media(0x100)});
  // Section 19 is cut to 40 bytes, below the 44 the test name requires, so even the listed JA now
  // returns 0.
  db.main.sections[19].raw.resize(40);
  load(db);
  char text[64];
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "JA", text), 0);
}

TEST_F(Queries, NamesOutsideAShortRecordFail) {
  mk::Media m = media(0x100);
  m.names[0] = "first";
  m.names[19] = "last";
  m.modes.clear();
  // With the record ending after name 14, name 19 lies outside the record.
  m.recordLength = 1000;  // names 0 to 14 only
  mk::Database db = database({m});
  std::vector<std::string> codes(20);
  // The codes are 'A' followed by 'A' + j: j = 0 gives "AA" (name 0), and j = 19 gives "AT" (name
  // 19).
  for (int j = 0; j < 20; ++j) {
    const char code[3] = {'A', static_cast<char>('A' + j), 0};
    codes[static_cast<size_t>(j)] = code;
  }
  mk::setLanguages(db.main, codes);
  load(db);
  char text[64];
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "AA", text), 5);
  // Name 19 lies past the 1000-byte record, so the lookup returns 0 while AA still returns "first"
  // (5 bytes).
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "AT", text), 0);
}

TEST_F(Queries, TailMediaReadsItsOwnLanguageList) {
  mk::Media own = media(0xD001);
  // With kClip3AttrOwnTables set, this id's names are resolved through its tail's table set
  // instead of the main set.
  own.attributes = kClip3AttrOwnTables;
  own.names[0] = "first name";
  own.names[1] = "second name";
  mk::Database db = database({media(0x100), own});
  mk::Tail tail;
  tail.id = 0xD001;
  fillTables(tail.set, 5);
  // In the tail JA is the second code, so 0xD001 reads names[1], "second name" (11 bytes). The
  // main set has JA first, so 0x100 reads its default name, "media 256" (0x100 = 256, 9 bytes).
  mk::setLanguages(tail.set, {"DE", "JA"});  // order differs from the main set
  db.tails.push_back(tail);
  load(db);
  char text[64];
  EXPECT_EQ(clip3GetMediaName(img(), 0xD001, "JA", text), 11);
  EXPECT_EQ(std::string(text, 11), "second name");
  EXPECT_EQ(clip3GetMediaName(img(), 0x100, "JA", text), 9);
  EXPECT_EQ(std::string(text, 9), "media 256");
}

TEST_F(Queries, ModeEntrySelection) {
  // 0x100 has one mode entry (2), 0x300 has two (2 and 4), and 0x400 has none.
  load(database({media(0x100, {2}), media(0x300, {2, 4}), media(0x400, {})}));
  uint32_t q = 0;
  // One mode entry: used whatever the selected mode says.
  ASSERT_TRUE(clip3SetRecordField(img(), 1, kClip3SelectedOptMode, 4));
  ASSERT_TRUE(clip3GetQualityFlags(img(), 0x100, &q));
  EXPECT_EQ(q, 0x12u);
  // Two mode entries: nothing selected fails, then each mode answers.
  EXPECT_EQ(clip3GetQualityFlags(img(), 0x300, &q), 0);
  EXPECT_EQ(clip3GetPrintMethodMask(img(), 0x300), 0);
  // Mode 8 is refused because no entry offers it. Mode 6 is accepted because its bits 2 and 4 are
  // both offered, yet no single entry matches it.
  EXPECT_EQ(clip3SetOptMode(img(), 0x300, 8), 0);
  EXPECT_EQ(clip3SetOptMode(img(), 0x300, 6), 1) << "both modes offered";
  EXPECT_EQ(clip3GetQualityFlags(img(), 0x300, &q), 0) << "no entry has mode 6";
  ASSERT_EQ(clip3SetOptMode(img(), 0x300, 4), 1);
  ASSERT_TRUE(clip3GetQualityFlags(img(), 0x300, &q));
  EXPECT_EQ(q, 0x14u);
  ASSERT_EQ(clip3SetOptMode(img(), 0x300, 2), 1);
  ASSERT_TRUE(clip3GetQualityFlags(img(), 0x300, &q));
  EXPECT_EQ(q, 0x12u);
  uint16_t field = 0;
  ASSERT_TRUE(clip3GetModeField(img(), 2, 12, &field, nullptr));
  EXPECT_EQ(field, 6);
  EXPECT_EQ(clip3GetModeField(img(), 2, 13, &field, nullptr), 0);
  // Default print mode by mode, whatever is selected; none without entries.
  uint16_t def[3] = {};
  // The default print mode is looked up by the mode given, not the selected one: mode 4 gives {4,
  // 2}, an absent mode 8 fails, and 0x400 has no entries to answer.
  ASSERT_TRUE(clip3GetDefaultPrintMode(img(), 0x300, 4, def));
  EXPECT_EQ(def[0], 4);
  EXPECT_EQ(def[1], 2);
  EXPECT_EQ(clip3GetDefaultPrintMode(img(), 0x300, 8, def), 0);
  EXPECT_EQ(clip3GetDefaultPrintMode(img(), 0x400, 2, def), 0);
  // The mode masks.
  uint32_t mask = 99;
  // Arguments 1 and 0 both return the entry count 2 and the mask 2|4 = 6. Argument 2 returns 0 and
  // clears the mask from 99 to 0.
  EXPECT_EQ(clip3GetOptModeMask(img(), 0x300, 1, &mask), 2);
  EXPECT_EQ(mask, 6u);
  EXPECT_EQ(clip3GetOptModeMask(img(), 0x300, 0, &mask), 2);
  EXPECT_EQ(mask, 6u);
  EXPECT_EQ(clip3GetOptModeMask(img(), 0x300, 2, &mask), 0);
  EXPECT_EQ(mask, 0u);
}

TEST_F(Queries, ModeEntriesBeyondTheRecordAreNotRead) {
  mk::Media two = media(0x300, {2, 4});
  two.recordLength = 1342 + 2138 + 100;  // the second entry is cut
  two.selectedOptMode = 4;
  mk::Media counted = media(0x100, {2});
  // The count claims three entries but only one was built, and the selected mode 8 matches none of
  // them.
  counted.modeCount = 3;
  counted.selectedOptMode = 8;
  mk::Media cut = media(0x400, {2});
  // The only entry is cut, so even the single-entry rule used for 0x100 in ModeEntrySelection
  // gives nothing.
  cut.recordLength = 1342 + 600;
  load(database({two, counted, cut}));
  uint32_t q = 0;
  EXPECT_EQ(clip3GetQualityFlags(img(), 0x300, &q), 0);
  EXPECT_EQ(clip3GetQualityFlags(img(), 0x100, &q), 0);
  EXPECT_EQ(clip3GetQualityFlags(img(), 0x400, &q), 0);
  uint16_t def[3];
  EXPECT_EQ(clip3GetDefaultPrintMode(img(), 0x300, 4, def), 0);
  EXPECT_EQ(clip3GetDefaultPrintMode(img(), 0x300, 2, def), 1);
}

TEST_F(Queries, PrintModes) {
  mk::Media m = media(0x100, {2});
  m.modes[0].methods[0].resolutionMask = 3;  // method 2: entries 1 and 2 (bits 1|2 = 3)
  load(database({m}));
  EXPECT_EQ(clip3GetPrintMethodMask(img(), 0x100), 6);
  // Method 1 is not in mask 6 (binary 110), so its resolution mask is 0.
  EXPECT_EQ(clip3GetResMask(img(), 0x100, 2), 3);
  EXPECT_EQ(clip3GetResMask(img(), 0x100, 1), 0) << "method not offered";
  EXPECT_EQ(clip3GetMethodResMask(img(), 1, 4), 3);
  uint16_t params[6] = {};
  ASSERT_TRUE(clip3GetPrintModeParams(img(), 0x100, 2, 2, params));
  EXPECT_EQ(params[0], 2) << "resolution code 2: 600 dpi";
  EXPECT_EQ(params[1], 12);
  ASSERT_TRUE(clip3GetPrintModeParams(img(), 0x100, 4, 1, params));
  EXPECT_EQ(params[0], 1) << "resolution code 1: 300 dpi";
  uint16_t flags = 0;
  ASSERT_TRUE(clip3GetPrintModeFlags(img(), 0x100, 2, 1, &flags));
  EXPECT_EQ(flags, 0x100);
  EXPECT_EQ(clip3GetModeTableSet(img(), 0x100, 2, 2), 1);
  EXPECT_EQ(clip3GetPrintModeWord(img(), 0x100, 2, 2), 0x22);
  uint32_t hint = 0;
  ASSERT_TRUE(clip3PreprocHint(img(), 0x100, &kSel22, &hint));
  EXPECT_EQ(hint, 0x1002u);
  ASSERT_TRUE(clip3Csc1Hint(img(), 0x100, &kSel22, &hint));
  EXPECT_EQ(hint, 0x2002u);
  // Extra hints 1 to 5 exist; 6 is refused below.
  for (int which = 1; which <= 5; ++which) {
    ASSERT_TRUE(clip3GetExtraHint(img(), 0x100, which, &kSel22, &hint));
    EXPECT_EQ(hint, 0x30u + static_cast<uint32_t>(which));
  }
  EXPECT_EQ(clip3GetExtraHint(img(), 0x100, 6, &kSel22, &hint), 0);
  EXPECT_EQ(clip3GetTableIndexWord(img(), 0x100, 1, &kSel22), 0x16);
  EXPECT_EQ(clip3GetTableIndexWord(img(), 0x100, 2, &kSel22), 0x18);
  uint16_t word = 0;
  // Offset 12 of the table index block of record 1 reads 1, and offset 26 is refused.
  ASSERT_TRUE(clip3GetTableIndexField(img(), 1, &kSel22, 12, &word));
  EXPECT_EQ(word, 1);
  EXPECT_EQ(clip3GetTableIndexField(img(), 1, &kSel22, 26, &word), 0);
  // Offset 30 of the print-mode block reads 0x1002, the same value clip3PreprocHint returned
  // above; offset 32 fails.
  ASSERT_TRUE(clip3GetPrintModeField(img(), 1, 2, 2, 30, nullptr, &hint));
  EXPECT_EQ(hint, 0x1002u);
  EXPECT_EQ(clip3GetPrintModeField(img(), 1, 2, 2, 32, nullptr, &hint), 0);
}

TEST_F(Queries, MethodAndResolutionMustBeSingleOfferedBits) {
  mk::Media m = media(0x100, {2});
  // Method mask 7 offers methods 1, 2 and 4, and resolution mask 0xF offers bits 1, 2, 4 and 8 for
  // method 2.
  m.modes[0].printMethodMask = 7;
  m.modes[0].methods[0].resolutionMask = 0xF;
  load(database({m}));
  uint16_t params[6];
  struct Case {
    uint16_t method, res;
    int expected;
  };
  // Method 3 and resolution 3 set two bits, 0 sets none, method 8 is outside mask 7, and
  // resolution 16 is outside 0xF; only single offered bits give 1.
  const Case cases[] = {{2, 1, 1}, {2, 2, 1}, {3, 1, 0}, {2, 3, 0}, {0, 1, 0}, {8, 1, 0}, {2, 16, 0}, {2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.method << "/" << c.res);
    EXPECT_EQ(clip3GetPrintModeParams(img(), 0x100, c.method, c.res, params), c.expected);
  }
  EXPECT_EQ(clip3GetResMask(img(), 0x100, 3), 0);
}

TEST_F(Queries, FilterByMask) {
  mk::Media a = media(0x100);
  mk::Media b = media(0x200);
  b.attributes = 0x10;
  mk::Media c = media(0x300);
  c.attributes = 0x18;
  mk::Media d = media(0x400);
  // Record d is already inactive, so it is never counted by the filters below.
  d.status = kClip3StatusGroup;  // inactive for another reason
  mk::Database db = database({a, b, c, d});
  db.tails.push_back({0x300, {}, {}});
  fillTables(db.tails.back().set, 1);
  load(db);
  // A second identical round gives the same result, so marks left by the first round do not add
  // up.
  for (int round = 0; round < 2; ++round) {
    // Mode 1 removes records whose attributes share a bit with 0x10: b (0x10) and c (0x18) are
    // marked 0x10. Only a stays counted, since d was already inactive.
    EXPECT_EQ(clip3FilterByMask(img(), 0x10, 1), 1);
    EXPECT_EQ(clip3CountMedia(img()), 1);
    uint32_t mark = 0;
    ASSERT_TRUE(clip3GetRecordField(img(), 2, kClip3FilterMark, nullptr, nullptr, &mark));
    EXPECT_EQ(mark, 0x10u);
    ASSERT_TRUE(clip3GetRecordField(img(), 3, kClip3FilterMark, nullptr, nullptr, &mark));
    EXPECT_EQ(mark, 0x10u);
  }
  EXPECT_EQ(clip3FilterByMask(img(), 0x10, 2), 2) << "mode 2 keeps the records sharing a bit";
  EXPECT_EQ(clip3CountMedia(img()), 2);
  // Mode 3 returns 0 and clears the marks, so a, b and c count again (3), while d stays out.
  EXPECT_EQ(clip3FilterByMask(img(), 0x10, 3), 0);
  EXPECT_EQ(clip3CountMedia(img()), 3) << "other modes clear the marks only";
  uint8_t status = 0;
  ASSERT_TRUE(clip3GetRecordField(img(), 4, kClip3Status, &status, nullptr, nullptr));
  EXPECT_EQ(status, kClip3StatusGroup) << "other status bits are left alone";
}

TEST_F(Queries, GroupsAndModeFilters) {
  mk::Media a = media(0x100, {2});
  a.groupValue = 7;
  mk::Media b = media(0x100, {2, 4});
  b.groupValue = 9;
  mk::Media c = media(0x200, {4});
  c.groupValue = 0;
  mk::Media d = media(0x300, {2});
  d.groupValue = 9;
  load(database({a, b, c, d}));
  uint32_t values[8] = {};
  // A null output only counts the distinct values, which come back in record order 7, 9, 0, with 9
  // listed once.
  EXPECT_EQ(clip3ListGroupValues(img(), nullptr), 3);
  ASSERT_EQ(clip3ListGroupValues(img(), values), 3);
  EXPECT_EQ(values[0], 7u);
  EXPECT_EQ(values[1], 9u);
  EXPECT_EQ(values[2], 0u);
  EXPECT_EQ(clip3GetGroupValue(img(), 0x300), 9u);
  // Mode 2: per id, the first record with the value stays.
  EXPECT_EQ(clip3SelectByGroup(img(), 9, 2), 2);
  EXPECT_EQ(clip3FindActiveRecord(img(), 1), 2);
  EXPECT_EQ(clip3GetGroupValue(img(), 0x100), 9u);
  EXPECT_EQ(clip3CountMedia(img()), 3);
  // Clearing every status undoes the selection before the next mode is tried.
  for (int k = 1; k <= 4; ++k) ASSERT_TRUE(clip3SetRecordField(img(), k, kClip3Status, 0));
  // Mode 1: every other value is deselected.
  EXPECT_EQ(clip3SelectByGroup(img(), 9, 1), 2);
  EXPECT_EQ(clip3CountMedia(img()), 2);
  uint32_t modes = 0;
  EXPECT_EQ(clip3GetOptModeUnion(img(), &modes), 2);
  EXPECT_EQ(modes, 6u);
  for (int k = 1; k <= 4; ++k) ASSERT_TRUE(clip3SetRecordField(img(), k, kClip3Status, 0));
  // Records b and c offer mode 4, so 2 are kept, and record 2's selected mode is set to 4.
  EXPECT_EQ(clip3FilterByOptMode(img(), 4), 2);
  uint32_t selected = 0;
  ASSERT_TRUE(clip3GetRecordField(img(), 2, kClip3SelectedOptMode, nullptr, nullptr, &selected));
  EXPECT_EQ(selected, 4u);
  // Mode 2 is offered by a, b and d; the deselection from the mode-4 call is cleared first, giving
  // 3.
  EXPECT_EQ(clip3FilterByOptMode(img(), 2), 3) << "repeating clears its own bit first";
}

TEST_F(Queries, SmallSections) {
  mk::Media own = media(0xD001);
  own.attributes = kClip3AttrOwnTables;
  mk::Database db = database({media(0x100), own});
  db.tails.push_back({0xD001, {}, {}});
  fillTables(db.tails.back().set, 40);
  load(db);
  uint32_t value = 0;
  uint8_t rest[13] = {};
  // The entry is found through kSel22 on 0x100's print mode. The return, value and rest bytes show
  // where each part of the entry lands.
  EXPECT_EQ(clip3GetSection15Entry(img(), 0x100, &kSel22, &value, rest), 150u);
  EXPECT_EQ(value, 151u);
  EXPECT_EQ(rest[0], 1);
  EXPECT_EQ(rest[8], 152);
  EXPECT_EQ(rest[12], 153);
  EXPECT_EQ(clip3GetSection16Entry(img(), 0x100, &kSel22, &value, rest), 160u);
  // The tail set, filled with 40, answers 190 where the main set answers 150.
  EXPECT_EQ(clip3GetSection15Entry(img(), 0xD001, &kSel22, &value, rest), 190u) << "from its own set";
  ASSERT_TRUE(clip3GetSection13Value(img(), &value));
  EXPECT_EQ(value, 0x1313u);
}

TEST_F(Queries, TableEntryCountNeedOnlyBeNonZero) {
  // The section's count only says that it holds entries; the entry read is
  // bounded by the section's bytes.
  mk::Media m = media(0x100);
  m.modes[0].methods[0].modes[1].section15Item = 2;
  mk::Database db = database({m});
  // The section holds two entries, (151, 1) and (152, 2), while its count says 1.
  db.main.sections[15].raw = mk::entrySection({{151, 1, {}, 0, 0}, {152, 2, {}, 0, 0}});
  db.main.sections[15].count = 1;
  load(db);
  uint32_t value = 0;
  uint8_t rest[13];
  // Item numbers start at 1: item 2 reads the second entry, so the result is 152 with value 2.
  EXPECT_EQ(clip3GetSection15Entry(img(), 0x100, &kSel22, &value, rest), 152u);
  EXPECT_EQ(value, 2u);
}

TEST_F(Queries, TableEntriesBeyondTheSectionFail) {
  mk::Media m = media(0x100);
  // Item 2 points past the only entry in the section's bytes, and a count of 5 does not make it
  // readable.
  m.modes[0].methods[0].modes[1].section15Item = 2;  // section 15 has one entry
  m.modes[0].methods[0].modes[1].section16Item = 0;
  mk::Database db = database({m});
  db.main.sections[15].count = 5;  // count claims more than the bytes hold
  db.main.sections[13].raw.resize(8);
  load(db);
  uint32_t value = 0;
  uint8_t rest[13];
  EXPECT_EQ(clip3GetSection15Entry(img(), 0x100, &kSel22, &value, rest), 0u);
  EXPECT_EQ(clip3GetSection16Entry(img(), 0x100, &kSel22, &value, rest), 0u) << "item number 0";
  EXPECT_EQ(clip3GetSection13Value(img(), &value), 0) << "section 13 must be 12 bytes";
}

}  // namespace
