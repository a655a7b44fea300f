// Every built module runs its own sheet from the definition's exported
// CustomConfigure: its caption, button texts, help file, support language and
// Alt letters; the support page's text screen of the Japanese and Russian
// builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <htctl.h>

#include "golden.h"
#include "zv/build.h"
#include "loaded_build.h"
#include "screen_text.h"
#include "turn_user.h"
#include "zv/ui/sheet.h"
#include "zv/ui_resources.h"
#include "zvwin/control.h"
#include "zvwin/ui.h"

namespace {

namespace fs = std::filesystem;
using zv::res::kBasicPageTemplate;
using zv::res::kSupportPageTemplate;
using zv::ui::kSheetCancelButton;
using zv::ui::kSheetHelpButton;
using zv::ui::kSheetOkButton;

struct BuildFacts {
  const char* id;
  const char16_t* caption;
  const char16_t* buttons[3];
  const char16_t* helpFile;
  int language;
  const char16_t* key1;
  const char16_t* key2;
};

const BuildFacts kBuilds[] = {
    {"zvplot_ja10", u"カスタムプロパティ", {u"OK", u"キャンセル", u"ヘルプ(&H)"}, u"zvguide_j.chm", 1,
     u"Alt+S", u"Alt+M"},
    {"zvplot_de10", u"Benutzerspezifische Eigenschaften", {u"OK", u"Abbrechen", u"&Hilfe"},
     u"zvguide_g.chm", 5, u"Alt+F", u"Alt+Z"},
    {"zvplot_zh10", u"自定义特性", {u"确定", u"取消", u"帮助(&H)"}, u"zvguide_c.chm", 7, u"Alt+S",
     u"Alt+M"},
    {"zvplot_it10", u"Personalizza proprietà", {u"OK", u"Annulla", u"&Aiuto"}, u"zvguide_i.chm", 4,
     u"Alt+Z", u"Alt+M"},
    {"zvplot_es10", u"Propiedades personalizadas", {u"Aceptar", u"Cancelar", u"A&yuda"},
     u"zvguide_s.chm", 6, u"Alt+F", u"Alt+A"},
    {"zvplot_ko9", u"사용자 특성", {u"확인", u"취소", u"도움말(&H)"}, u"zvguide_k.chm", 8, u"Alt+S",
     u"Alt+M"},
    {"zvplot_fr9", u"Propriétés personnalisées", {u"OK", u"Annuler", u"Ai&de"}, u"zvguide_f.chm", 3,
     u"Alt+F", u"Alt+M"},
    {"zvplot_ru9", u"Дополнительные свойства", {u"OK", u"Отмена", u"&Справка"}, u"zvguide_r.chm", 9,
     u"Alt+ж", u"Alt+д"},
};

std::u16string TextOf(HWND window) {
  char16_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

// The sample printer's database in a printer-driver directory of the test's
// folder, for as long as the object lives.
class SampleDriver {
 public:
  explicit SampleDriver(const zvtest::Folder& folder) {
    const fs::path drivers = folder.dir() / "drivers";
    zvtest::InstallSampleDatabase(drivers);
    zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8(drivers.string()));
  }
  ~SampleDriver() { zvwin::SetPrinterDriverDirectory(u""); }
};

TEST(UiModuleTest, EachBuildRunsItsOwnSheet) {
  zvtest::Folder folder("zv_ui_builds");
  const SampleDriver driver(folder);
  const fs::path record = folder.dir() / "requests.bin";
  setenv("ZV_WEBDOC_RECORD", record.c_str(), 1);
  zvwin::SetMainModuleFileName(zvwin::FromUtf8(ZV_WEBDOC_RECORD_HOST));
  for (const BuildFacts& b : kBuilds) {
    SCOPED_TRACE(b.id);
    fs::remove(record);
    (void)htctl::TakeHelpCalls();
    zvtest::LoadedBuild build(folder, b.id);
    ASSERT_TRUE(build.factory);
    HT_Smart_Pointer<HT_Plotter_Definition> def(
        build.factory->HD_Create_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
    ASSERT_TRUE(def);
    std::string screen;
    uitest::TurnUser user({
        [&](HWND sheet) {
          EXPECT_EQ(TextOf(sheet), b.caption);
          const int own[] = {kSheetOkButton, kSheetCancelButton, kSheetHelpButton};
          for (int i = 0; i < 3; ++i) EXPECT_EQ(TextOf(GetDlgItem(sheet, own[i])), b.buttons[i]);
        },
        uitest::turn::Keys(u"Ctrl+Tab"),
        [&](HWND sheet) {
          EXPECT_EQ(zvwin::DialogTemplateId(sheet), kSupportPageTemplate);
          screen = zvwin::RenderTextScreen(sheet);
        },
        uitest::turn::Keys(b.key1),
        uitest::turn::Keys(b.key2),
        uitest::turn::Click(kSheetHelpButton),
        uitest::turn::Click(kSheetCancelButton),
    });
    EXPECT_FALSE(def->CustomConfigure(nullptr));
    EXPECT_TRUE(user.Finished());

    std::ifstream in(record, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 160u);
    for (int i = 0; i < 2; ++i) {
      const unsigned char* r = bytes.data() + 80 * i;
      EXPECT_STREQ(reinterpret_cast<const char*>(r), "qRT480");
      std::int32_t kind = 0, language = 0;
      std::memcpy(&kind, r + 64, 4);
      std::memcpy(&language, r + 68, 4);
      EXPECT_EQ(kind, i + 1);
      EXPECT_EQ(language, b.language);
    }
    const auto calls = htctl::TakeHelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, b.helpFile);
    EXPECT_EQ(calls[0].topic, u"html/ZVT010000100");
    // The support page as the user sees it: the titles with their Alt
    // letters, the descriptions, the picture buttons with their letters (the
    // first one focused), the sheet's own buttons.
    EXPECT_EQ(screen, uitest::golden(std::string(ZV_GOLDEN_DIR) + "/support_page_" + b.id + ".txt", screen));
    def.reset();
    (void)zvwin::TakeMessageBoxes();
  }
  zvwin::SetMainModuleFileName(u"");
  unsetenv("ZV_WEBDOC_RECORD");
}

// The letters the basic page of the sample printer marks, in screen order:
// every letter Alt reaches, a shared one on each control that carries it
// (Help's, the last, with brightness's in German, details' in French, and
// in Russian В on output method and restore), none of the disabled colour
// matching, check boxes and colour compatibility.
struct MarkedLetters {
  const char* id;
  const char* letters;
};
const MarkedLetters kBasicPageLetters[] = {
    {"zvplot_ja10", "TDQPCGURH"}, {"zvplot_de10", "tDQrFHuwH"}, {"zvplot_zh10", "TDQPCGURH"},
    {"zvplot_it10", "TDqscLuRA"}, {"zvplot_es10", "TDciMBsRy"}, {"zvplot_ko9", "TDQPCGURH"},
    {"zvplot_fr9", "TDqicLsRd"},  {"zvplot_ru9", "ТДПКЦЯвВС"},
};

// The basic and support pages of the sample printer as the user first sees
// them, one golden file per build and page (see golden.h), every text whole,
// and the basic page's marked letters.
TEST(UiModuleTest, BasicPageTextScreenOfEachBuild) {
  zvtest::Folder folder("zv_ui_basic_screens");
  const SampleDriver driver(folder);
  for (const zv::BuildConstants& record : zv::kBuilds) {
    const std::string id = record.id;
    SCOPED_TRACE(id);
    zvtest::LoadedBuild build(folder, id);
    ASSERT_TRUE(build.factory);
    HT_Smart_Pointer<HT_Plotter_Definition> def(
        build.factory->HD_Create_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
    ASSERT_TRUE(def);
    std::string screen, support;
    std::vector<zvwin::ScreenCell> cells;
    uitest::TurnUser user({
        [&](HWND sheet) {
          EXPECT_EQ(zvwin::DialogTemplateId(sheet), kBasicPageTemplate);
          screen = zvwin::RenderTextScreen(sheet, cells);
          EXPECT_TRUE(zvwin::TextScreenFaults(sheet).empty()) << screen;
          EXPECT_EQ(zvwin::UserAction::Keys(u"Ctrl+Tab"), u"");
        },
        [&](HWND sheet) {
          EXPECT_EQ(zvwin::DialogTemplateId(sheet), kSupportPageTemplate);
          support = zvwin::RenderTextScreen(sheet);
          EXPECT_TRUE(zvwin::TextScreenFaults(sheet).empty()) << support;
          // The sheet keeps its layout from page to page.
          EXPECT_EQ(support.substr(0, support.find('\n')), screen.substr(0, screen.find('\n')));
        },
        uitest::turn::Click(kSheetCancelButton),
    });
    EXPECT_FALSE(def->CustomConfigure(nullptr));
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(zvwin::TakeMessageBoxes().size(), 0u);
    EXPECT_EQ(screen, uitest::golden(std::string(ZV_GOLDEN_DIR) + "/basic_page_" + id + ".txt", screen));
    std::string letters;
    for (const zvwin::ScreenCell& cell : cells) letters += uitest::characterAt(screen, cell.row, cell.column);
    const auto marked = std::find_if(std::begin(kBasicPageLetters), std::end(kBasicPageLetters),
                                     [&](const MarkedLetters& m) { return id == m.id; });
    ASSERT_NE(marked, std::end(kBasicPageLetters));
    EXPECT_EQ(letters, marked->letters);
    EXPECT_EQ(support, uitest::golden(std::string(ZV_GOLDEN_DIR) + "/support_page_" + id + ".txt", support));
    def.reset();
  }
}

}  // namespace
