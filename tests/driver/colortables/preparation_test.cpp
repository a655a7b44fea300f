// The job's colour-table preparation: the quality sets a paper offers, every
// refusal with its box, the entry each option selects, stale tables, and the
// sample printer's database.
#include <algorithm>
#include <array>
#include <functional>

#include "colortables_fixture.h"
#include "zv/tables.h"

namespace colortables_test {
namespace {

using zv::SettingKey;
using zv::tables::QualityPair;
using zv::tables::QualitySet;
using Pairs = std::array<QualityPair, 3>;

// Every case writes its options through this reference to the global driver settings, and the
// preparation is expected to read them there.
zv::DriverSettingsValues& S() { return zv::DriverSettings; }

// ---- quality sets ------------------------------------------------------------------

struct ModeCase {
  const char* what;
  // Each Res(...) line adds one resolution entry under the method line above it. The entry number
  // comes first and the resolution class second: 1 matches 300 dpi and 2 matches 600 dpi, as the
  // cases show.
  std::string modes;  // mode, method and res lines of media 0x100
  int xRes;
  long method;        // ClipPrintMethod asked for
  // These are the three rows of set A, set B and the offered set, compared row by row. A case
  // written as {} expects every row to equal a value-initialised pair.
  Pairs a, b, offered;
  // 1 means the job was prepared. The loop expects exactly one message box whenever this is not 1.
  int result;
  long clipRes;       // after the preparation (8 when untouched)
};

// The offered set follows the quality flag and the resolution. For example, "600 dpi of a paper
// with both" puts method 4 in row 0 and method 2 in row 1, both at entry 2, matches method 2, and
// writes entry 2 into ClipRes.
TEST_F(ColourTablesTest, QualitySetsOfferedListAndMatch) {
  const std::string method2 = "mode 2 quality=0x1B\nmethod 2\n";
  const std::string method2Flag = "mode 2 quality=0x11B\nmethod 2\n";
  // In "entries 1 and 2 both at 300 dpi", set A takes entry 1 and set B takes entry 2. Without the
  // 0x100 flag, A is offered and ClipRes becomes 1. In "without the flag set A", A's entry 1 is
  // offered at 600 dpi and nothing matches, so the result is 0.
  const ModeCase cases[] = {
      {"entry 8 is the only one at 600 dpi", method2 + Res(8, 2), 600, 2,
       {{{0, 0}, {2, 8}, {0, 0}}}, {{{0, 0}, {2, 8}, {0, 0}}}, {{{2, 8}, {0, 0}, {0, 0}}}, 0, 8},
      {"entries 1 and 2 both at 300 dpi", method2 + Res(1, 1) + Res(2, 1), 300, 2,
       {{{0, 0}, {2, 1}, {0, 0}}}, {{{0, 0}, {2, 2}, {0, 0}}}, {{{2, 1}, {0, 0}, {0, 0}}}, 1, 1},
      {"300 dpi of a paper with both", method2 + Res(1, 1) + Res(2, 2) + "method 4\n" + Res(2, 2),
       300, 2, {{{0, 0}, {2, 1}, {0, 0}}}, {{{0, 0}, {2, 1}, {0, 0}}},
       {{{2, 1}, {0, 0}, {0, 0}}}, 1, 1},
      {"600 dpi of a paper with both", method2 + Res(1, 1) + Res(2, 2) + "method 4\n" + Res(2, 2),
       600, 2, {{{4, 2}, {2, 2}, {0, 0}}}, {{{4, 2}, {2, 2}, {0, 0}}},
       {{{4, 2}, {2, 2}, {0, 0}}}, 1, 2},
      {"quality flag 0x100 offers set B", method2Flag + Res(1, 2) + Res(2, 2), 600, 2,
       {{{0, 0}, {2, 1}, {0, 0}}}, {{{0, 0}, {2, 2}, {0, 0}}}, {{{2, 2}, {0, 0}, {0, 0}}}, 1, 2},
      {"without the flag set A", method2 + Res(1, 2) + Res(2, 2), 600, 2,
       {{{0, 0}, {2, 1}, {0, 0}}}, {{{0, 0}, {2, 2}, {0, 0}}}, {{{2, 1}, {0, 0}, {0, 0}}}, 0, 8},
      {"methods 1 and 4 fill rows 2 and 0",
       "mode 2 quality=0x1B\nmethod 1\n" + Res(1, 1) + "method 4\n" + Res(1, 1), 300, 1,
       {{{4, 1}, {0, 0}, {1, 1}}}, {{{4, 1}, {0, 0}, {1, 1}}}, {{{4, 1}, {1, 1}, {0, 0}}}, 1, 1},
      {"nothing at this resolution: empty sets", method2 + Res(1, 1) + Res(2, 1), 600, 2,
       {}, {}, {}, 0, 8},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The database is rewritten for every case, so one case's mode lines never stay around for the
    // next.
    WriteDatabase("media 0x100 type=3 class=1\n" + c.modes);
    S()[SettingKey::ClipPrintMethod] = c.method;
    // ClipRes is seeded with 8, so a refused case shows itself by leaving 8 in place. The first
    // case lists entry 8 itself and is still refused, so it also expects 8.
    S()[SettingKey::ClipRes] = 8;
    EXPECT_EQ(Prepare(true, c.xRes), c.result);
    // All three rows are checked, including the zero pairs that empty rows must hold.
    for (int row = 0; row < 3; ++row) {
      const auto at = static_cast<std::size_t>(row);
      EXPECT_EQ(zv::gMediaTables.quality.setPair(QualitySet::A, row), c.a[at]) << row;
      EXPECT_EQ(zv::gMediaTables.quality.setPair(QualitySet::B, row), c.b[at]) << row;
      EXPECT_EQ(zv::gMediaTables.quality.offered(row), c.offered[at]) << row;
    }
    EXPECT_EQ(S()[SettingKey::ClipRes], c.clipRes);
    // Taking the boxes also empties the record, so the next case starts with none.
    const auto boxes = zvwin::TakeMessageBoxes();
    EXPECT_EQ(boxes.size(), c.result == 1 ? 0u : 1u);
  }
}

// ---- refusals ------------------------------------------------------------------------

enum class Box { NotInstalled, NotInstalledNoModel, DriverError, MediaNotSet, InvalidSettings };

// The texts as each build shows them.
struct BoxText {
  std::u16string text, caption;
};
// Each box has its own text. The three installation and driver boxes share one caption, and the
// media and settings boxes share the other.
BoxText ExpectedJapanese(Box box) {
  const std::u16string warning = u"警告", invalid = u"不正な印刷設定";
  switch (box) {
    case Box::NotInstalled:
      return {u"qRT480用のlinoSCRIBEプリンタドライバがインストールされていないか、または正常に"
              u"インストールされていません。インストールしてください。",
              warning};
    // This is the NotInstalled text with the model name left out, so the text starts directly with
    // the part that follows the name.
    case Box::NotInstalledNoModel:
      return {u"用のlinoSCRIBEプリンタドライバがインストールされていないか、または正常に"
              u"インストールされていません。インストールしてください。",
              warning};
    case Box::DriverError:
      return {u"プリンタドライバのエラーが発生しました。もう一度、印刷を実行してください。それでも"
              u"エラーが発生する場合は、qRT480用のlinoSCRIBEプリンタドライバをアンインストールし、"
              u"再度インストールしてください。",
              warning};
    case Box::MediaNotSet:
      return {u"用紙の種類の設定がありません。カスタムプロパティを開いて用紙の種類を設定しなおして"
              u"ください。",
              invalid};
    case Box::InvalidSettings:
      return {u"現在の解像度/色数の設定では、指定の用紙に印刷できません。解像度あるいは色数を変更"
              u"してください。",
              invalid};
  }
  // This is reached only for a value outside the five enumerators.
  return {};
}
BoxText ExpectedGerman(Box box) {
  const std::u16string warning = u"Warnung", invalid = u"Ungültige Druckeinstellung";
  switch (box) {
    case Box::NotInstalled:
      return {u"Der linoSCRIBE-Drucktreiber für qRT480 ist nicht richtig oder gar nicht "
              u"installiert. Bitte installieren.",
              warning};
    case Box::NotInstalledNoModel:
      // The double space is where the model name stands in the NotInstalled text.
      return {u"Der linoSCRIBE-Drucktreiber für  ist nicht richtig oder gar nicht "
              u"installiert. Bitte installieren.",
              warning};
    case Box::DriverError:
      return {u"Ein Druckertreiberfehler ist aufgetreten. Führen Sie den Druckauftrag erneut aus. "
              u"Wenn der Fehler wieder auftritt, deinstallieren Sie den linoSCRIBE-Drucktreiber "
              u"für qRT480, und installieren Sie den Druckertreiber dann erneut.",
              warning};
    case Box::MediaNotSet:
      return {u"Medientyp nicht spezifiziert. Öffnen Sie Benutzerdefinierte Eigenschaften und "
              u"geben Sie den Medientyp an.",
              invalid};
    case Box::InvalidSettings:
      return {u"Mit den momentanen Einstellungen für Auflösung und Anzahl der Farben ist Druck "
              u"unter dem angegebenen Papier nicht möglich. Ändern Sie die Auflösung oder die "
              u"Anzahl der Farben.",
              invalid};
  }
  return {};
}
// The programs of this test run in the Japanese and the German build.
BoxText Expected(Box box) {
  // Any build other than ja10 is expected to show the German texts.
  return zv::ThisBuild().index == zv::BuildIndex::ja10 ? ExpectedJapanese(box)
                                                       : ExpectedGerman(box);
}

// Each case names its cause and builds its refusal with arrange, which runs against a freshly
// reset fixture. The case also names the box the refusal must show.
struct RefusalCase {
  const char* cause;
  std::function<void(ColourTablesTest&)> arrange;
  Box box;
};

// A compressed item whose size is answered but whose stream copies from
// before its start.
mk::Item BrokenStream() {
  mk::Item item;
  item.compressed = true;
  item.tokens = std::vector<mk::LzToken>{mk::LzToken::match(4, 10)};
  item.unpackedSize = 64;
  return item;
}

using RefusalTest = ColourTablesTest;

// Every cause must return 0 and show exactly one error box with no owner window.
TEST_F(RefusalTest, EveryCauseShowsItsBoxAndAnswersZero) {
  const RefusalCase cases[] = {
      {"no database file", [](ColourTablesTest&) {}, Box::NotInstalled},
      {"format version 2.0",
       [](ColourTablesTest& t) {
         // The third argument replaces the database header, here with format 2.0, which is refused
         // as not installed.
         t.WriteDatabase(kPlainPaper, {}, "header format=2.0");
       },
       Box::NotInstalled},
      {"device row 1 is empty",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper);
         // Device_ID 1 points at an empty row and 7 points past the table. Both show the text
         // without a model name.
         S()[SettingKey::Device_ID] = 1;
       },
       Box::NotInstalledNoModel},
      {"device row outside the table",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper);
         S()[SettingKey::Device_ID] = 7;
       },
       Box::NotInstalledNoModel},
      {"unknown media",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper);
         S()[SettingKey::ClipID] = 0x999;
       },
       Box::MediaNotSet},
      {"media id beyond 16 bits",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper);
         // The low 16 bits of 0x10100 are 0x100, yet the case still expects the media to count as
         // not set.
         S()[SettingKey::ClipID] = 0x10100;
       },
       Box::MediaNotSet},
      {"media flag 0x10",
       [](ColourTablesTest& t) {
         // This media has mode, method and resolution lines, yet attributes 0x10 alone makes it
         // count as not set.
         t.WriteDatabase(
             "media 0x100 attributes=0x10\nmode 2\nmethod 2\n" + Res(2, 2));
       },
       Box::MediaNotSet},
      {"no mode entry: opt-mode mask query answers 0",
       [](ColourTablesTest& t) {
         // The media has no mode line at all, and the refusal is a driver error rather than a
         // settings error.
         t.WriteDatabase("media 0x100 type=3\n");
       },
       Box::DriverError},
      {"opt mode refused",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper);
         // The sample cases below show that plain paper has no opt mode 4. Asking for it is
         // refused as a driver error.
         S()[SettingKey::ClipOptMode] = 4;
       },
       Box::DriverError},
      {"quality flags failing: no mode entry selected",
       [](ColourTablesTest& t) {
         // Neither mode line carries a quality value, so with opt mode 0 no mode entry is
         // selected.
         t.WriteDatabase(
             "media 0x100\nmode 2\nmethod 2\n" + Res(2, 2) + "mode 4\nmethod 2\n" + Res(2, 2));
         S()[SettingKey::ClipOptMode] = 0;
       },
       Box::DriverError},
      {"no pair at all",
       [](ColourTablesTest& t) {
         // The single resolution line gives entry 2 resolution class 1, so no quality pair is
         // expected.
         t.WriteDatabase("media 0x100\nmode 2\nmethod 2\n" +
                                                    Res(2, 1));
       },
       Box::InvalidSettings},
      {"no matching pair",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper);
         // The paper's pairs are expected to lack print method 4, so the request finds no match
         // and is refused as invalid settings.
         S()[SettingKey::ClipPrintMethod] = 4;
       },
       Box::InvalidSettings},
      {"table set 0",
       [](ColourTablesTest& t) {
         t.WriteDatabase("media 0x100\nmode 2\nmethod 2\n" +
                                                    Res(2, 2, 0));
       },
       Box::DriverError},
      {"extraction failing: the entry is missing",
       [](ColourTablesTest& t) {
         mk::Item item;
         // The csc1 item's data is a container built for h_cad alone. The case expects the entry
         // selected by the default options to be absent from it.
         item.data = Container(Families()[0], "h_cad");
         t.WriteDatabase(kPlainPaper, {{"csc1", item}});
       },
       Box::DriverError},
      {"blob fetch failing after its size",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper, {{"csc2", BrokenStream()}});
       },
       Box::DriverError},
      {"CAD profile outside its table",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper);
         // In the entry cases below, profile 5 is the last CAD profile that selects a table
         // (h_cad6), and 6 is refused.
         S()[SettingKey::Profile] = 6;
       },
       Box::InvalidSettings},
      {"colour matching outside its table",
       [](ColourTablesTest& t) {
         t.WriteDatabase(kPlainPaper);
         // SelectedColor 0 takes the colour-matching branch, as in the entry cases, so a
         // ColorMatch of -1 is looked up and refused.
         S()[SettingKey::SelectedColor] = 0;
         S()[SettingKey::ColorMatch] = -1;
       },
       Box::InvalidSettings},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.cause);
    // TEST_F runs SetUp only once. Tearing down and setting up again gives every cause fresh
    // settings, an empty folder and no boxes.
    TearDown();
    SetUp();
    c.arrange(*this);
    EXPECT_EQ(Prepare(), 0);
    const auto boxes = zvwin::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const BoxText want = Expected(c.box);
    EXPECT_EQ(zvwin::ToUtf8(boxes[0].text), zvwin::ToUtf8(want.text));
    EXPECT_EQ(zvwin::ToUtf8(boxes[0].caption), zvwin::ToUtf8(want.caption));
    // Each refusal box uses the error icon and has no owner window.
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(boxes[0].owner, nullptr);
  }
}

