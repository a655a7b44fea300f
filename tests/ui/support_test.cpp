// The support page: requests handed to the support web-page library, the
// library or its export missing, and the masked drawing of the faces.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "turn_user.h"
#include "ui_fixture.h"
#include "zv/ui_resources.h"

namespace {

namespace fs = std::filesystem;
namespace step = zvwin::step;
namespace turn = uitest::turn;
using zv::SettingKey;
using zv::res::kManualButton;
using zv::res::kSupportInfoButton;
using zv::ui::kSheetCancelButton;

// Gives each test its own record file and publishes its path in ZV_WEBDOC_RECORD, where the
// recording library appends the requests it receives.
class SupportTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    // The process id in the name keeps test processes running side by side from sharing a file.
    // The removal that follows keeps bytes left by an earlier run from being counted.
    record = fs::path(::testing::TempDir()) / ("zv_webdoc_" + std::to_string(getpid()) + ".bin");
    fs::remove(record);
    setenv("ZV_WEBDOC_RECORD", record.c_str(), 1);
  }
  // Undoes SetUp in reverse order, so the base fixture tears down last.
  void TearDown() override {
    fs::remove(record);
    unsetenv("ZV_WEBDOC_RECORD");
    uitest::UiTest::TearDown();
  }
  // The requests the recording library was given, 80 bytes each.
  std::vector<std::vector<unsigned char>> Requests() const {
    std::ifstream in(record, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::vector<unsigned char>> out;
    // The condition drops a trailing partial record: 170 bytes give two records, and the last 10
    // bytes are ignored. A missing file reads as no bytes and gives an empty result.
    for (std::size_t i = 0; i + 80 <= bytes.size(); i += 80)
      out.emplace_back(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + 80));
    return out;
  }
  fs::path record;
};

// Copies four bytes instead of casting the pointer, so an unaligned offset still reads correctly,
// in the host's byte order. The caller must keep at + 4 within the record, because this function
// does not check it.
std::int32_t Int32At(const std::vector<unsigned char>& r, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, r.data() + at, 4);
  return v;
}

// Kind 1 comes from the first support button, reached by Alt+S, a click or Enter. Kind 2 comes
// from the manual button, reached by Alt+M. Shortcuts pressed on the basic page and Enter on the
// sheet's OK send nothing.
TEST_F(SupportTest, ShortcutsClicksAndEnterSendTheirRequests) {
  const turn::Turn toSupport = turn::Keys(u"Ctrl+Tab");
  const turn::Turn tab = turn::Keys(u"Tab");
  const turn::Turn cancel = turn::Click(kSheetCancelButton);
  struct Case {
    const char* name;
    std::vector<turn::Turn> turns;
    std::vector<int> kinds;
    INT_PTR result;
  };
  const Case cases[] = {
      {"Alt+S in the page", {toSupport, turn::Keys(u"Alt+S"), cancel}, {1}, IDCANCEL},
      {"Alt+M in the page", {toSupport, turn::Keys(u"Alt+M"), cancel}, {2}, IDCANCEL},
      {"both buttons clicked",
       {toSupport, turn::Click(kSupportInfoButton), turn::Click(kManualButton), cancel}, {1, 2},
       IDCANCEL},
      {"Enter on the first button", {toSupport, turn::Keys(u"Enter"), cancel}, {1}, IDCANCEL},
      {"Enter on the second button", {toSupport, tab, turn::Keys(u"Enter"), cancel}, {2},
       IDCANCEL},
      // From the sheet's OK button (Tab goes from the page's last button to
      // it) the sheet records the shortcut; the button fires once, when it is
      // drawn with the focus.
      {"Alt+S on the sheet's OK", {toSupport, tab, tab, turn::Keys(u"Alt+S"), cancel}, {1},
       IDCANCEL},
      {"Alt+M on the sheet's OK", {toSupport, tab, tab, turn::Keys(u"Alt+M"), cancel}, {2},
       IDCANCEL},
      {"Enter on the sheet's OK", {toSupport, tab, tab, turn::Keys(u"Enter")}, {}, IDOK},
      {"Alt+S on the basic page", {turn::Keys(u"Alt+S"), cancel}, {}, IDCANCEL},
  };
  // The library is looked for in a drv folder beside the main module's file name, so this name
  // selects the recording library for every case.
  zvwin::SetMainModuleFileName(zvwin::FromUtf8(ZV_WEBDOC_RECORD_HOST));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty record, so the requests read back belong to this case alone.
    fs::remove(record);
    auto def = uitest::MakeDefinition(uitest::AllKeys(0));
    std::vector<turn::Turn> turns = c.turns;
    // An extra turn after the case's own turns checks that no Alt shortcut is left pending.
    turns.push_back([](HWND) { EXPECT_EQ(g_pending_mnemonic, 0); });
    uitest::TurnUser user(turns);
    CWnd parent;
    EXPECT_EQ(zv::ui::runCustomSheet(*def, parent, u"Custom"), c.result);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), c.kinds.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const auto& r = requests[i];
      // Each record holds a NUL-terminated marker, zeros up to byte 64, the kind at 64, the
      // language at 68 and the owner window's handle from 72.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), "qRT480");
      for (std::size_t b = 6; b < 64; ++b) EXPECT_EQ(r[b], 0) << b;
      EXPECT_EQ(Int32At(r, 64), c.kinds[i]);
      EXPECT_EQ(Int32At(r, 68), 1);  // the Japanese build
      HWND owner = nullptr;
      std::memcpy(&owner, r.data() + 72, sizeof owner);
      EXPECT_NE(owner, nullptr);
      EXPECT_EQ(GetDlgCtrlID(owner), 0);  // a page, not one of its controls
    }
    // With the library found, no error box appears.
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  }
}

