// The definition's answers to the host: custom dialog, long-plot dialog,
// help file, true device colours; its custom configuration items.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <optional>
#include <string>
#include <vector>

#include "custom_sheet.h"
#include "hpgl2plcf.h"
#include "hpgl2pldef.h"
#include "hterrors.h"
#include "htctl.h"
#include "sandbox.h"
#include "zv/build.h"
#include "zv/ui/settings.h"

namespace {

// Exercises the HPGL2 plotter definition's answers to the host against a freshly installed sandbox
// database: the device colours it reports for a given capability set, its help file and dialog
// flags, the custom configuration sheet and the configuration items it carries. SetUp resets the
// shared definition state and installs the database before it builds the definition, and TearDown
// drops the definition before resetting the control layer, so each test starts from an empty
// shared state. The custom-configure tests replace the global sheet runner and settings pages,
// then check reference counts and MFC module state on every way out.
class DefinitionTest : public ::testing::Test {
 protected:
  // If the sandbox is not ready, ASSERT_TRUE ends SetUp before the database is installed or the
  // definition is built, and gtest then skips the test body.
  void SetUp() override {
    zvtest::ResetDefinitionState();
    ASSERT_TRUE(sandbox.ready());
    sandbox.InstallDatabase();
    def.reset(new HT_HPGL2_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
    ASSERT_TRUE(def);
  }
  // Runs SetUp in reverse: the definition is released before the control layer it was built on is
  // reset.
  void TearDown() override {
    def.reset();
    htctl::ResetForTests();
  }
  zvtest::Sandbox sandbox{"zv_definition"};
  HT_Smart_Pointer<HT_HPGL2_Plotter_Definition> def;
};

// Every palette entry is filled with this value first, so an entry that still holds it afterwards
// was never written by get_true_device_colors.
constexpr HT_RGB32 kMarker{7, 7, 7, 7};

// One resolution/colour/memory entry as the table below builds it; only the kind and the colour
// count vary between rows.
struct Entry {
  int kind;
  int colors;
};

struct ColorCase {
  const char* name;
  bool caps;                          // the definition has capabilities
  std::optional<std::vector<Entry>>   rcm;  // the res/colour/memory part, if any
  // The expected return value, which is false only when there are no capabilities or no
  // res/colour/memory part.
  bool answer;
  int inks;                           // 0: untouched, 1: black in entry 0, 4: CMYK
};

// The rows pin down one rule: once there are capabilities with a res/colour/memory part the answer
// is true, and the palette gets four CMYK inks as soon as any entry of a kind other than 3 has a
// positive count; otherwise only entry 0 is written, with black. For example, {1,0},{2,5} gives
// four inks because the zero count is passed over and the walk goes on to 5, while {1,0},{2,-4}
// gives black only.
TEST_F(DefinitionTest, TrueDeviceColorsTable) {
  const ColorCase cases[] = {
      {"no capabilities", false, std::nullopt, false, 0},
      {"no resolution/colour/memory part", true, std::nullopt, false, 0},
      {"no entries", true, std::vector<Entry>{}, true, 1},
      {"only kind 3", true, std::vector<Entry>{{3, 256}, {3, 16}}, true, 1},
      {"kind 3 with colours, then another kind", true, std::vector<Entry>{{3, 256}, {1, 8}}, true, 4},
      {"a zero count does not stop the walk", true, std::vector<Entry>{{1, 0}, {2, 5}}, true, 4},
      {"negative and zero counts only", true, std::vector<Entry>{{1, 0}, {2, -4}}, true, 1},
      {"first colour entry counts", true, std::vector<Entry>{{2, 1}, {3, 0}}, true, 4},
  };
  HT_HPGL2_Plotter_Class_Factory cf;
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    HT_Smart_Pointer<HT_Plotter_Capabilities> caps;
    if (c.caps) {
      caps.reset(new HT_Std_Plotter_Capabilities);
      if (c.rcm) {
        // The part comes from the plug-in's class factory, and every entry gets the same 600 by
        // 600 resolution, so only kind and count can change the result.
        HT_Smart_Pointer<HT_ResColorMem_Capabilities> rcm(cf.HD_Create_ResColorMem_Capabilities());
        for (const Entry& e : *c.rcm) rcm->add_entry({HT_String(u"e"), e.kind, e.colors, 600, 600});
        caps->set_res_color_mem_capabilities(rcm.get());
      }
    }
    // When caps was never reset, a null pointer is passed, which covers the no-capabilities row;
    // each row replaces the capabilities left by the previous row on the same definition.
    def->set_plotter_capabilities(caps.get());

    HT_Smart_Pointer<HT_Palette> palette(new HT_Palette);
    for (int i = 0; i < HT_Palette::kEntries; ++i) palette->entry_helper(i)->color = kMarker;
    const HT_Palette before(*palette);  // shares the entries until the first write

    EXPECT_EQ(def->get_true_device_colors(palette), c.answer);
    // The expected inks in palette order; a one-ink row expects the last of these, cmyk[3], in
    // entry 0.
    const HT_RGB32 cmyk[4] = {{255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}, {0, 0, 0, 255}};
    for (int i = 0; i < HT_Palette::kEntries; ++i) {
      const HT_Palette_Entry& e = palette->entry(i);
      // Written entries must also carry a count of 1, while untouched ones keep count 0 and the
      // marker colour.
      if (i < c.inks) {
        EXPECT_EQ(e.color, c.inks == 4 ? cmyk[i] : cmyk[3]) << i;
        EXPECT_EQ(e.count, 1) << i;
      } else {
        EXPECT_EQ(e.color, kMarker) << i;
        EXPECT_EQ(e.count, 0) << i;
      }
      // Checking the copy shows that the write detached the palette from the entries it shared
      // with before, instead of changing them in place.
      EXPECT_EQ(before.entry(i).color, kMarker) << "the shared copy changed at " << i;
    }
  }
}

TEST_F(DefinitionTest, ANullPaletteAnswersFalse) {
  EXPECT_FALSE(def->get_true_device_colors(HT_Smart_Pointer<HT_Palette>()));
}

// Both outputs start as "old", so the checks show that the call overwrites them instead of leaving
// them as they were.
TEST_F(DefinitionTest, HelpFileAndDialogs) {
  HT_String file(u"old"), topic(u"old");
  EXPECT_TRUE(def->get_driver_hints_helpfile(file, topic));
  EXPECT_EQ(file.str(), u"zvguide_j.chm");
  EXPECT_EQ(topic.str(), u"SHT000100");
  EXPECT_TRUE(def->Custom_Config_UI_Available());
  EXPECT_TRUE(def->Longplot_UI_Available());
}

// With a null parent window, CustomConfigure must answer false and leave the active MFC module
// state exactly as it found it.
TEST_F(DefinitionTest, CustomConfigureWithoutOkAnswersFalseAndRestoresEverything) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  const long count = def->ref_count();
  EXPECT_FALSE(def->CustomConfigure(nullptr));
  EXPECT_EQ(AfxGetModuleState(), state);
  // The settings pages keep the definition until their next opening or the
  // module's unload.
  EXPECT_EQ(def->ref_count(), count + 1);
  // Clearing the global settings pages drops the reference they held, which brings the count back
  // to its value before the call.
  zv::ui::gSettings = {};
  EXPECT_EQ(def->ref_count(), count);
}