// An empty printer-driver folder shows the NotInstalled box and then throws. Prepare never returns
// here.
TEST_F(ColourTablesTest, NoPrinterDriverFolderShowsTheBoxAndThrowsTheSevereError) {
  WriteDatabase(kPlainPaper);
  zvwin::SetPrinterDriverDirectory(u"");
  try {
    (void)Prepare();
    ADD_FAILURE() << "no exception";
  } catch (const HT_Severe_Error& e) {
    EXPECT_EQ(e.code(), 102);
    EXPECT_EQ(std::u16string(e.origin()), u"HPGL2_Driver::begin_picture");
    EXPECT_EQ(std::u16string(e.item()), u"");
  }
  // The box is shown before the throw, so it is still recorded after the catch.
  const auto boxes = zvwin::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(zvwin::ToUtf8(boxes[0].text), zvwin::ToUtf8(Expected(Box::NotInstalled).text));
  EXPECT_EQ(zvwin::ToUtf8(boxes[0].caption), zvwin::ToUtf8(Expected(Box::NotInstalled).caption));
}

// The tables are made in family order. csc1 is finished before csc2's blob fails, and the failing
// blob leaves no .dat behind.
TEST_F(ColourTablesTest, ABrokenBlobLeavesNoDatFile) {
  WriteDatabase(kPlainPaper, {{"csc2", BrokenStream()}});
  EXPECT_EQ(Prepare(), 0);
  EXPECT_FALSE(TempFile("csc2.dat"));
  EXPECT_TRUE(TempFile("csc1.tbl"));  // the tables before it were made
}

