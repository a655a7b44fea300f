// The plug-in module's own user-interface resources, registered for the
// module this object file is linked into: the dialog templates of the
// settings user interface (101 the settings loader, 102 and 153 the pages of
// the custom-properties sheet, 148 output method, 149 colour compatibility,
// 152 paper detail), the faces of the two support buttons (bitmaps 146 and
// 147) and the brightness icons (132 and 134), generated from
// pictures.txt. Compiled once per build (ZV_BUILD_INDEX).
#include <commctrl.h>

#include <span>

#include "zv/build.h"
#include "zv/uires.h"
#include "zvwin/ui.h"

namespace zv::uires {

namespace {

#include "pictures.inc"

// The index comes from the compiler definition, so each build's object library fixes its texts,
// button letters and resource language at compile time.
constexpr BuildIndex kBuild = static_cast<BuildIndex>(ZV_BUILD_INDEX);
// Every template in kDialogs carries this one language. BuildRecord must be usable in a constant
// expression for this line to compile.
constexpr WORD kLanguage = BuildRecord(kBuild).resourceLanguage;

// The texts of the templates. The Japanese build has its own; the other
// builds share the English ones.
struct DialogTexts {
  // The members are filled by position in kJapanese and kEnglish. A new member must therefore go
  // at the same place in both initialisers, or every later text shifts into the wrong field.
  const char16_t* settingsCaption;
  // Basic settings page.
  const char16_t* basicCaption;
  const char16_t* paperLabel;
  const char16_t* paperDetail;
  const char16_t* priorityLabel;
  const char16_t* qualityLabel;
  const char16_t* colourModeLabel;
  const char16_t* colourMatchLabel;
  const char16_t* brightnessLabel;
  const char16_t* darker;
  const char16_t* brighter;
  const char16_t* emphasis;
  const char16_t* economy;
  const char16_t* compatibility;
  const char16_t* outputMethod;
  const char16_t* restorePage;
  // Support page.
  const char16_t* supportCaption;
  const char16_t* supportTitle;
  const char16_t* supportText;
  const char16_t* manualTitle;
  const char16_t* manualText;
  // Shared buttons of the dialogs.
  const char16_t* ok;
  const char16_t* cancel;
  const char16_t* restore;
  const char16_t* help;
  // Output method.
  const char16_t* outputCaption;
  const char16_t* outputGroup;
  const char16_t* print;
  const char16_t* saveToBox;
  const char16_t* boxNumber;
  const char16_t* boxRange;
  const char16_t* dataName;
  const char16_t* printAfterSave;
  // Colour compatibility.
  const char16_t* profileCaption;
  const char16_t* profileLabel;
  // Paper detail.
  const char16_t* detailCaption;
  const char16_t* detailPaperLabel;
  const char16_t* dryingGroup;
  const char16_t* betweenPages;
  const char16_t* betweenScans;
  const char16_t* marginGroup;
  const char16_t* leadMargin;
  const char16_t* cutSpeed;
  const char16_t* outlineFirst;
};

// The "&" marks the next character as the control's keyboard mnemonic. Here the letter stands in
// brackets after the text, e.g. "(&T)" gives the paper label the key T.
constexpr DialogTexts kJapanese{
    u"カスタム設定",
    u"基本設定",
    u"用紙の種類(&T) :",
    u"設定(&D)...",
    u"優先画質(&Q) :",
    u"印刷品質(&P) :",
    u"カラーモード(&C) :",
    u"カラーマッチング(&M) :",
    u"明るさ(&G) :",
    u"暗く",
    u"明るく",
    u"淡い色を見やすい色にする(&I)",
    u"エコノミー印刷(&B)",
    u"色の互換性(&A)...",
    u"出力方法(&U)...",
    u"標準に戻す(&R)",
    u"サポート",
    u"サポート情報(&S) :",
    u"インターネットに接続して、製品とソフトウェアの最新情報を表示します。",
    u"製品マニュアル(&M) :",
    u"プリンタの製品マニュアルを表示します。製品マニュアルがコンピュータにインストールされている必要があります。",
    u"OK",
    u"キャンセル",
    u"標準に戻す(&F)",
    u"ヘルプ(&H)",
    u"出力方法",
    u"出力方法(&M)",
    u"印刷",
    u"ボックス保存",
    u"ボックス番号 :",
    u"(1～9)",
    u"保存するデータの名称 :",
    u"保存完了後に印刷する(&S)",
    u"色の互換性",
    u"色の互換性(&C) :",
    u"用紙の詳細設定",
    u"用紙の種類(&T) :",
    u"インク乾燥時間",
    u"ページ間(&P) :",
    u"スキャン間(&B) :",
    u"ロール紙の安全余白",
    u"先端余白(&R) :",
    u"カットスピード(&C) :",
    u"用紙の外形サイズを優先する(&M)",
};

// Where a text uses the bracketed form, as in "Economy Printing (&B)", it keeps the same mnemonic
// letter as the Japanese text, so the keys stay alike across builds.
constexpr DialogTexts kEnglish{
    u"Custom Settings",
    u"Basic Settings",
    u"Paper &Type:",
    u"&Details...",
    u"&Quality Priority:",
    u"&Print Quality:",
    u"&Colour Mode:",
    u"Colour &Matching:",
    u"Bri&ghtness:",
    u"Darker",
    u"Brighter",
    u"Make light colours easy to see (&I)",
    u"Economy Printing (&B)",
    u"Colour Comp&atibility...",
    u"Output Method (&U)...",
    u"&Restore Defaults",
    u"Support",
    u"Support Information:",
    u"Connects to the Internet and shows the latest product and software update information.",
    u"Product Manual:",
    u"Shows the printer's product manual, which must be installed on this computer.",
    u"OK",
    u"Cancel",
    u"Restore De&faults",
    u"&Help",
    u"Output Method",
    u"Output &Method",
    u"Print",
    u"Save to Box",
    u"Box Number:",
    u"(1-9)",
    u"Name of the Saved Data:",
    u"Print after &Saving",
    u"Colour Compatibility",
    u"&Colour Compatibility:",
    u"Paper Detail Settings",
    u"Paper &Type:",
    u"Ink Drying Time",
    u"Between &Pages:",
    u"Between Scans (&B):",
    u"Roll Paper Safety Margin",
    u"Lead Margin (&R):",
    u"&Cut Speed:",
    u"Give the paper's outline size priority (&M)",
};

// Only ja10 takes the Japanese texts and the third etched line on the basic page. Every other
// build index takes kEnglish.
constexpr bool kJapaneseBuild = kBuild == BuildIndex::ja10;
// A reference to a constexpr object, so every T.member in the item tables below is a constant.
// This is what lets the templates be checked by static_assert.
constexpr const DialogTexts& T = kJapaneseBuild ? kJapanese : kEnglish;

// The mnemonic letters of the two support buttons follow the build's keys.
struct SupportButtons {
  const char16_t* info;
  const char16_t* manual;
};
// One entry per build, indexed by the build index, so the order of the entries must follow
// BuildIndex. Entries left out would be value-initialised to null pointers.
constexpr SupportButtons kSupportButtons[kBuildCount] = {
    {u"&S", u"&M"}, {u"&f", u"&z"}, {u"&S", u"&M"}, {u"&z", u"&M"},
    {u"&f", u"&a"}, {u"&S", u"&M"}, {u"&f", u"&M"}, {u"&ж", u"&д"},
};
// The entry of the build being compiled. Its two strings become the texts of the owner-drawn
// buttons 136 and 137 on the support page.
constexpr SupportButtons kButtons = kSupportButtons[static_cast<int>(kBuild)];

// Short names for the style bits that the item tables combine. V makes a control visible at
// creation and TS puts it in the tab order.
constexpr DWORD V = WS_VISIBLE;
constexpr DWORD TS = WS_TABSTOP;
// In a dialog template, the height given to a drop-down list (120, 80, 70 or 60 below) is the
// height of the opened list, not of the closed box.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | V | TS;
constexpr DWORD kPush = BS_PUSHBUTTON | V | TS;
// A horizontal etched line. Items with this style are one unit high and serve as separators.
constexpr DWORD kEtched = SS_ETCHEDHORZ | V;

// By its values, each item gives control id, window class, style, x, y, width, height and text. A
// static with SS_ICON takes "#n" as its text, which in the usual template form names icon resource
// n, as with 132 and 134 on the basic page.
constexpr ZvDialogItem kSettingsItems[] = {
    {IDOK, u"BUTTON", BS_DEFPUSHBUTTON | V | TS, 129, 7, 50, 14, T.ok},
    {IDCANCEL, u"BUTTON", kPush, 129, 24, 50, 14, T.cancel},
};

// The Japanese page has a third etched line, the last item.
constexpr ZvDialogItem kBasicItems[] = {
    {1030, u"STATIC", V, 7, 10, 88, 8, T.paperLabel},
    {1007, u"COMBOBOX", kList, 96, 8, 76, 120, u""},
    {1037, u"BUTTON", kPush, 176, 7, 46, 14, T.paperDetail},
    {-1, u"STATIC", kEtched, 7, 28, 215, 1, u""},
    {1069, u"STATIC", V, 7, 38, 88, 8, T.priorityLabel},
    {141, u"COMBOBOX", kList, 96, 36, 126, 80, u""},
    {1070, u"STATIC", V, 7, 56, 88, 8, T.qualityLabel},
    {142, u"COMBOBOX", kList, 96, 54, 126, 80, u""},
    {1068, u"STATIC", V, 7, 74, 88, 8, T.colourModeLabel},
    {143, u"COMBOBOX", kList, 96, 72, 126, 80, u""},
    {-1, u"STATIC", kEtched, 7, 92, 215, 1, u""},
    {1058, u"STATIC", V, 7, 102, 88, 8, T.colourMatchLabel},
    {1050, u"COMBOBOX", kList, 96, 100, 126, 80, u""},
    {1059, u"STATIC", V, 7, 120, 88, 8, T.brightnessLabel},
    {148, u"STATIC", SS_ICON | V, 96, 118, 8, 8, u"#134"},
    {146, u"STATIC", V, 106, 120, 20, 8, T.darker},
    {145, TRACKBAR_CLASSW, TBS_AUTOTICKS | V | TS, 126, 116, 60, 16, u""},
    {147, u"STATIC", SS_RIGHT | V, 186, 120, 24, 8, T.brighter},
    {149, u"STATIC", SS_ICON | V, 212, 118, 8, 8, u"#132"},
    {1005, u"BUTTON", BS_CHECKBOX | V | TS, 7, 140, 215, 10, T.emphasis},
    {1001, u"BUTTON", BS_AUTOCHECKBOX | V | TS, 7, 154, 215, 10, T.economy},
    {140, u"BUTTON", kPush, 7, 180, 104, 14, T.compatibility},
    {137, u"BUTTON", kPush, 118, 180, 104, 14, T.outputMethod},
    {136, u"BUTTON", kPush, 140, 214, 82, 14, T.restorePage},
    {-1, u"STATIC", kEtched, 7, 170, 215, 1, u""},
};
// Drops the last item, the third etched line, for every build but ja10, which is why that line has
// to stay last in kBasicItems. With its 25 items, the English page keeps the first 24.
constexpr std::span<const ZvDialogItem> kBasicShown =
    std::span(kBasicItems).first(std::size(kBasicItems) - (kJapaneseBuild ? 0 : 1));

// The two owner-drawn buttons carry only a mnemonic as text, taken from kButtons, because their
// owner paints their faces. Ids 136 and 137 repeat those of the basic page's buttons; ids only
// need to be unique within one template.
constexpr ZvDialogItem kSupportItems[] = {
    {-1, u"STATIC", V, 7, 10, 150, 8, T.supportTitle},
    {136, u"BUTTON", BS_OWNERDRAW | V | TS, 7, 22, 31, 28, kButtons.info},
    {-1, u"STATIC", V, 44, 24, 177, 40, T.supportText},
    {-1, u"STATIC", V, 7, 80, 150, 8, T.manualTitle},
    {137, u"BUTTON", BS_OWNERDRAW | V | TS, 7, 92, 31, 28, kButtons.manual},
    {-1, u"STATIC", V, 44, 94, 177, 40, T.manualText},
};

// WS_GROUP on 1075 and again on 1078 closes the radio group after 1077, so arrow keys move only
// between the two radio buttons. The edit 1010 lies exactly over the sunken static 1081 and starts
// hidden and disabled, as do check box 1001 and the etched line.
constexpr ZvDialogItem kOutputItems[] = {
    {-1, u"BUTTON", BS_GROUPBOX | V, 7, 7, 180, 108, T.outputGroup},
    {1075, u"BUTTON", BS_RADIOBUTTON | WS_GROUP | V | TS, 15, 20, 80, 10, T.print},
    {1077, u"BUTTON", BS_RADIOBUTTON | V, 15, 34, 80, 10, T.saveToBox},
    {1078, u"STATIC", WS_GROUP | V, 27, 50, 60, 8, T.boxNumber},
    {1006, u"COMBOBOX", kList, 90, 48, 40, 70, u""},
    {1079, u"STATIC", V, 134, 50, 40, 8, T.boxRange},
    {1080, u"STATIC", V, 27, 64, 150, 8, T.dataName},
    {1081, u"STATIC", SS_SUNKEN | V, 27, 76, 150, 12, u""},
    {1010, u"EDIT", ES_AUTOHSCROLL | WS_DISABLED | TS, 27, 76, 150, 12, u""},
    {1001, u"BUTTON", BS_CHECKBOX | WS_DISABLED | TS, 15, 96, 165, 10, T.printAfterSave},
    {-1, u"STATIC", SS_ETCHEDHORZ, 195, 100, 57, 1, u""},
    {IDOK, u"BUTTON", BS_DEFPUSHBUTTON | V | TS, 195, 7, 57, 14, T.ok},
    {IDCANCEL, u"BUTTON", kPush, 195, 24, 57, 14, T.cancel},
    {136, u"BUTTON", kPush, 195, 48, 57, 14, T.restore},
    {137, u"BUTTON", kPush, 195, 65, 57, 14, T.help},
};

// The four buttons sit in one row at y 60, under the etched line at y 50. Using 1006 for the
// profile list as well as in the output dialog is allowed because each template has its own ids.
constexpr ZvDialogItem kProfileItems[] = {
    {-1, u"STATIC", V, 7, 10, 70, 8, T.profileLabel},
    {1006, u"COMBOBOX", kList, 80, 8, 90, 70, u""},
    {-1, u"STATIC", kEtched, 7, 50, 221, 1, u""},
    {IDOK, u"BUTTON", kPush, 7, 60, 50, 14, T.ok},
    {IDCANCEL, u"BUTTON", kPush, 61, 60, 50, 14, T.cancel},
    {136, u"BUTTON", kPush, 115, 60, 56, 14, T.restore},
    {137, u"BUTTON", kPush, 175, 60, 53, 14, T.help},
};

// The tree view is the only item that fills the ninth field, with WS_EX_CLIENTEDGE as its extended
// style. Its 240-unit height runs beside both group boxes, the combo boxes at x 260, and check box
// 1021, which starts hidden and disabled.
constexpr ZvDialogItem kDetailItems[] = {
    {-1, u"STATIC", V, 7, 7, 100, 8, T.detailPaperLabel},
    {1080, WC_TREEVIEWW,
     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | V | TS, 7,
     18, 170, 240, u"", WS_EX_CLIENTEDGE},
    {1056, u"BUTTON", BS_GROUPBOX | V, 185, 7, 162, 60, T.dryingGroup},
    {1047, u"STATIC", V, 193, 22, 64, 8, T.betweenPages},
    {1008, u"COMBOBOX", kList, 260, 20, 80, 100, u""},
    {1048, u"STATIC", V, 193, 42, 64, 8, T.betweenScans},
    {1060, u"COMBOBOX", kList, 260, 40, 80, 100, u""},
    {1071, u"BUTTON", BS_GROUPBOX | V, 185, 75, 162, 40, T.marginGroup},
    {1072, u"STATIC", V, 193, 92, 64, 8, T.leadMargin},
    {1061, u"COMBOBOX", kList, 260, 90, 80, 60, u""},
    {1075, u"STATIC", V, 185, 127, 72, 8, T.cutSpeed},
    {1053, u"COMBOBOX", kList, 260, 125, 80, 60, u""},
    {1021, u"BUTTON", BS_AUTOCHECKBOX | WS_DISABLED | TS, 185, 150, 162, 10, T.outlineFirst},
    {IDOK, u"BUTTON", BS_DEFPUSHBUTTON | V | TS, 185, 266, 50, 14, T.ok},
    {IDCANCEL, u"BUTTON", kPush, 239, 266, 50, 14, T.cancel},
    {1035, u"BUTTON", kPush, 293, 266, 54, 14, T.restore},
};

// The stand-alone dialogs 101, 148, 149 and 152 get a modal frame, a caption and a system menu.
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Pages 102 and 153 are child dialogs with DS_CONTROL, so they can be embedded in a parent such as
// a property sheet, which shows a page's caption as its tab text.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;

// Each template gives resource id, language, style, width, height, caption and items. The widths
// fit the items: page 102 is 229 wide and its items end at x 7 + 215 = 222.
constexpr ZvDialogTemplate kDialogs[] = {
    {101, kLanguage, kModal, 186, 95, T.settingsCaption, kSettingsItems},
    {102, kLanguage, kPage, 229, 238, T.basicCaption, kBasicShown},
    {153, kLanguage, kPage, 228, 206, T.supportCaption, kSupportItems},
    {148, kLanguage, kModal, 259, 123, T.outputCaption, kOutputItems},
    {149, kLanguage, kModal, 235, 83, T.profileCaption, kProfileItems},
    {152, kLanguage, kModal, 354, 287, T.detailCaption, kDetailItems},
};
// TemplateFault runs at compile time, so a faulty template stops the build with its resource id as
// the message. The indexes here must follow the order of kDialogs.
static_assert(zvwin::TemplateFault(kDialogs[0]) == nullptr, "template 101");
static_assert(zvwin::TemplateFault(kDialogs[1]) == nullptr, "template 102");
static_assert(zvwin::TemplateFault(kDialogs[2]) == nullptr, "template 153");
static_assert(zvwin::TemplateFault(kDialogs[3]) == nullptr, "template 148");
static_assert(zvwin::TemplateFault(kDialogs[4]) == nullptr, "template 149");
static_assert(zvwin::TemplateFault(kDialogs[5]) == nullptr, "template 152");

// Gathers the six templates with kBitmaps and kIcons, both of which come from pictures.inc.
constexpr zvwin::ResourceSet kSet{kDialogs, kBitmaps, kIcons};

// Registered for the module that holds this object, for as long as it is loaded.
const zvwin::ResourceRegistration gRegistration(kSet);

}  // namespace

// Returns the same constant set the registration was made with, so callers see exactly what was
// registered.
const zvwin::ResourceSet& Resources() { return kSet; }

}  // namespace zv::uires