// What the sheet saw while it ran, and how it ends.
struct SheetRun {
  // These are statics because the runner is a plain function pointer with no room for per-call
  // state: the test sets result and throws before each call and reads the remaining fields
  // afterwards.
  static inline INT_PTR result = IDCANCEL;
  static inline bool throws = false;
  static inline HWND parent = nullptr;
  static inline std::u16string caption;
  static inline long refs = 0;
  static inline AFX_MODULE_STATE* state = nullptr;
  // Records what CustomConfigure hands to the sheet and what holds while the sheet runs: the
  // parent handle, the caption, the definition's reference count and the active module state. It
  // then throws or returns the preset result.
  static INT_PTR Run(HT_HPGL2_Plotter_Definition& def, CWnd& parentWnd, const char16_t* text) {
    parent = parentWnd.GetSafeHwnd();
    caption = text;
    refs = def.ref_count();
    state = AfxGetModuleState();
    if (throws) throw HT_Error(nullptr, 100, u"sheet", u"page", u"rev");
    return result;
  }
};

TEST_F(DefinitionTest, CustomConfigureIsTrueOnlyForOkAndUndoesEverythingOnEveryExit) {
  struct Restore {
    // The stub is installed in a member initialiser and the previous runner is put back in the
    // destructor, so the global runner is restored even when an assertion ends the test early.
    zv::CustomSheetRunner previous = zv::SetCustomSheetRunner(SheetRun::Run);
    ~Restore() { zv::SetCustomSheetRunner(previous); }
  } restore;
  // This handle is only passed through and compared, and it is never used as a real window.
  HWND window = reinterpret_cast<HWND>(0x4711);
  AFX_MODULE_STATE* outer = AfxGetModuleState();
  const long refs = def->ref_count();
  struct Case {
    INT_PTR result;
    bool throws;
    bool answer;
  };
  // Only IDOK without a throw answers true; IDABORT and -1, the value MFC's DoModal returns on
  // failure, show that any other result counts as not OK.
  const Case cases[] = {{IDOK, false, true}, {IDCANCEL, false, false}, {IDABORT, false, false},
                        {-1, false, false},  {IDOK, true, false}};
  for (const Case& c : cases) {
    SheetRun::result = c.result;
    SheetRun::throws = c.throws;
    if (c.throws) {
      EXPECT_THROW(def->CustomConfigure(window), HT_Error);
    } else {
      EXPECT_EQ(def->CustomConfigure(window), c.answer) << c.result;
    }
    EXPECT_EQ(SheetRun::parent, window);
    EXPECT_EQ(SheetRun::caption, u"カスタムプロパティ");  // the Japanese build
    EXPECT_EQ(SheetRun::refs, refs + 1);  // a counted reference while it runs
    // Inside the sheet the plug-in's static module state is active, and after every exit, the
    // throwing one included, the outer state and the original reference count are back.
    EXPECT_EQ(SheetRun::state, AfxGetStaticModuleState());
    EXPECT_EQ(AfxGetModuleState(), outer);
    EXPECT_EQ(def->ref_count(), refs);
  }
}