// ---- entry names ---------------------------------------------------------------------

struct EntryCase {
  bool colour;
  long selectedColor, selectedMono, profile, colorMatch, eco;
  const char* csc1;
  const char* csc2;
  const char* outgamma;
  // The economy setting appends _eprn to the outgamma and ed entries, as the cases show.
  const char* ed;  // ed and index take the same entry
};

TEST_F(ColourTablesTest, EachTableHoldsTheEntryTheOptionsSelect) {
  // Colour output with SelectedColor 1 takes the CAD branch, where profile n picks h_cad(n+1), so
  // profile 5 gives h_cad6. SelectedColor 0 takes the sRGB branch by ColorMatch 0 to 3. Mono
  // output with SelectedMono 0 gives the black entries for csc1, csc2 and outgamma.
  const EntryCase cases[] = {
      {true, 1, 1, 0, 1, 0, "h_cad", "x_cad", "x_cad", "x_std"},
      {true, 1, 0, 5, 1, 1, "h_cad6", "x_cad", "x_cad_eprn", "x_std_eprn"},
      {true, 1, 1, 2, 9, 0, "h_cad3", "x_cad", "x_cad", "x_std"},  // matching unused
      {true, 0, 1, 0, 0, 0, "h_srgb_per", "x_std", "x_std", "x_std"},
      {true, 0, 1, 0, 1, 1, "h_srgb_col", "x_std", "x_std_eprn", "x_std_eprn"},
      {true, 0, 1, 0, 2, 0, "h_srgb_sat", "x_std", "x_std", "x_std"},
      {true, 0, 1, 9, 3, 0, "h_through", "x_std", "x_std", "x_std"},  // profile unused
      {false, 1, 1, 0, 1, 0, "h_mono", "x_mono", "x_std", "x_std"},
      {false, 1, 1, 0, 1, 1, "h_mono", "x_mono", "x_std_eprn", "x_std_eprn"},
      {false, 1, 0, 0, 1, 0, "h_black", "x_black", "x_black", "x_std"},
      {false, 0, 0, 9, 9, 1, "h_black", "x_black", "x_black_eprn", "x_std_eprn"},
  };
  // One database serves every case, so only the options differ from case to case.
  WriteDatabase(kPlainPaper);
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::string(c.colour ? "colour " : "mono ") + c.csc1 + " " + c.outgamma);
    S()[SettingKey::SelectedColor] = c.selectedColor;
    S()[SettingKey::SelectedMono] = c.selectedMono;
    S()[SettingKey::Profile] = c.profile;
    S()[SettingKey::ColorMatch] = c.colorMatch;
    S()[SettingKey::PrintEco] = c.eco;
    ASSERT_EQ(Prepare(c.colour), 1);
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
    // ingamma and resoparam keep the same entries in every case, and index always takes ed's
    // entry.
    const std::map<std::string, std::string> want{
        {"csc1", c.csc1},   {"ingamma", "x_08"}, {"csc2", c.csc2},  {"outgamma", c.outgamma},
        {"ed", c.ed},       {"resoparam", "x_std"}, {"index", c.ed}};
    // Each .dat must hold the family's whole container, and each .tbl must hold only the selected
    // entry's payload.
    for (const Family& f : Families()) {
      const mk::Bytes blob = Container(f);
      EXPECT_EQ(TempFile(std::string(f.stem) + ".dat"), std::string(blob.begin(), blob.end()))
          << f.stem;
      EXPECT_EQ(TempFile(std::string(f.stem) + ".tbl"), Payload(f.stem, want.at(f.stem)))
          << f.stem;
    }
  }
}

