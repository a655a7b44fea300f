// Every built module opens the basic page's three dialogs from its own sheet
// over the sample printer: the paper tree's root and category texts and the
// output method's data name in the build's language, and the three dialogs'
// text screens of a Japanese, a Latin-script and the Russian build as golden
// files (see golden.h).
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "golden.h"
#include "loaded_build.h"
#include "turn_user.h"
#include "zv/control_ids.h"
#include "zv/ui/sheet.h"
#include "zv/ui_resources.h"
#include "zvwin/control.h"
#include "zvwin/ui.h"

namespace {

namespace fs = std::filesystem;
namespace basic = zv::res::basic;
namespace output_method = zv::res::output_method;
namespace paper_detail = zv::res::paper_detail;

// What one build must show: its id, the paper tree's root text, the nine category texts in row
// order, and the output method's data name text.
struct DialogFacts {
  const char* id;
  const char16_t* root;
  std::vector<std::u16string> categories;  // rows 0..8
  const char16_t* dataName;
};

// One row per built module, each row's texts in that build's language.
const DialogFacts kBuilds[] = {
    {"zvplot_ja10", u"用紙の種類",
     {u"普通紙", u"コート紙", u"フォト用紙/プルーフ", u"アート紙", u"クロス", u"フィルム/CAD専用",
      u"POPボード", u"その他", u"スペシャル"},
     u"(現在の図面名)"},
    {"zvplot_de10", u"Medientyp",
     {u"Normalpapier", u"Beschichtetes Papier", u"Fotopapier/Prüfdruckpapier", u"Kunstdruckpapier",
      u"Cloth", u"Film/CAD-Papier", u"POP-Karton", u"Weitere", u"Spezial"},
     u"(Name Aktuelle Zeichnung)"},
    {"zvplot_zh10", u"介质类型",
     {u"普通纸", u"覆膜纸", u"照相纸／校正", u"美术纸", u"布(横幅)", u"胶片／CAD专用", u"POP模板",
      u"其它", u"特殊"},
     u"(现在的图形名称)"},
    {"zvplot_it10", u"Tipo carta",
     {u"Carta comune", u"Carta patinata", u"Carta fotografica/Carta per bozza", u"Carta belle arti",
      u"Tessuto", u"Pellicola/Carta CAD", u"Cartellone di POP", u"Altro", u"Special"},
     u"(Nome disegno corrente)"},
    {"zvplot_es10", u"Tipo papel",
     {u"Papel normal", u"Papel revestido", u"Papel fotográfico/Papel prueba",
      u"Papel para bellas artes", u"Paño", u"Película/Papel CAD", u"Tarjeta de POP", u"Otros",
      u"Especial"},
     u"(Nomb del dibujo actual)"},
    {"zvplot_ko9", u"용지 종류",
     {u"일반 용지", u"코트 용지", u"포토 용지/교정 용지", u"아트지", u"직물 배너", u"필름/CAD 전용",
      u"POP 보드", u"기타", u"특수"},
     u"(현재의 도면 이름)"},
    {"zvplot_fr9", u"Type papier",
     {u"Papier ordinaire", u"Papier couché", u"Papier photo/Papier épreuve", u"Papier beaux-arts",
      u"Tissu", u"Film/Papier pour CAO", u"Affiche PV", u"Autre", u"Spécial"},
     u"(Nom du dessin actuel)"},
    {"zvplot_ru9", u"Тип носителя",
     {u"Plain Paper", u"Coated Paper", u"Photo Paper/Proofing Paper", u"Art Paper", u"Cloth",
      u"Film/CAD Paper", u"POP Board", u"Специальный", u"Special"},
     u"(Текущее имя чертежи)"},
};

// Reads at most 255 characters of a window's text.
std::u16string TextOf(HWND window) {
  char16_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Null code and item mean the same as in the other test: root and caret lookups pass null, and
// null back ends a loop.
HTREEITEM Next(HWND tree, UINT code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
// Reads only the item's text, cut at 255 characters.
std::u16string ItemText(HWND tree, HTREEITEM item) {
  char16_t text[256] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = text;
  it.cchTextMax = 256;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return text;
}

TEST(UiModuleTest, EachBuildOpensTheBasicPagesDialogs) {
  // A private folder gets the sample database, and the printer driver directory points at it until
  // it is reset to empty at the end.
  zvtest::Folder folder("zv_ui_dialogs");
  zvtest::InstallSampleDatabase(folder.dir() / "drivers");
  zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8((folder.dir() / "drivers").string()));
  for (const DialogFacts& b : kBuilds) {
    SCOPED_TRACE(b.id);
    // Loads the build's module; a null factory means it did not load, and the ASSERT stops this
    // test there.
    zvtest::LoadedBuild build(folder, b.id);
    ASSERT_TRUE(build.factory);
    HT_Smart_Pointer<HT_Plotter_Definition> def(
        build.factory->HD_Create_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
    ASSERT_TRUE(def);
    // A colour entry of 600 dpi, so that the page offers colour (CAD).
    HT_Smart_Pointer<HT_ResColorMem_Configuration> colour(new HT_ResColorMem_Configuration);
    // A single colour entry put into the definition's configuration before the sheet runs.
    HT_ResColorMem_Entry entry;
    entry.output_kind = 4;
    entry.x_res = entry.y_res = 600;
    colour->set_entry(entry);
    def->get_plotter_configuration()->set_res_color_mem_configuration(colour.get());
    // The three text screens are captured while their dialogs are open and compared with golden
    // files after the sheet closes.
    std::string detail, output, profile;
    using uitest::turn::Click;
    uitest::TurnUser user({
        Click(basic::kPaperDetailButton),
        [&](HWND top) {
          ASSERT_EQ(zvwin::DialogTemplateId(top), zv::res::kPaperDetailTemplate);
          const HWND tree = GetDlgItem(top, paper_detail::kMediaTree);
          const HTREEITEM root = Next(tree, TVGN_ROOT, nullptr);
          EXPECT_EQ(ItemText(tree, root), b.root);
          // The sample's papers fall in some of the categories; each node
          // carries its row's text, in the rows' order.
          std::vector<std::u16string> shown;
          // Only the root's direct children, the category nodes.
          for (HTREEITEM c = Next(tree, TVGN_CHILD, root); c != nullptr; c = Next(tree, TVGN_NEXT, c))
            shown.push_back(ItemText(tree, c));
          EXPECT_GE(shown.size(), 3u);
          // at is where the last match was found; searching from there onward means the shown
          // categories must keep the rows' order.
          std::size_t at = 0;
          for (const std::u16string& text : shown) {
            const auto found = std::find(b.categories.begin() + static_cast<std::ptrdiff_t>(at),
                                         b.categories.end(), text);
            EXPECT_NE(found, b.categories.end()) << zvwin::ToUtf8(text);
            at = static_cast<std::size_t>(found - b.categories.begin());
          }
          // The first node must be row 0, so the sample has at least one paper of that category.
          EXPECT_EQ(shown.front(), b.categories[0]);
          detail = zvwin::RenderTextScreen(top);
          EXPECT_TRUE(zvwin::TextScreenFaults(top).empty()) << detail;
        },
        // The arrows move the selection through the tree and it stays in
        // view: Home, then Down past the last row shown, End, PageUp.
        [&](HWND top) {
          const HWND tree = GetDlgItem(top, paper_detail::kMediaTree);
          // Focus on the tree so the keys below move its selection.
          SetFocus(tree);
          for (const char16_t* key : {u"Home", u"Down", u"Down", u"Down", u"Down", u"Down", u"Down",
                                      u"Down", u"Down", u"Down", u"Down", u"Down", u"Down", u"Down",
                                      u"Down", u"End", u"PageUp"}) {
            EXPECT_EQ(zvwin::UserAction::Keys(key), u"");
          }
        },
        [&](HWND top) {
          const HWND tree = GetDlgItem(top, paper_detail::kMediaTree);
          // After the key sequence the selected item's text must show in brackets on the rendered
          // screen, that is, still in view.
          const std::u16string selected = ItemText(tree, Next(tree, TVGN_CARET, nullptr));
          EXPECT_NE(zvwin::RenderTextScreen(top).find(zvwin::ToUtf8(u"[" + selected + u"]")), std::string::npos)
              << zvwin::ToUtf8(selected) << "\n" << zvwin::RenderTextScreen(top);
        },
        Click(IDCANCEL),
        Click(basic::kOutputMethodButton),
        [&](HWND top) {
          ASSERT_EQ(zvwin::DialogTemplateId(top), zv::res::kOutputMethodTemplate);
          EXPECT_EQ(TextOf(GetDlgItem(top, output_method::kDataNameText)), b.dataName);
          output = zvwin::RenderTextScreen(top);
          EXPECT_TRUE(zvwin::TextScreenFaults(top).empty()) << output;
          // Box saving by the arrows: the click reaches the dialog, which
          // checks the button and enables the box's controls.
          EXPECT_EQ(GetDlgCtrlID(GetFocus()), output_method::kPrintRadio);
          EXPECT_EQ(zvwin::UserAction::Keys(u"Down"), u"");
        },
        [&](HWND top) {
          EXPECT_EQ(GetDlgCtrlID(GetFocus()), output_method::kSaveToBoxRadio);
          EXPECT_EQ(IsDlgButtonChecked(top, output_method::kSaveToBoxRadio), BST_CHECKED);
          EXPECT_EQ(IsDlgButtonChecked(top, output_method::kPrintRadio), BST_UNCHECKED);
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(top, output_method::kBoxCombo)));
          // Shown whole with the box's controls enabled, too.
          EXPECT_TRUE(zvwin::TextScreenFaults(top).empty()) << zvwin::RenderTextScreen(top);
          // Tab leaves the group; Shift+Tab comes back at the checked button.
          EXPECT_EQ(zvwin::UserAction::Keys(u"Tab"), u"");
          // After Tab and Shift+Tab the next turn checks that focus is back on the checked radio.
          EXPECT_EQ(zvwin::UserAction::Keys(u"Shift+Tab"), u"");
        },
        [&](HWND top) {
          EXPECT_EQ(GetDlgCtrlID(GetFocus()), output_method::kSaveToBoxRadio);
          // The group box's letter enters the group at its checked button.
          EXPECT_EQ(zvwin::UserAction::Keys(u"Tab"), u"");
          // The control with id -1 is the group box; the character after its & is its access key,
          // pressed with Alt.
          const std::u16string group = TextOf(GetDlgItem(top, -1));
          const std::size_t amp = group.find(u'&');
          ASSERT_NE(amp, std::u16string::npos) << zvwin::ToUtf8(group);
          EXPECT_EQ(zvwin::UserAction::Keys(u"Alt+" + group.substr(amp + 1, 1)), u"");
        },
        [&](HWND) { EXPECT_EQ(GetDlgCtrlID(GetFocus()), output_method::kSaveToBoxRadio); },
        Click(IDCANCEL),
        // Colour (CAD) opens the colour compatibility.
        [](HWND) { EXPECT_EQ(zvwin::UserAction::Select(basic::kColourModeCombo, 1), u""); },
        Click(basic::kCompatButton),
        [&](HWND top) {
          ASSERT_EQ(zvwin::DialogTemplateId(top), zv::res::kColourCompatTemplate);
          profile = zvwin::RenderTextScreen(top);
          EXPECT_TRUE(zvwin::TextScreenFaults(top).empty()) << profile;
        },
        Click(IDCANCEL),
        Click(zv::ui::kSheetCancelButton),
    });
    // Runs the whole sheet; it ends by its Cancel button, so CustomConfigure returns false.
    EXPECT_FALSE(def->CustomConfigure(nullptr));
    EXPECT_TRUE(user.Finished());
    // No message box may appear along the whole run.
    EXPECT_EQ(zvwin::TakeMessageBoxes().size(), 0u);
    const std::string dir = std::string(ZV_GOLDEN_DIR) + "/";
    // Each captured screen must match its golden file, named by dialog and build.
    EXPECT_EQ(detail, uitest::golden(dir + "paper_detail_" + b.id + ".txt", detail));
    EXPECT_EQ(output, uitest::golden(dir + "output_method_" + b.id + ".txt", output));
    EXPECT_EQ(profile, uitest::golden(dir + "colour_compat_" + b.id + ".txt", profile));
    // The definition is released while this build's module is still loaded.
    def.reset();
  }
  zvwin::SetPrinterDriverDirectory(u"");
}

}  // namespace
