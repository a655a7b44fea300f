// The basic page's lists built from small media databases: which papers,
// priorities, qualities and colour modes a paper offers, and economy
// printing.
#include <cstdio>

#include "page_fixture.h"

namespace {

using namespace pagetest;

// Fixture alias, so these tests use BasicPageTest's sheet runner and control readers unchanged.
class MediaListsTest : public BasicPageTest {};

// Eight papers differ only in their support pair, and G also in an attributes field. Each case
// names a paper source and the paper names the combo must list for it, in database order.
TEST_F(MediaListsTest, PapersListedBySourceMaskAndAttributes) {
  // G has the same support pair as A but also attributes=0x10. A is listed under P0 and P9 and G
  // under no source, so that attribute keeps a paper out whatever its support. F supports nothing
  // and is never listed.
  const std::string db = Database(Paper("0x100", "A", "support=0x0100,0x0100") +
                                  Paper("0x101", "B", "support=0x0080,0x0080") +
                                  Paper("0x102", "C", "support=0x1000,0x1000") +
                                  Paper("0x103", "D", "support=0x0800,0x0800") +
                                  Paper("0x104", "E", "support=0x2000,0x2000") +
                                  Paper("0x105", "F", "support=0,0") +
                                  Paper("0x106", "G", "attributes=0x10 support=0x0100,0x0100") +
                                  Paper("0x107", "H", "support=0x0040,0x0040"));
  struct Case {
    std::u16string source;
    std::vector<std::u16string> papers;
  };
  // P9 is expected to list the same papers as P0. P2 and P3 match no paper, which exercises the
  // empty-list branch below.
  const Case cases[] = {{u"P0", {u"A", u"D"}},
                        {u"P1", {u"B", u"C", u"E"}},
                        {u"P2", {}},
                        {u"P3", {}},
                        {u"P9", {u"A", u"D"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(zvwin::ToUtf8(c.source));
    std::vector<std::u16string> shown;
    // The stored paper kind 5 and clip id 77 name no paper of this database. Colour 4 and 600 dpi
    // are spelled out only because the source is Stored's fourth argument.
    const INT_PTR result = Run(Stored({{SettingKey::Paper_Kind, 5}, {SettingKey::ClipID, 77}}, 4, 600, c.source),
                               db, {[&](HWND page) { shown = ComboTexts(page, basic::kPaperCombo); }, Ok()});
    // The turn reads the combo and then clicks Ok. IDOK therefore shows the sheet stayed open for
    // the user even with no paper at all.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, c.papers);
    EXPECT_EQ(zvwin::TakeMessageBoxes().size(), 0u);
    // MediaList holds one entry per listed paper, so its size tracks the expected names. The
    // ASSERT stops the case before MediaList[1] could be read past its end.
    ASSERT_EQ(zv::ui::MediaList.size(), c.papers.size());
    if (c.papers.empty()) {
      // No paper to offer: nothing is chosen, nothing changes.
      EXPECT_EQ(Written(SettingKey::Paper_Kind), 5);
      EXPECT_EQ(Written(SettingKey::ClipID), 77);
    } else {
      // The stored kind 5 matches nothing, so the first listed paper (combo index 0) is chosen and
      // written back.
      EXPECT_EQ(Written(SettingKey::Paper_Kind), 0);
      // Each entry's comboIndex is its position in the combo. Entry 1 exists in both non-empty
      // cases (two and three papers).
      EXPECT_EQ(zv::ui::MediaList[1].comboIndex, 1);
      EXPECT_EQ(zv::ui::MediaList[0].category, 0);  // type 3: plain papers
    }
  }
}

// Paper A supports none of P2's media, so the paper list is empty. The priority, quality and
// colour-mode lists then have nothing to build from and must be empty and disabled, along with the
// economy check.
TEST_F(MediaListsTest, NoPaperLeavesTheDependentListsEmptyAndDisabled) {
  const std::string db = Database(Paper("0x100", "A"));
  // A stored quality 2 and colour mode 1 let the test show that neither the empty lists nor the
  // restore-defaults click overwrite them.
  Run(Stored({{SettingKey::PrintQuality, 2}, {SettingKey::ColorMode, 1}}, 4, 600, u"P2"), db,
      {[](HWND page) {
         for (int id :
              {basic::kPaperCombo, basic::kPriorityCombo, basic::kQualityCombo, basic::kColourModeCombo}) {
           EXPECT_TRUE(ComboTexts(page, id).empty()) << id;
           EXPECT_FALSE(Enabled(page, id)) << id;
         }
         EXPECT_FALSE(Enabled(page, basic::kEconomyCheck));
       },
       Click(basic::kRestoreDefaultsButton), Ok()});
  // An empty paper list raises no message box and does not end the sheet. Database failures, by
  // contrast, end it with one box.
  EXPECT_EQ(zvwin::TakeMessageBoxes().size(), 0u);
  EXPECT_EQ(Written(SettingKey::PrintQuality), 2);
  EXPECT_EQ(Written(SettingKey::ColorMode), 1);
  EXPECT_EQ(Written(SettingKey::BoxID), 1);  // restore defaults still did its part
}

// The list grows with the database: a stored paper far down a long list is
// found again, and every entry keeps its combo index.
TEST_F(MediaListsTest, MoreThanTwoHundredPapers) {
  std::string media;
  // Builds ids 0x1000 to 0x10F9 named P0 to P249. "0x" plus four hex digits and the terminator fit
  // the 16-byte buffer.
  for (int i = 0; i < 250; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", 0x1000 + i);
    media += Paper(id, "P" + std::to_string(i));
  }
  std::size_t shown = 0;
  // Kind 240 with id 0x1000 + 240 (0x10F0) points at the 241st paper. Finding it shows the lookup
  // walks past the first two hundred entries.
  Run(Stored({{SettingKey::Paper_Kind, 240}, {SettingKey::ClipID, 0x1000 + 240}}), Database(media),
      {[&](HWND page) {
         shown = ComboTexts(page, basic::kPaperCombo).size();
         // Selection 240 shows that the combo index equals the paper's position in database order.
         EXPECT_EQ(Selection(page, basic::kPaperCombo), 240);
       },
       Ok()});
  EXPECT_EQ(shown, 250u);
  ASSERT_EQ(zv::ui::MediaList.size(), 250u);
  // Every entry keeps comboIndex equal to its index, so no paper past 200 is skipped or reordered.
  for (std::size_t i = 0; i < zv::ui::MediaList.size(); ++i)
    EXPECT_EQ(zv::ui::MediaList[i].comboIndex, static_cast<int>(i));
  EXPECT_EQ(zv::ui::MediaList[249].name, "P249");
  EXPECT_EQ(Written(SettingKey::Paper_Kind), 240);
  EXPECT_EQ(Written(SettingKey::ClipID), 0x1000 + 240);
}

// Only 0x101 and 0x1234 lack a JA name, and the two differ only in their id. 0x101 is listed under
// a fallback name while 0x1234 is dropped, so whether a fallback exists depends on the media id.
TEST_F(MediaListsTest, PaperNamesFromTheDatabaseTheFallbackTableOrNone) {
  // A 64-character name comes back whole, both in the combo text (read through a 256-unit buffer)
  // and in MediaList's name.
  const std::string longName(64, 'N');
  const std::string db =
      Database(Paper("0x100", "Own") +
               "media 0x101 type=3 class=1 support=0x1180,0x1180\nname DE Anderes\nmode 2 "
               "quality=0x1B default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0\n" +
               "media 0x1234 type=3 class=1 support=0x1180,0x1180\nname DE Keins\nmode 2 "
               "quality=0x1B default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0\n" +
               Paper("0x102", longName));
  std::vector<std::u16string> shown;
  Run(Stored({}), db, {[&](HWND page) { shown = ComboTexts(page, basic::kPaperCombo); }, Cancel()});
  const std::vector<std::u16string> expected = {u"Own", u"普通紙(高白色)",
                                                std::u16string(64, u'N')};
  EXPECT_EQ(shown, expected);
  // The dropped 0x1234 paper leaves no MediaList entry either. Index 2 is therefore the long-named
  // paper that follows it in the database.
  ASSERT_EQ(zv::ui::MediaList.size(), 3u);
  EXPECT_EQ(zv::ui::MediaList[2].name, longName);
}

// Ids from 0x8000 up are item data and ClipID as negative numbers.
TEST_F(MediaListsTest, HighMediaIdsAreFoundAgainSignExtended) {
  // 0xD001 is at or above 0x8000. As item data and ClipID it reads sign-extended: 0xD001 - 0x10000
  // = -12287.
  const std::string db = Database(Paper("0x100", "A") + Paper("0xD001", "POP"));
  struct Case {
    long storedKind, storedId;
    long kind, id;
  };
  // A stored -12287 finds POP at kind 1. The unextended 0xD001 is not found and falls back to
  // paper 0 with id 0x100. Kind 7 with id 0x100 is corrected to 0, so the id, not the stored kind,
  // decides the paper.
  const Case cases[] = {{1, -12287, 1, -12287}, {1, 0xD001, 0, 0x100}, {0, 0x100, 0, 0x100},
                        {7, 0x100, 0, 0x100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedId);
    Run(Stored({{SettingKey::Paper_Kind, c.storedKind}, {SettingKey::ClipID, c.storedId}}), db,
        {[&](HWND page) { EXPECT_EQ(Selection(page, basic::kPaperCombo), c.kind); }, Ok()});
    EXPECT_EQ(Written(SettingKey::Paper_Kind), c.kind);
    EXPECT_EQ(Written(SettingKey::ClipID), c.id);
  }
}

// One paper with modes 2 and 4 whose optmask varies. Each case gives the priority entries shown
// and the page state that comes with them.
TEST_F(MediaListsTest, PriorityEntriesOfEachOptimisationMask) {
  struct Case {
    const char* mask;
    std::vector<std::u16string> entries;
    int priorityDefault, lineArt, kinds, count;
  };
  // Mask 2 lists only the line-art entry, 4 only the other, and 6 both with line art second and
  // priorityDefault 1. Mask 1 lists nothing and disables the combo. priorityKinds equals the mask
  // shifted right by one in every case (6 gives 3), and priorityCount is the number of entries.
  const Case cases[] = {
      {"2", {u"線画・文字"}, 0, 1, 1, 1},
      {"4", {u"写真・イラスト"}, 0, 0, 2, 1},
      {"6", {u"写真・イラスト", u"線画・文字"}, 1, 1, 3, 2},
      {"1", {}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const std::string db = Database(
        std::string("media 0x100 type=3 class=1 support=0x1180,0x1180 optmask=") + c.mask +
        "\nname JA A\nmode 2 quality=0x1B default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0\n"
        "mode 4 quality=0x1B default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0\n");
    Run(Stored({{SettingKey::ClipOptMode, 2}, {SettingKey::PriorityPicture, 5}}), db,
        {[&](HWND page) {
           EXPECT_EQ(ComboTexts(page, basic::kPriorityCombo), c.entries);
           EXPECT_EQ(Enabled(page, basic::kPriorityCombo), !c.entries.empty());
           EXPECT_EQ(gSettings.priorityDefault, c.priorityDefault);
           EXPECT_EQ(gSettings.lineArtOffered, c.lineArt);
           EXPECT_EQ(zv::ui::priorityKinds, c.kinds);
           EXPECT_EQ(zv::ui::priorityCount, c.count);
         },
         Ok()});
    // A stored priority that is not offered becomes entry 0; an empty list
    // keeps it.
    EXPECT_EQ(Written(SettingKey::PriorityPicture), c.entries.empty() ? 5 : 0);
  }
}

// A plain test of the matcher. Code 1 matches only 300 dpi and code 2 only 600. Codes 0 and 3
// match neither, 360 dpi matches no code, and an xRes of 0 matches every code.
TEST(PrintModeMatch, ResolutionCodeAgainstTheConfiguredResolution) {
  struct Case {
    std::uint16_t code;
    float xRes;
    bool matches;
  };
  const Case cases[] = {{1, 300, true},  {2, 300, false}, {1, 600, false}, {2, 600, true},
                        {0, 600, false}, {3, 300, false}, {1, 360, false}, {2, 360, false},
                        {0, 0, true},    {1, 0, true},    {2, 0, true},    {3, 0, true}};
  for (const Case& c : cases)
    EXPECT_EQ(zv::ui::printModeMatchesResolution(c.code, c.xRes), c.matches)
        << c.code << " at " << c.xRes;
}

// One paper whose method 4 has four resolution entries, 300 dpi modes on
// entries 1 and 8, 600 dpi ones on 2 and 4: each quality set keeps the last
// match of its own order.
TEST_F(MediaListsTest, QualityRowsFollowTheResolutionAndEachSetsOrder) {
  // Cases pair a configured resolution with one of two quality-flag values and give the resolution
  // entry that must be written.
  struct Case {
    float xRes;
    const char* flags;
    long clipRes;
    std::u16string text;
  };
  // With xRes 0 every entry matches, so the result is the last entry of each set's order: 8 for
  // 0x1B and 4 for 0x11B. At 600 dpi the two sets keep 2 and 4, and at 300 dpi they keep 8 and 1.
  const Case cases[] = {
      {600, "0x1B", 2, u"きれい"}, {600, "0x11B", 4, u"最高"}, {300, "0x1B", 8, u"きれい"},
      {300, "0x11B", 1, u"最高"},  {0, "0x1B", 8, u"きれい"},  {0, "0x11B", 4, u"最高"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xRes) + " " + c.flags);
    const std::string db = Database(
        std::string("media 0x100 type=3 class=1 support=0x1180,0x1180\nname JA A\nmode 2 quality=") +
        c.flags +
        " default=4,2,0\nmethod 4\nres 1 params=1,1,0,0,0,0\nres 2 params=2,1,0,0,0,0\n"
        "res 4 params=2,1,0,0,0,0\nres 8 params=1,1,0,0,0,0\n");
    // The third argument sets the configured resolution that each resolution entry is matched
    // against.
    Run(Stored({{SettingKey::ClipOptMode, 2}}, 4, c.xRes), db,
        {[&](HWND page) {
           EXPECT_EQ(ComboTexts(page, basic::kQualityCombo), std::vector<std::u16string>{c.text});
         },
         Ok()});
    // Only one quality row is shown, so quality index 0 is written in every case. Method 4 is the
    // only method this paper's mode offers.
    EXPECT_EQ(Written(SettingKey::PrintQuality), 0);
    EXPECT_EQ(Written(SettingKey::ClipPrintMethod), 4);
    EXPECT_EQ(Written(SettingKey::ClipRes), c.clipRes);
  }
}

// Both methods offer only resolution entry 1. Per the matcher test that code matches 300 dpi
// alone, so at the default 600 dpi no quality row exists.
TEST_F(MediaListsTest, NoQualityAtTheConfiguredResolution) {
  const std::string db = Database(
      "media 0x100 type=3 class=1 support=0x1180,0x1180\nname JA A\nmode 2 quality=0x1B "
      "default=2,1,0\nmethod 2\nres 1 params=1,1,0,0,0,0\nmethod 4\nres 1 params=1,1,0,0,0,0\n");
  // Starts at 0, so a -1 can only come from FillQualityList.
  int answer = 0;
  Run(Stored({{SettingKey::ClipOptMode, 2}, {SettingKey::ClipPrintMethod, 4}, {SettingKey::ClipRes, 1}}),
      db,
      {[&](HWND page) {
         EXPECT_TRUE(ComboTexts(page, basic::kQualityCombo).empty());
         EXPECT_FALSE(Enabled(page, basic::kQualityCombo));
         EXPECT_FALSE(Enabled(page, basic::kQualityLabel));
         // gUiQuality is cleared so the direct call rebuilds from nothing. Its -1 then reports
         // that no row was found, with no message box (checked below).
         zv::ui::gUiQuality.clear();
         answer = zv::ui::FillQualityList(*CWnd::FromHandle(page), u"error");
       },
       Ok()});
  EXPECT_EQ(answer, -1);
  // The stored method 4 and resolution entry 1 are replaced by 0 when no row exists.
  EXPECT_EQ(Written(SettingKey::ClipPrintMethod), 0);
  EXPECT_EQ(Written(SettingKey::ClipRes), 0);
  EXPECT_EQ(zvwin::TakeMessageBoxes().size(), 0u);
}

// The colour capability (Stored's second argument) and the mode's quality flags together decide
// the colour-mode entries. Capabilities 4 and 1 give colour entries, 0 and -1 monochrome ones.
// Flags 0x08 and 0x10 each leave only the second entry of their pair. Flags 0x01, or capability
// -2, leave the combo empty and disabled.
TEST_F(MediaListsTest, ColourModesOfTheCapabilityAndFlags) {
  struct Case {
    int capability;
    const char* flags;
    std::vector<std::u16string> modes;
    bool enabled;
  };
  const Case cases[] = {
      {4, "0x1B", {u"カラー", u"カラー(CAD)"}, true},
      {1, "0x08", {u"カラー(CAD)"}, true},
      {0, "0x1B", {u"モノクロ", u"モノクロ(黒インク)"}, true},
      {-1, "0x10", {u"モノクロ(黒インク)"}, true},
      {0, "0x01", {}, false},
      {-2, "0x1B", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.capability) + " " + c.flags);
    // Paper's fourth argument becomes the quality field of its one mode.
    const std::string db = Database(Paper("0x100", "A", "support=0x1180,0x1180", c.flags));
    Run(Stored({{SettingKey::ClipOptMode, 2}}, c.capability), db,
        {[&](HWND page) {
           EXPECT_EQ(ComboTexts(page, basic::kColourModeCombo), c.modes);
           EXPECT_EQ(Enabled(page, basic::kColourModeCombo), c.enabled);
         },
         Ok()});
  }
}

// The economy check follows the resolution entry's flags. With 0x100 it is enabled and shows the
// stored PrintEco. Without it the check is disabled and a stored 1 is written back as 0.
TEST_F(MediaListsTest, EconomyOfferedByThePrintModesFlags) {
  struct Case {
    const char* modeFlags;
    long stored;
    bool enabled, checked;
    long written;
  };
  const Case cases[] = {{"0x100", 1, true, true, 1},
                        {"0x100", 0, true, false, 0},
                        {"0x0", 1, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.modeFlags) + " " + std::to_string(c.stored));
    const std::string db = Database(
        std::string("media 0x100 type=3 class=1 support=0x1180,0x1180\nname JA A\nmode 2 "
                    "quality=0x1B default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0 flags=") +
        c.modeFlags + "\n");
    Run(Stored({{SettingKey::ClipOptMode, 2}, {SettingKey::PrintEco, c.stored}}), db,
        {[&](HWND page) {
           EXPECT_EQ(Enabled(page, basic::kEconomyCheck), c.enabled);
           EXPECT_EQ(Checked(page, basic::kEconomyCheck), c.checked);
         },
         Ok()});
    EXPECT_EQ(Written(SettingKey::PrintEco), c.written);
  }
}

// A stored quality outside the three rows asks no print mode: economy is
// withdrawn as for a mode without flags.
TEST_F(MediaListsTest, EconomyWithAQualityOutsideTheRows) {
  const std::string db = Database(Paper("0x100", "A"));
  // Each value lies outside rows 0 to 2. 70000 is wider than 16 bits but still fits the int32_t
  // cast below.
  for (long quality : {3L, -1L, 70000L}) {
    // Starts at 1, so the expected 0 must come from UpdateEconomyCheck.
    int answer = 1;
    Run(Stored({{SettingKey::ClipOptMode, 2}, {SettingKey::PrintEco, 1}}), db,
        {[&](HWND page) {
           // The quality is changed after the page has built its lists, so only the direct
           // UpdateEconomyCheck call sees it.
           gSettings[SettingKey::PrintQuality] = static_cast<std::int32_t>(quality);
           answer = zv::ui::UpdateEconomyCheck(*CWnd::FromHandle(page), u"error");
           EXPECT_FALSE(Enabled(page, basic::kEconomyCheck));
         },
         Ok()});
    EXPECT_EQ(answer, 0) << quality;
    // The withdrawn check is written as 0 even though PrintEco was stored as 1.
    EXPECT_EQ(Written(SettingKey::PrintEco), 0) << quality;
  }
}

}  // namespace