TEST_F(ColourTablesTest, KeepsWhatTheJobNeedsLater) {
  // The header's code is expected back as databaseCode, and the media's type and class are
  // expected back as mediaType and mediaClass.
  WriteDatabase("media 0x100 type=7 class=3\nmode 2 quality=0x1B\nmethod 2\n" + Res(2, 2, 1),
                {}, "header format=3.0 code=0x0923");
  S()[SettingKey::SelectedColor] = 0;
  // With colour output and SelectedColor 0, brightnessRow comes from BrightColor (4) and emphasis
  // from StrongColor (1).
  S()[SettingKey::BrightColor] = 4;
  S()[SettingKey::BrightCAD] = 1;
  S()[SettingKey::StrongColor] = 1;
  ASSERT_EQ(Prepare(), 1);
  const zv::MediaTableValues& kept = zv::gMediaTables;
  EXPECT_EQ(kept.brightnessRow, 4);
  EXPECT_EQ(kept.emphasis, 1);
  EXPECT_EQ(kept.mediaType, 7);
  EXPECT_EQ(kept.mediaClass, 3);
  EXPECT_EQ(kept.databaseCode, 0x0923);
  EXPECT_EQ(kept.colourOutput, 1);
  // The database path is joined onto the driver folder with backslashes.
  EXPECT_EQ(zvwin::ToUtf8(kept.databasePath), driverDir.string() + "\\3\\ZVMDB7AM.CIP");
  EXPECT_EQ(zvwin::ToUtf8(kept.tempFolder), tempDir.string() + "/");
  EXPECT_EQ(kept.selector.printMethod, 2);
  EXPECT_EQ(kept.selector.resolution, 2);
  EXPECT_EQ(kept.selector.tableSet, 1);

  // Monochrome output: the mono brightness and no emphasis.
  S()[SettingKey::BrightMono] = 0;
  // BrightMono is 0 and SelectedMono is 0, yet brightnessRow becomes 3, the BrightBkink value.
  // Emphasis drops to 0 for mono output.
  S()[SettingKey::BrightBkink] = 3;
  S()[SettingKey::SelectedMono] = 0;
  ASSERT_EQ(Prepare(false), 1);
  EXPECT_EQ(kept.brightnessRow, 3);
  EXPECT_EQ(kept.emphasis, 0);
  EXPECT_EQ(kept.colourOutput, 0);
}