// One host has no library beside it, the other has a library without the Web_ShowPage export. Both
// show a single-button box and send nothing.
TEST_F(SupportTest, MissingLibraryOrExport) {
  struct Case {
    const char* host;
    const char16_t* text;
  };
  const Case cases[] = {{ZV_WEBDOC_MISSING_HOST, u"DLL not found: zvwebdoc.dll"},
                        {ZV_WEBDOC_NOEXPORT_HOST, u"Function not found: Web_ShowPage"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    zvwin::SetMainModuleFileName(zvwin::FromUtf8(c.host));
    auto def = uitest::MakeDefinition(uitest::AllKeys(0));
    const auto run = uitest::RunSheet(
        *def, {step::Keys(u"Ctrl+Tab"), step::Click(kSupportInfoButton),
               step::Click(kSupportInfoButton), step::Click(kSheetCancelButton)});
    EXPECT_EQ(run.failure, "");
    const auto boxes = zvwin::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);  // the library is looked for again on each click
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    // No library call is made, so nothing is recorded.
    EXPECT_TRUE(Requests().empty());
    // A library without the export is not left loaded.
    const fs::path library = fs::path(c.host).parent_path() / "drv" / "zvwebdoc.dll";
    // A null module handle shows that the library is no longer loaded after the clicks.
    EXPECT_EQ(GetModuleHandleW(zvwin::FromUtf8(library.string()).c_str()), nullptr);
  }
}

// The library is found beside a host program of any path length, and is not
// left loaded after the call.
TEST_F(SupportTest, HostProgramInADeepFolder) {
  fs::path folder = fs::path(::testing::TempDir()) / ("zv_webdoc_deep_" + std::to_string(getpid()));
  const fs::path top = folder;
  while (folder.string().size() < 2200) folder /= std::string(100, 'd');
  fs::create_directories(folder / "drv");
  const fs::path library = folder / "drv" / "zvwebdoc.dll";
  // Copies the recording library from beside the recording host into the deep drv folder.
  fs::copy_file(fs::path(ZV_WEBDOC_RECORD_HOST).parent_path() / "drv" / "zvwebdoc.dll", library);
  // Only the host's name is set here; no file named zvhost is created.
  zvwin::SetMainModuleFileName(zvwin::FromUtf8((folder / "zvhost").string()));
  auto def = uitest::MakeDefinition(uitest::AllKeys(0));
  const auto run = uitest::RunSheet(
      *def, {step::Keys(u"Ctrl+Tab"), step::Click(kSupportInfoButton), step::Click(kManualButton),
             step::Click(kSheetCancelButton)});
  EXPECT_EQ(run.failure, "");
  // One request is recorded for each of the two buttons clicked.
  EXPECT_EQ(Requests().size(), 2u);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  EXPECT_EQ(GetModuleHandleW(zvwin::FromUtf8(library.string()).c_str()), nullptr);
  // Removes the tree from its top folder, so none of the deep folders is left behind.
  fs::remove_all(top);
}