// The three items must appear in this order, each with zero flags and zero access.
TEST_F(DefinitionTest, ConfigurationCarriesThePluginsThreeCustomItems) {
  HT_Plotter_Configuration* config = def->get_plotter_configuration();
  ASSERT_NE(config, nullptr);
  const auto& items = config->get_custom_configuration()->get_item_list();
  ASSERT_EQ(items.count(), 3);
  const std::pair<const char16_t*, HT_Custom_Kind> expected[] = {
      {u"Merge_Control", HT_Custom_Kind::Boolean},
      {u"Print_Quality", HT_Custom_Kind::Long},
      {u"Gamma_Correction", HT_Custom_Kind::Double}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items.at(i)->get_name().str(), expected[i].first);
    ASSERT_NE(items.at(i)->get_data(), nullptr);
    EXPECT_EQ(items.at(i)->get_data()->kind(), expected[i].second);
    EXPECT_EQ(items.at(i)->get_flags(), 0);
    EXPECT_EQ(items.at(i)->get_access(), 0);
  }
  EXPECT_NE(def->get_plotter_capabilities(), nullptr);
  ASSERT_NE(def->get_shoebox(), nullptr);
  // The application shoebox of a fresh definition points at the drive root.
  EXPECT_EQ(def->get_shoebox()->get_app_shoebox()->get_path().str(), u"c:\\");
}

}  // namespace