// ---- stale tables -----------------------------------------------------------------

TEST_F(ColourTablesTest, ASecondJobLeavesNoTableOfTheFirst) {
  // The second media's resolution line names only csc1, index, resoparam and ed.
  const std::string second = "res 2 params=2 tableset=1 csc1=1 index=1 resoparam=1 ed=1\n";
  WriteDatabase(kPlainPaper + "media 0x200 type=3\nmode 2 quality=0x1B\nmethod 2\n" + second);
  ASSERT_EQ(Prepare(), 1);
  for (const Family& f : Families()) {
    EXPECT_TRUE(TempFile(std::string(f.stem) + ".dat")) << f.stem;
    EXPECT_TRUE(TempFile(std::string(f.stem) + ".tbl")) << f.stem;
  }
  // Switching to media 0x200 must delete csc2 and outgamma, both the .dat and the .tbl, so no
  // table from the first job remains, while the other five .tbl files are expected to stay.
  S()[SettingKey::ClipID] = 0x200;
  ASSERT_EQ(Prepare(), 1);
  for (const char* gone : {"csc2.dat", "csc2.tbl", "outgamma.dat", "outgamma.tbl"})
    EXPECT_FALSE(TempFile(gone)) << gone;
  for (const char* kept : {"csc1.tbl", "ingamma.tbl", "ed.tbl", "resoparam.tbl", "index.tbl"})
    EXPECT_TRUE(TempFile(kept)) << kept;
}