// The id changes only after the sheet is up, because the basic page needs the sample model to
// open.
TEST_F(SupportTest, AModelOutsideTheTableSendsAnEmptyName) {
  zvwin::SetMainModuleFileName(zvwin::FromUtf8(ZV_WEBDOC_RECORD_HOST));
  for (long id : {7L, -1L, 4L}) {
    fs::remove(record);
    // The basic page needs the sample printer's model to open; the model
    // changes once the sheet is up.
    auto def = uitest::MakeDefinition(uitest::AllKeys(0));
    // The lambda captures id by value, so each run sets its own id.
    uitest::TurnUser user({[id](HWND) { zv::ui::gSettings[zv::SettingKey::Device_ID] = id; },
                           uitest::turn::Keys(u"Ctrl+Tab"), uitest::turn::Click(kSupportInfoButton),
                           uitest::turn::Click(kSheetCancelButton)});
    CWnd parent;
    (void)zv::ui::runCustomSheet(*def, parent, u"Custom");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // All 64 leading bytes are zero, so the request carries an empty name and no marker.
    for (std::size_t b = 0; b < 64; ++b) EXPECT_EQ(requests[0][b], 0) << id << " " << b;
  }
}

// Key pixels leave what was drawn below; every other pixel, one step off the
// key colour included, shows the picture.
TEST_F(SupportTest, MaskedDrawingKeepsTheFaceUnderKeyPixels) {
  // A 60 by 50 bitmap of 32 bits per pixel is selected into a memory context and filled with the
  // face colour before the picture is drawn.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateBitmap(60, 50, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  constexpr COLORREF kFace = 0x123456;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) SetPixel(dc, x, y, kFace);
  // The picture is drawn at column 2, row 3, so it covers the target only from that corner on.
  CPropSupport::DrawMaskedBitmap(dc, zv::res::kSupportInfoBitmap, 2, 3, zv::res::kSupportInfoKeyColour);
  const zvwin::BitmapResource& bitmap = zv::res::SupportInfoBitmap();
  int keyPixels = 0, nearKey = 0;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // Each pixel is looked up in the palette. Where the colour equals the key, the face drawn
      // before must show through; anywhere else, the picture's own colour must.
      const COLORREF colour = bitmap.palette[bitmap.pixels[static_cast<std::size_t>(y * bitmap.width + x)]];
      const COLORREF expected = colour == 0xC5C5C5 ? kFace : colour;
      keyPixels += colour == 0xC5C5C5;
      nearKey += colour == 0xC5C5C4;
      ASSERT_EQ(GetPixel(dc, x + 2, y + 3), expected) << x << "," << y;
    }
  }
  // Both counts must be positive, so the bitmap really contains key pixels and pixels one step off
  // the key, and both branches are checked.
  EXPECT_GT(keyPixels, 0);
  EXPECT_GT(nearKey, 0);
  // Point (0, 0) lies above and left of the picture's corner at (2, 3).
  EXPECT_EQ(GetPixel(dc, 0, 0), kFace);  // outside the picture
  // The old object is selected back before the bitmap is deleted, because GDI does not delete a
  // bitmap still selected into a context.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// Drawn without any state, a button gives up the focus flag only when the
