// The basic page's sessions: what the user's actions write, and how the page
// ends the sheet when the printer's media database cannot be used.
#include <filesystem>
#include <fstream>

#include "page_fixture.h"

namespace {

using namespace pagetest;
namespace fs = std::filesystem;

// Fixture alias with no members of its own.
class BasicPageSessionTest : public BasicPageTest {};

// Paper 0 offers line art and text only: qualities fine (method 4) and
// standard (method 2, the default), every colour mode, economy. Paper 1
// offers image (colour only, fine) and line art (every colour mode,
// standard).
const std::string kTwoPapers = Database(
    "media 0x100 type=3 class=1 support=0x1180,0x1180\nname JA Plain\n"
    "mode 2 quality=0x1B default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0 flags=0x100\n"
    "method 4\nres 2 params=2,1,0,0,0,0\n"
    "media 0x300 type=38 class=2 support=0x1180,0x1180\nname JA Photo\n"
    "mode 2 quality=0x1B default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0\n"
    "mode 4 quality=0x01 default=4,2,0\nmethod 4\nres 2 params=2,1,0,0,0,0 flags=0x100\n"
    "method 2\nres 2 params=2,1,0,0,0,0\n");

// Each case breaks the installed database, its folder or its format, or stores a model the page
// rejects. Every case must end the sheet before its first turn, with exactly one error box owned
// by the page.
TEST_F(BasicPageSessionTest, DatabaseFailuresEndTheSheetWithOneMessage) {
  // The installed database file. The removal, truncation and damage cases edit it after Install
  // and before the sheet opens.
  const fs::path file = driver.dir() / "3" / "ZVMDB7AM.CIP";
  struct Case {
    const char* name;
    std::string db;
    std::function<void()> afterInstall;
    // Stored as Device_ID. Cases 2 and 9 set it and all others keep 0.
    long model = 0;
  };
  const std::string plain = Paper("0x100", "A");
  // The last case's optmask 6 alongside a lone mode 2 is a failure. The priority test's mask-6
  // paper, which also has a mode 4, is accepted.
  const Case cases[] = {
      {"no printer-driver folder", Database(plain), [] { zvwin::SetPrinterDriverDirectory(u""); }},
      {"no database file", Database(plain), [file] { fs::remove(file); }},
      {"a model without a database", Database(plain), {}, 2},
      {"a model outside the table", Database(plain), {}, 9},
      {"format 2.0", Database(plain, "2.0"), {}},
      {"truncated", Database(plain), [file] { fs::resize_file(file, fs::file_size(file) / 2); }},
      {"damaged",
       Database(plain),
       [file] {
         // Opening for reading and writing does not truncate. The 40 0xFF bytes therefore
         // overwrite the file's start while its size stays the same.
         std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
         const std::string junk(40, '\xFF');
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
      {"a paper without modes", Database("media 0x100 type=3 class=1 support=0x1180,0x1180\nname JA A\n"), {}},
      {"a set mode without its entry",
       Database("media 0x100 type=3 class=1 support=0x1180,0x1180 optmask=6\nname JA A\n"
                "mode 2 quality=0x1B default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0\n"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Cancel turn is never reached, because every case ends the sheet while the page opens.
    const INT_PTR result =
        Run(Stored({{SettingKey::Device_ID, c.model}, {SettingKey::ClipOptMode, 2}}), c.db,
            {Cancel()}, c.afterInstall);
    // 2 is IDCANCEL's value in Windows.
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(finished);  // the sheet ended before the user could act
    const auto boxes = zvwin::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Model 0 puts qRT480 at the head of the message. The other models give an empty name, so the
    // text starts with its fixed part.
    const std::u16string model = c.model == 0 ? u"qRT480" : u"";
    EXPECT_EQ(boxes[0].text, model +
                                 u"用のlinoSCRIBEプリンタドライバがインストールされていないか、"
                                 u"または正常にインストールされていません。インストールしてください。");
    EXPECT_EQ(boxes[0].caption, u"警告");
    EXPECT_NE(boxes[0].owner, nullptr);  // owned by the page
    EXPECT_NE(boxes[0].type & MB_ICONERROR, 0u);
    // The sheet's destruction saved the block as it stood.
    EXPECT_EQ(Written(SettingKey::CartrigeOpt), 4);
    // A case may have removed or damaged the file or cleared the driver folder. The sample is
    // reinstalled and the folder reset so the next case starts from a working database.
    driver.InstallSample();
    zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(driver.dir().string()));
  }
}

// Runs two stored sets over kTwoPapers. In "found", every value names something in the database
// and is written back as stored, with ClipRes 2 filled in from method 4's only entry. In "not
// found", each value without a match is corrected.
TEST_F(BasicPageSessionTest, OpeningWithStoredValuesFoundAndNotFound) {
  struct Case {
    const char* name;
    std::vector<std::pair<SettingKey, long>> stored;
    std::vector<std::pair<SettingKey, long>> written;
  };
  // In "not found", id 0x999 falls back to paper 0 (0x100) and priority 4 to entry 0. Quality 2
  // lies past paper 0's two rows, so row 1 (method 2) is taken and recorded as PrintQuaDefault.
  // Colour mode 5 and SelectedColor 1 become 0.
  const Case cases[] = {
      {"found",
       {{SettingKey::Paper_Kind, 1}, {SettingKey::ClipID, 0x300}, {SettingKey::PriorityPicture, 0},
        {SettingKey::ClipOptMode, 4}, {SettingKey::PrintQuality, 0},
        {SettingKey::ClipPrintMethod, 4}, {SettingKey::ColorMode, 0}, {SettingKey::SelectedColor, 0}},
       {{SettingKey::Paper_Kind, 1}, {SettingKey::ClipID, 0x300}, {SettingKey::PriorityPicture, 0},
        {SettingKey::ClipOptMode, 4}, {SettingKey::PrintQuality, 0},
        {SettingKey::ClipPrintMethod, 4}, {SettingKey::ClipRes, 2}, {SettingKey::ColorMode, 0},
        {SettingKey::SelectedColor, 0}}},
      {"not found",
       {{SettingKey::Paper_Kind, 3}, {SettingKey::ClipID, 0x999}, {SettingKey::PriorityPicture, 4},
        {SettingKey::ClipOptMode, 2}, {SettingKey::PrintQuality, 2},
        {SettingKey::ClipPrintMethod, 1}, {SettingKey::ColorMode, 5}, {SettingKey::SelectedColor, 1},
        {SettingKey::ColorMatch, 9}, {SettingKey::BrightColor, 7}},
       {{SettingKey::Paper_Kind, 0}, {SettingKey::ClipID, 0x100}, {SettingKey::PriorityPicture, 0},
        {SettingKey::ClipOptMode, 2}, {SettingKey::PrintQuality, 1},
        {SettingKey::PrintQuaDefault, 1}, {SettingKey::ClipPrintMethod, 2},
        {SettingKey::ClipRes, 2}, {SettingKey::ColorMode, 0}, {SettingKey::SelectedColor, 0},
        // Values without a list of the database stay as stored.
        {SettingKey::ColorMatch, 9}, {SettingKey::BrightColor, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int slider = -1;
    // The slider's position is read in the first turn, before Ok writes anything.
    Run(Stored(c.stored), kTwoPapers, {[&](HWND page) { slider = SliderPos(page); }, Ok()});
    for (const auto& [key, value] : c.written)
      EXPECT_EQ(Written(key), value) << zvwin::ToUtf8(zv::settingName(key));
    if (std::string(c.name) == "not found") {
      EXPECT_EQ(slider, 4);  // 7 shown at the bright end
    }
  }
}

// Selecting paper 1 rebuilds the priority list with both entries and selects entry 1, which keeps
// ClipOptMode 2. It also resets the five per-paper values stored as 3.
TEST_F(BasicPageSessionTest, PaperChange) {
  struct Case {
    int colour;
    long colourMode, selectedColor, selectedMono;
  };
  // On a colour configuration the paper's line-art offer picks colour for
  // CAD (entry 1); on a monochrome one entry 0.
  const Case cases[] = {{4, 1, 1, 1}, {0, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    // Stores 3 for each per-paper value so their reset to 0 is visible.
    Run(Stored({{SettingKey::PaperHeadEdge, 3}, {SettingKey::DryScan, 3}, {SettingKey::DryPage, 3},
                {SettingKey::SaftyLead, 3}, {SettingKey::CutSpeed, 3}, {SettingKey::SelectedColor, 0},
                {SettingKey::SelectedMono, 1}, {SettingKey::ClipOptMode, 2}},
               c.colour),
        kTwoPapers,
        {Select(basic::kPaperCombo, 1),
         [&](HWND page) {
           EXPECT_EQ(ComboTexts(page, basic::kPriorityCombo),
                     (std::vector<std::u16string>{u"写真・イラスト", u"線画・文字"}));
           EXPECT_EQ(Selection(page, basic::kPriorityCombo), 1);
           EXPECT_EQ(Selection(page, basic::kColourModeCombo), c.colourMode);
         },
         Ok()});
    for (SettingKey key : {SettingKey::PaperHeadEdge, SettingKey::DryScan, SettingKey::DryPage,
                           SettingKey::SaftyLead, SettingKey::CutSpeed})
      EXPECT_EQ(Written(key), 0) << zvwin::ToUtf8(zv::settingName(key));
    EXPECT_EQ(Written(SettingKey::Paper_Kind), 1);
    EXPECT_EQ(Written(SettingKey::ClipID), 0x300);
    EXPECT_EQ(Written(SettingKey::PriorityPicture), 1);
    EXPECT_EQ(Written(SettingKey::ClipOptMode), 2);
    // Paper 1's mode 2 offers only method 2, so its single quality row 0 is written.
    EXPECT_EQ(Written(SettingKey::PrintQuality), 0);
    EXPECT_EQ(Written(SettingKey::ClipPrintMethod), 2);
    EXPECT_EQ(Written(SettingKey::ColorMode), c.colourMode);
    // On the colour configuration SelectedColor follows the colour mode (1). On the monochrome one
    // it stays 0, and SelectedMono stays 1 in both.
    EXPECT_EQ(Written(SettingKey::SelectedColor), c.selectedColor);
    EXPECT_EQ(Written(SettingKey::SelectedMono), c.selectedMono);
  }
}

// Choosing a priority entry sets ClipOptMode: 4 for paper 1's entry 0, and 2 for the line-art
// entries. Line art on a colour configuration picks colour mode 1, and every other case picks 0.
// The stored ColorMatch 3 survives only paper 1's line-art choice, and the other cases write 1.
TEST_F(BasicPageSessionTest, PriorityChoice) {
  struct Case {
    const char* name;
    long paper;
    int colour;
    int entry;
    long colourMode, colourMatch, optMode;
  };
  const Case cases[] = {
      {"image, colour", 1, 4, 0, 0, 1, 4},
      {"line art of two, colour", 1, 4, 1, 1, 3, 2},
      {"line art of two, monochrome", 1, 0, 1, 0, 3, 2},
      {"the only entry, line art, colour", 0, 4, 0, 1, 1, 2},
      {"the only entry, line art, monochrome", 0, 0, 0, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each ClipID matches its paper, so the stored paper is found and not corrected.
    Run(Stored({{SettingKey::Paper_Kind, c.paper}, {SettingKey::ClipID, c.paper == 0 ? 0x100 : 0x300},
                {SettingKey::ColorMatch, 3}},
               c.colour),
        kTwoPapers, {Select(basic::kPriorityCombo, c.entry), Ok()});
    EXPECT_EQ(Written(SettingKey::PriorityPicture), c.entry);
    EXPECT_EQ(Written(SettingKey::ColorMode), c.colourMode);
    EXPECT_EQ(Written(SettingKey::ColorMatch), c.colourMatch);
    EXPECT_EQ(Written(SettingKey::ClipOptMode), c.optMode);
  }
}

// With the default paper 0, two quality rows are listed with row 1 (method 2) selected. Picking
// row 0 writes method 4 and resolution entry 2. Colour mode 1 then disables colour matching and
// enables the compat button.
TEST_F(BasicPageSessionTest, QualityAndColourModeChoices) {
  Run(Stored({{SettingKey::ColorMode, 0}, {SettingKey::SelectedColor, 0}}), kTwoPapers,
      {[](HWND page) {
         EXPECT_EQ(ComboTexts(page, basic::kQualityCombo),
                   (std::vector<std::u16string>{u"きれい", u"標準"}));
         EXPECT_EQ(Selection(page, basic::kQualityCombo), 1);
         EXPECT_TRUE(Enabled(page, basic::kColourMatchCombo));
         EXPECT_FALSE(Enabled(page, basic::kCompatButton));
       },
       Select(basic::kQualityCombo, 0), Select(basic::kColourModeCombo, 1),
       [](HWND page) {
         EXPECT_FALSE(Enabled(page, basic::kColourMatchCombo));
         EXPECT_TRUE(Enabled(page, basic::kCompatButton));
       },
       Ok()});
  EXPECT_EQ(Written(SettingKey::PrintQuality), 0);
  EXPECT_EQ(Written(SettingKey::ClipPrintMethod), 4);
  EXPECT_EQ(Written(SettingKey::ClipRes), 2);
  EXPECT_EQ(Written(SettingKey::ColorMode), 1);
  EXPECT_EQ(Written(SettingKey::SelectedColor), 1);
}

// Which controls the colour capability and the chosen colour mode leave
// enabled, and which values the slider and the emphasis box edit.
TEST_F(BasicPageSessionTest, ColourDependentControls) {
  struct Case {
    int colour;
    long selectedColor, selectedMono;
    bool matching, slider, emphasis, compat;
    SettingKey bright;  // SettingKey::Device_ID: the slider edits nothing
    SettingKey strong;  // the same for the emphasis box
  };
  // Device_ID is none of the bright or strong keys checked below. Passing it leaves every one of
  // those keys at its unedited value.
  const SettingKey none = SettingKey::Device_ID;
  const Case cases[] = {
      {4, 0, 0, true, true, true, false, SettingKey::BrightColor, SettingKey::StrongColor},
      {4, 0, 1, true, true, true, false, SettingKey::BrightColor, SettingKey::StrongColor},
      {4, 1, 0, false, true, true, true, SettingKey::BrightCAD, SettingKey::StrongCAD},
      {4, 1, 1, false, true, true, true, SettingKey::BrightCAD, SettingKey::StrongCAD},
      {0, 0, 0, false, true, false, false, SettingKey::BrightBkink, none},
      {0, 1, 0, false, true, false, false, SettingKey::BrightBkink, none},
      {0, 0, 1, false, true, false, false, SettingKey::BrightMono, none},
      {0, 1, 1, false, true, false, false, SettingKey::BrightMono, none},
      {-2, 0, 0, false, false, false, false, none, none},
      {-2, 1, 1, false, false, false, false, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colour) + " " + std::to_string(c.selectedColor) + " " +
                 std::to_string(c.selectedMono));
    // The stored colour mode is the entry of the stored selection.
    const long mode = c.colour > 0 ? c.selectedColor : c.selectedMono != 0 ? 0 : 1;
    std::vector<PageTurn> turns = {[&](HWND page) {
      EXPECT_EQ(Enabled(page, basic::kColourMatchCombo), c.matching);
      EXPECT_EQ(Enabled(page, basic::kBrightnessSlider), c.slider);
      for (int id : {basic::kBrightnessLabel, basic::kDarkerText, basic::kBrighterText, basic::kDarkerIcon,
                     basic::kBrighterIcon})
        EXPECT_EQ(Enabled(page, id), c.slider) << id;
      EXPECT_EQ(Enabled(page, basic::kEmphasisCheck), c.emphasis);
      EXPECT_EQ(Enabled(page, basic::kCompatButton), c.compat);
      EXPECT_EQ(Enabled(page, basic::kColourModeCombo), c.colour != -2);
    }};
    // Turns act only on controls the case expects enabled. Disabled ones must keep their stored
    // values.
    if (c.slider) turns.push_back(Slide(4));
    if (c.emphasis) turns.push_back(Click(basic::kEmphasisCheck));
    turns.push_back(Ok());
    Run(Stored({{SettingKey::ColorMode, mode}, {SettingKey::SelectedColor, c.selectedColor},
                {SettingKey::SelectedMono, c.selectedMono}},
               c.colour),
        kTwoPapers, turns);
    EXPECT_TRUE(finished);
    for (SettingKey key : {SettingKey::BrightColor, SettingKey::BrightCAD, SettingKey::BrightMono,
                           SettingKey::BrightBkink})
      EXPECT_EQ(Written(key), key == c.bright ? 4 : 2) << zvwin::ToUtf8(zv::settingName(key));
    for (SettingKey key : {SettingKey::StrongColor, SettingKey::StrongCAD})
      EXPECT_EQ(Written(key), key == c.strong ? 1 : 0) << zvwin::ToUtf8(zv::settingName(key));
  }
}

// Restore defaults is clicked over non-default values on paper 1. The colour mode becomes 1 on
// colour and 0 on monochrome, and the locked configuration (-2) keeps the stored 7. Brightness
// keys go to 2 except when locked, where they stay 3. The strong keys go to 0 only on colour and
// otherwise stay at the stored 1.
TEST_F(BasicPageSessionTest, RestoreDefaults) {
  struct Case {
    const char* name;
    int colour;
    long colourMode, bright, strong;
  };
  const Case cases[] = {{"colour", 4, 1, 2, 0}, {"monochrome", 0, 0, 2, 1}, {"locked", -2, 7, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<SettingKey, long>> stored = {
        {SettingKey::Paper_Kind, 1},  {SettingKey::ClipID, 0x300},   {SettingKey::PriorityPicture, 0},
        {SettingKey::ClipOptMode, 4}, {SettingKey::ColorMatch, 3},   {SettingKey::StrongColor, 1},
        {SettingKey::StrongCAD, 1},   {SettingKey::PrintEco, 1},     {SettingKey::Profile, 4},
        {SettingKey::PaperHeadEdge, 1}, {SettingKey::DryScan, 2},    {SettingKey::DryPage, 3},
        {SettingKey::SaftyLead, 1},   {SettingKey::CutSpeed, 2},     {SettingKey::BoxMode, 1},
        {SettingKey::BoxID, 5},       {SettingKey::SavePrint, 1},    {SettingKey::ColorMode, 7}};
    for (SettingKey key : {SettingKey::BrightColor, SettingKey::BrightCAD, SettingKey::BrightMono,
                           SettingKey::BrightBkink})
      stored.emplace_back(key, 3);
    Run(Stored(stored, c.colour), kTwoPapers,
        {Click(basic::kRestoreDefaultsButton),
         [](HWND page) { EXPECT_EQ(GetFocus(), GetDlgItem(page, basic::kPaperCombo)); },
         Ok()});
    const std::pair<SettingKey, long> expected[] = {
        {SettingKey::Paper_Kind, 0},    {SettingKey::ClipID, 0x100},   {SettingKey::PriorityPicture, 0},
        {SettingKey::ClipOptMode, 2},   {SettingKey::PrintQuality, 1}, {SettingKey::ClipPrintMethod, 2},
        {SettingKey::ColorMode, c.colourMode}, {SettingKey::ColorMatch, 1},
        {SettingKey::BrightColor, c.bright},   {SettingKey::BrightCAD, c.bright},
        {SettingKey::BrightMono, c.bright},    {SettingKey::BrightBkink, c.bright},
        {SettingKey::StrongColor, c.strong},   {SettingKey::StrongCAD, c.strong},
        {SettingKey::PrintEco, 0},      {SettingKey::Profile, 0},      {SettingKey::PaperHeadEdge, 0},
        {SettingKey::DryScan, 0},       {SettingKey::DryPage, 0},      {SettingKey::SaftyLead, 0},
        {SettingKey::CutSpeed, 0},      {SettingKey::BoxMode, 0},      {SettingKey::BoxID, 1},
        {SettingKey::SavePrint, 0}};
    for (const auto& [key, value] : expected)
      EXPECT_EQ(Written(key), value) << zvwin::ToUtf8(zv::settingName(key));
  }
}

// The paper combo takes the focus once, 100 ms after the page first shows.
TEST_F(BasicPageSessionTest, FirstShowFocus) {
  // After 99 ticks the focus is not yet on the paper combo and g_first_show is still 1. One more
  // tick reaches 100 ms, and the next turn sees the focus set and the flag cleared.
  Run(Stored({}), kTwoPapers,
      {[](HWND) { zvwin::AdvanceTicks(99); },
       [](HWND page) {
         EXPECT_NE(GetFocus(), GetDlgItem(page, basic::kPaperCombo));
         EXPECT_EQ(g_first_show, 1);
         zvwin::AdvanceTicks(1);
       },
       [](HWND page) {
         EXPECT_EQ(GetFocus(), GetDlgItem(page, basic::kPaperCombo));
         EXPECT_EQ(g_first_show, 0);
       },
       Keys(u"Ctrl+Tab"), Keys(u"Ctrl+Tab"),
       [](HWND page) {
         // After two Ctrl+Tab presses g_active_page is 1. Focus is moved to the quality combo, and
         // 500 further ticks must not move it back, so the timed focus is taken only once.
         EXPECT_EQ(g_active_page, 1);
         SetFocus(GetDlgItem(page, basic::kQualityCombo));
         zvwin::AdvanceTicks(500);
       },
       [](HWND page) { EXPECT_EQ(GetFocus(), GetDlgItem(page, basic::kQualityCombo)); }, Cancel()});
  // Every turn ran before the sheet ended.
  EXPECT_TRUE(finished);
}

}  // namespace