TEST_F(ColourTablesTest, AnEmptyEntryOrAnUnwritableFolderLeavesTheTableOut) {
  // An empty entry gives no .tbl; its .dat is still written.
  std::vector<zv::colour::writers::ContainerEntry> entries{{"x_std", {}}};
  mk::Item empty;
  empty.data = zv::colour::writers::writeContainer(entries);
  WriteDatabase(kPlainPaper, {{"resoparam", empty}});
  ASSERT_EQ(Prepare(), 1);
  EXPECT_TRUE(TempFile("resoparam.dat"));
  EXPECT_FALSE(TempFile("resoparam.tbl"));

  // A folder that takes no file: no .dat, so no table, and no box.
  zvwin::SetTempPath(zvwin::FromUtf8((root / "missing").string() + "/"));
  EXPECT_EQ(Prepare(), 1);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  EXPECT_FALSE(fs::exists(root / "missing"));

  // A temporary folder the system refuses (a link): no table anywhere.
  fs::create_symlink(tempDir, root / "link");
  // The variable is set only around ResetForTests, which reads it, so the reset picks up the link
  // as its temporary folder.
  setenv("ZV_TEMP_DIR", (root / "link").c_str(), 1);
  zvwin::ResetForTests();
  unsetenv("ZV_TEMP_DIR");
  // The printer-driver folder is set again after the reset so that the database is found.
  zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(driverDir.string()));
  // The .tbl files from the earlier steps are removed, so their absence below comes from this
  // preparation.
  for (const Family& f : Families()) fs::remove(tempDir / (std::string(f.stem) + ".tbl"));
  const fs::path here = fs::current_path();
  // The working folder moves to root, so a .dat written by a relative name would turn up there and
  // fail the check below.
  fs::current_path(root);
  EXPECT_EQ(Prepare(), 1);
  fs::current_path(here);
  // The refused link leaves tempFolder empty.
  EXPECT_TRUE(zv::gMediaTables.tempFolder.empty());
  for (const Family& f : Families()) {
    EXPECT_FALSE(fs::exists(root / (std::string(f.stem) + ".dat"))) << f.stem;
    EXPECT_FALSE(fs::exists(tempDir / (std::string(f.stem) + ".tbl"))) << f.stem;
  }
}