// flag names it.
TEST_F(SupportTest, DrawingTracksWhichButtonHasTheFocus) {
  struct Case {
    int id;
    UINT state;
    int before;
    int after;
  };
  // Flag 1 names the first button and flag 2 names the manual button. A focused draw sets the flag
  // to its button. An unfocused draw clears the flag only when it names that button, as in first
  // button with 1 giving 0 and with 2 keeping 2. A pushed draw without focus leaves the flag
  // alone.
  const Case cases[] = {
      {kSupportInfoButton, ODS_FOCUS, 0, 1}, {kManualButton, ODS_FOCUS, 1, 2},
      {kSupportInfoButton, 0, 1, 0},         {kSupportInfoButton, 0, 2, 2},
      {kManualButton, 0, 2, 0},              {kManualButton, 0, 1, 1},
      {kSupportInfoButton, ODS_SELECTED, 2, 2}};
  auto def = uitest::MakeDefinition(uitest::AllKeys(0));
  uitest::TurnUser user({turn::Keys(u"Ctrl+Tab"),
                         [&](HWND sheet) {
                           const HWND page = zvwin::ActivePage(sheet);
                           ASSERT_NE(page, nullptr);
                           for (const Case& c : cases) {
                             const HWND button = GetDlgItem(page, c.id);
                             DRAWITEMSTRUCT item{};
                             item.CtlType = ODT_BUTTON;
                             item.CtlID = static_cast<UINT>(c.id);
                             item.itemState = c.state;
                             item.hwndItem = button;
                             item.hDC = GetDC(button);
                             GetClientRect(button, &item.rcItem);
                             // The flag is set right before each draw, so every case starts from
                             // its own value.
                             g_support_focus = c.before;
                             // The draw request goes to the page, which owns the owner-drawn
                             // buttons.
                             SendMessageW(page, WM_DRAWITEM, static_cast<WPARAM>(c.id),
                                          reinterpret_cast<LPARAM>(&item));
                             ReleaseDC(button, item.hDC);
                             EXPECT_EQ(g_support_focus, c.after) << c.id << " " << c.state << " " << c.before;
                           }
                           // Through the picture's key pixels: a pushed frame
                           // differs at its corner, a focused one has its
                           // focus rectangle 4 pixels inside.
                           const HWND button = GetDlgItem(page, kSupportInfoButton);
                           // Draws the first button in the given state and returns two pixels: the
                           // top-left corner and row 4, column 4, where a focus rectangle drawn 4
                           // pixels inside would fall.
                           const auto draw = [&](UINT state) {
                             DRAWITEMSTRUCT item{};
                             item.CtlType = ODT_BUTTON;
                             item.CtlID = kSupportInfoButton;
                             item.itemState = state;
                             item.hwndItem = button;
                             item.hDC = GetDC(button);
                             GetClientRect(button, &item.rcItem);
                             SendMessageW(page, WM_DRAWITEM, kSupportInfoButton,
                                          reinterpret_cast<LPARAM>(&item));
                             ReleaseDC(button, item.hDC);
                             const zvwin::Surface surface = zvwin::WindowSurface(button);
                             // A width above 4 keeps column 4 inside the first row, so the index
                             // really names row 4, column 4.
                             EXPECT_GT(surface.width, 4);
                             return std::pair(surface.pixels.at(0),
                                              surface.pixels.at(static_cast<std::size_t>(4 * surface.width + 4)));
                           };
                           const auto plain = draw(0);
                           const auto pushed = draw(ODS_SELECTED);
                           const auto focused = draw(ODS_FOCUS);
                           // A pushed frame differs at the corner. A focused one differs only
                           // inside, with the same corner as the plain frame.
                           EXPECT_NE(plain.first, pushed.first);
                           EXPECT_NE(plain.second, focused.second);
                           EXPECT_EQ(plain.first, focused.first);
                         },
                         turn::Click(kSheetCancelButton)});
  CWnd parent;
  EXPECT_EQ(zv::ui::runCustomSheet(*def, parent, u"Custom"), IDCANCEL);
}

}  // namespace