// ---- the sample printer ---------------------------------------------------------------

TEST_F(ColourTablesTest, TheSamplePrintersDefaultJobPreparesItsSevenTables) {
  // The sample printer's own database is used instead of a written one.
  zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(ZV_SAMPLE_DRIVER_DIR));
  S()[SettingKey::ClipID] = 0x100;  // plain paper; every other setting its default
  ASSERT_EQ(Prepare(true, 600), 1);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  for (const Family& f : Families()) {
    const auto table = TempFile(std::string(f.stem) + ".tbl");
    ASSERT_TRUE(table) << f.stem;
    EXPECT_FALSE(table->empty()) << f.stem;
  }
}

struct SampleCase {
  long media;
  long optMode;
  int xRes;
  std::vector<long> methods;  // the print methods that print; the others are refused
  Box refusal;                // the refusal of the others
};

// Every case tries print methods 1, 2 and 4. A method listed in the case must prepare, and the
// others must show the case's refusal box.
TEST_F(ColourTablesTest, EverySampleMediaAndQualityPreparesOrIsRefused) {
  const SampleCase cases[] = {
      {0x100, 2, 300, {1, 2}, Box::InvalidSettings},
      {0x100, 2, 600, {2}, Box::InvalidSettings},
      {0x100, 4, 600, {}, Box::DriverError},  // plain paper has no image mode
      {0x300, 2, 300, {2}, Box::InvalidSettings},
      {0x300, 2, 600, {2}, Box::InvalidSettings},
      {0x300, 4, 300, {}, Box::InvalidSettings},
      {0x300, 4, 600, {2, 4}, Box::InvalidSettings},
      {0x400, 2, 300, {1, 2}, Box::InvalidSettings},
      {0x400, 2, 600, {2, 4}, Box::InvalidSettings},
      {0x400, 4, 300, {4}, Box::InvalidSettings},
      {0x400, 4, 600, {2, 4}, Box::InvalidSettings},
      {0xD001, 2, 300, {2}, Box::InvalidSettings},
      {0xD001, 2, 600, {2, 4}, Box::InvalidSettings},
      {0xD001, 4, 300, {}, Box::InvalidSettings},
      {0xD001, 4, 600, {4}, Box::InvalidSettings},
      {0x700, 2, 600, {}, Box::MediaNotSet},  // hidden
  };
  zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(ZV_SAMPLE_DRIVER_DIR));
  for (const SampleCase& c : cases) {
    for (long method : {1L, 2L, 4L}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.media << std::dec << " opt " << c.optMode
                                      << " " << c.xRes << " dpi, method " << method);
      S()[SettingKey::ClipID] = c.media;
      S()[SettingKey::ClipOptMode] = c.optMode;
      S()[SettingKey::ClipPrintMethod] = method;
      const bool prints = std::find(c.methods.begin(), c.methods.end(), method) != c.methods.end();
      ASSERT_EQ(Prepare(true, c.xRes), prints ? 1 : 0);
      const auto boxes = zvwin::TakeMessageBoxes();
      if (!prints) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(zvwin::ToUtf8(boxes[0].text), zvwin::ToUtf8(Expected(c.refusal).text));
        continue;
      }
      EXPECT_TRUE(boxes.empty());
      // A successful preparation writes 1 into ClipRes at 300 dpi and 2 at 600 dpi.
      EXPECT_EQ(S()[SettingKey::ClipRes], c.xRes == 300 ? 1 : 2);
      // The glossy paper's finest image mode uses table set 2, which has no
      // error-diffusion table.
      const bool withoutEd = c.media == 0x300 && c.optMode == 4 && method == 4;
      for (const Family& f : Families()) {
        // Every family's .tbl must exist, apart from ed in the glossy case.
        const bool wanted = !(withoutEd && std::string(f.stem) == "ed");
        EXPECT_EQ(TempFile(std::string(f.stem) + ".tbl").has_value(), wanted) << f.stem;
      }
    }
  }
}

}  // namespace
}  // namespace colortables_test
