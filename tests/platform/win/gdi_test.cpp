// GDI on pixels: the ROP table with colour and monochrome conversion, the
// masked drawing of a key-coloured bitmap, button frames, focus rectangles,
// and when owner-drawn buttons are asked to draw.
#include <gmock/gmock.h>

#include "ui_fixture.h"

namespace {

using namespace uitest;
using ::testing::ElementsAre;
using zvwin::ScriptedUser;
namespace step = zvwin::step;

// A memory device context with its own bitmap of the given depth and size. The destructor selects
// the original object back before deleting the bitmap, because a bitmap still selected into a
// context is in use.
struct MemoryDc {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  MemoryDc(int bits, int width, int height) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(width, height, 1, static_cast<UINT>(bits), nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~MemoryDc() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Each case blits one 2x2 bitmap onto another and compares only pixel (1,1), the one both cases
// set.
TEST_F(UiTest, RasterOperationsOnPixels) {
  // Values whose AND, OR and XOR all differ, so each raster operation gives its own result.
  constexpr COLORREF kA = RGB(0x12, 0x34, 0x56);
  constexpr COLORREF kB = RGB(0xF0, 0x0F, 0xAA);
  constexpr COLORREF kWhite = RGB(255, 255, 255);
  constexpr COLORREF kBlack = RGB(0, 0, 0);
  constexpr COLORREF kText = RGB(1, 2, 3);
  constexpr COLORREF kBack = RGB(9, 8, 7);
  struct Case {
    const char* name;
    int srcBits;
    COLORREF src;      // for a 1-bit source: kWhite is 1, kBlack is 0
    int dstBits;
    COLORREF dst;
    DWORD rop;
    COLORREF srcBack;  // background of the source context (colour to mono)
    COLORREF expected;
  };
  const Case cases[] = {
      {"copy", 32, kA, 32, kB, SRCCOPY, kWhite, kA},
      {"invert", 32, kA, 32, kB, SRCINVERT, kWhite, kA ^ kB},
      {"and", 32, kA, 32, kB, SRCAND, kWhite, kA & kB},
      {"paint", 32, kA, 32, kB, SRCPAINT, kWhite, kA | kB},
      // To monochrome: the source's background colour gives 1, anything else 0.
      {"key to mono", 32, kA, 1, kBlack, SRCCOPY, kA, kWhite},
      {"other to mono", 32, kB, 1, kWhite, SRCCOPY, kA, kBlack},
      // From monochrome: 1 gives the destination's background, 0 its text colour.
      {"mono 1 to colour", 1, kWhite, 32, kA, SRCCOPY, kWhite, kBack},
      {"mono 0 to colour", 1, kBlack, 32, kA, SRCCOPY, kWhite, kText},
      {"mono 1 and colour", 1, kWhite, 32, kA, SRCAND, kWhite, kBack & kA},
      {"mono to mono", 1, kWhite, 1, kWhite, SRCINVERT, kWhite, kBlack},
  };
  for (const Case& c : cases) {
    MemoryDc src(c.srcBits, 2, 2);
    MemoryDc dst(c.dstBits, 2, 2);
    SetPixel(src.dc, 1, 1, c.src);
    SetPixel(dst.dc, 1, 1, c.dst);
    // The source background picks which colour becomes 1 when converting to monochrome; the
    // destination's background and text colours turn a monochrome 1 and 0 into colour.
    SetBkColor(src.dc, c.srcBack);
    SetBkColor(dst.dc, kBack);
    SetTextColor(dst.dc, kText);
    // The case name tags any failure so the failing row is visible.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), c.expected) << c.name;
  }
}

// The checks below cover clipping of a blit, reads outside a bitmap, and the refusal of bad
// contexts and bitmap shapes.
TEST_F(UiTest, BlitsStayInsideBothBitmaps) {
  MemoryDc src(32, 3, 3);
  MemoryDc dst(32, 4, 4);
  SetPixel(src.dc, 0, 0, RGB(1, 1, 1));
  SetPixel(src.dc, 1, 2, RGB(2, 2, 2));
  SetPixel(src.dc, 2, 2, RGB(3, 3, 3));
  // Partly or wholly outside: clipped, never written outside. Destination
  // (x, y) takes source (x + 1, y + 2), so only the top row's first two
  // pixels have a source; the rest stays black.
  EXPECT_TRUE(BitBlt(dst.dc, -2, -2, 10, 10, src.dc, -1, 0, SRCCOPY));
  // A blit wholly outside the destination still succeeds and writes nothing.
  EXPECT_TRUE(BitBlt(dst.dc, 100, 100, 10, 10, src.dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Destination (0,0) takes source (1,2) and (1,0) takes (2,2); source (0,0) would land at
      // (-1,-2) and is clipped away.
      const COLORREF expected = y == 0 && x == 0   ? RGB(2, 2, 2)
                                : y == 0 && x == 1 ? RGB(3, 3, 3)
                                                   : RGB(0, 0, 0);
      EXPECT_EQ(GetPixel(dst.dc, x, y), expected) << x << "," << y;
    }
  }
  // A read outside the 4x4 bitmap answers CLR_INVALID.
  EXPECT_EQ(GetPixel(dst.dc, 7, 7), CLR_INVALID);
  // A value that was never returned as a context makes BitBlt fail.
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, reinterpret_cast<HDC>(0x999), 0, 0, SRCCOPY));
  // A zero width is refused, and so is a depth of 8 bits.
  EXPECT_EQ(CreateBitmap(0, 5, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(5, 5, 1, 8, nullptr), nullptr);
}

// The masked drawing the support buttons use: key-coloured pixels leave the
// destination as it was, all others show the bitmap.
TEST_F(UiTest, KeyColouredPixelsOfABitmapAreTransparent) {
  // A plain colour that stands for what was on the destination before the masked draw.
  MemoryDc face(32, 4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) SetPixel(face.dc, x, y, RGB(0x40, 0x50, 0x60));
  }
  // These colours turn the monochrome mask into colour during the SRCAND step: a 1 becomes white,
  // keeping every bit, and a 0 becomes black, clearing them all.
  SetBkColor(face.dc, RGB(255, 255, 255));
  SetTextColor(face.dc, RGB(0, 0, 0));
  const HDC image = CreateCompatibleDC(face.dc);
  const HDC mask = CreateCompatibleDC(face.dc);
  // The bitmap whose pixels the loop below compares with kBitmapPixels and kPalette.
  const HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(146));
  ASSERT_NE(bitmap, nullptr);
  const HBITMAP mono = CreateBitmap(4, 3, 1, 1, nullptr);
  const HGDIOBJ oldImage = SelectObject(image, bitmap);
  const HGDIOBJ oldMask = SelectObject(mask, mono);
  // The key colour is the image's background, so in the copy to the mask, pixels of that colour
  // become 1 and all others 0; the checks below expect palette index 0 to be the one left
  // transparent.
  SetBkColor(image, RGB(0xC5, 0xC5, 0xC5));
  BitBlt(mask, 0, 0, 4, 3, image, 0, 0, SRCCOPY);
  // On a key pixel the first XOR gives face^image, the AND with white keeps it, and the second XOR
  // restores the face. On any other pixel the AND with black clears it, and the second XOR leaves
  // the image itself.
  BitBlt(face.dc, 0, 0, 4, 3, image, 0, 0, SRCINVERT);
  BitBlt(face.dc, 0, 0, 4, 3, mask, 0, 0, SRCAND);
  BitBlt(face.dc, 0, 0, 4, 3, image, 0, 0, SRCINVERT);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The indices run row by row over the 4x3 bitmap.
      const BYTE index = kBitmapPixels[static_cast<std::size_t>(y * 4 + x)];
      const COLORREF expected = index == 0 ? RGB(0x40, 0x50, 0x60) : kPalette[index];
      EXPECT_EQ(GetPixel(face.dc, x, y), expected) << x << "," << y;
    }
  }
  SelectObject(image, oldImage);
  SelectObject(mask, oldMask);
  // Both bitmaps were selected out first, so deleting them succeeds.
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(mono));
  DeleteDC(image);
  DeleteDC(mask);
  BITMAP bm{};
  // An id with no registered bitmap gives null.
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
  const HBITMAP again = LoadBitmapW(nullptr, MAKEINTRESOURCEW(146));
  // GetObjectW fills a whole BITMAP and answers its size; the loaded bitmap reports 4x3 at 32 bits
  // per pixel.
  ASSERT_EQ(GetObjectW(again, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 32);
}

TEST_F(UiTest, OwnerDrawnButtonsDrawWhenShownFocusedPressedAndReleased) {
  std::vector<std::string> draws;
  COLORREF pushedCorner = 0;
  COLORREF raisedCorner = 0;
  COLORREF focusPixel = 0;
  COLORREF surfacePixel = 0;
  // Records each WM_DRAWITEM as "id:state", draws a push frame, and samples the corner pixel of
  // the pushed or raised drawing.
  handler() = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
    if (m == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      draws.push_back(std::to_string(dis->CtlID) + ":" + std::to_string(dis->itemState));
      RECT r = dis->rcItem;
      const bool pushed = (dis->itemState & ODS_SELECTED) != 0;
      // The pushed and raised frames must differ at (0,0), which the test checks after the dialog
      // ends.
      DrawFrameControl(dis->hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0u));
      (pushed ? pushedCorner : raisedCorner) = GetPixel(dis->hDC, 0, 0);
      if (!pushed && (dis->itemState & ODS_FOCUS) != 0) {
        // Inset by 4, so the focus rectangle starts at (4,4), the pixel sampled next.
        InflateRect(&r, -4, -4);
        DrawFocusRect(dis->hDC, &r);
        focusPixel = GetPixel(dis->hDC, 4, 4);
        // The button's own surface keeps what was drawn on it.
        const zvwin::Surface surface = zvwin::WindowSurface(dis->hwndItem);
        // The surface pixels run row by row, so index 4 * width + 4 is pixel (4,4).
        surfacePixel = surface.pixels[static_cast<std::size_t>(4 * surface.width + 4)];
      }
      return TRUE;
    }
    // The click notification from control 110 ends the dialog, which finishes the scripted run.
    if (m == WM_COMMAND && w == MAKEWPARAM(110, BN_CLICKED)) {
      draws.push_back("clicked");
      EndDialog(h, IDOK);
    }
    return FALSE;
  };
  // The scripted user clicks control 110 while the dialog runs.
  ScriptedUser user({step::Click(110)});
  EXPECT_EQ(runTestDialog(), IDOK) << user.Failure();
  const std::string focus = std::to_string(ODS_FOCUS);
  const std::string pressed = std::to_string(ODS_FOCUS | ODS_SELECTED);
  // Drawn unfocused when shown, again with focus, pressed with focus and selection, and released
  // with focus only; the click notification comes after the release.
  EXPECT_THAT(draws, ElementsAre("110:0", "110:" + focus, "110:" + pressed, "110:" + focus, "clicked"));
  EXPECT_NE(pushedCorner, raisedCorner);
  // DrawFocusRect inverts, so over the button face it leaves the face colour XOR white.
  EXPECT_EQ(focusPixel, GetSysColor(COLOR_BTNFACE) ^ 0xFFFFFFu);
  EXPECT_EQ(surfacePixel, focusPixel);
}

}  // namespace

namespace {

using namespace uitest;

// Each broken set must give CheckResources its exact fault text and make RegisterResources refuse
// it; the complete kResources set has an empty fault and registers.
TEST(UiResources, BadShapesAreRefusedWhole) {
  static constexpr BYTE kShort[] = {0, 1, 2};
  static constexpr BYTE kBeyond[] = {0, 1, 2, 3};
  static constexpr ZvDialogItem kOutside[] = {{1, u"BUTTON", 0, 90, 0, 20, 10, u"x"}};
  static constexpr ZvDialogItem kTwice[] = {{5, u"BUTTON", 0, 0, 0, 10, 10, u"a"},
                                            {5, u"BUTTON", 0, 20, 0, 10, 10, u"b"},
                                            {-1, u"STATIC", 0, 0, 20, 10, 10, u""},
                                            {-1, u"STATIC", 0, 20, 20, 10, 10, u""}};
  static constexpr ZvDialogTemplate kOutsideTemplate{600, 0x409, 0, 100, 50, u"", kOutside};
  static constexpr ZvDialogTemplate kTwiceTemplate{601, 0x409, 0, 100, 50, u"", kTwice};
  // TemplateFault can run at compile time, so a faulty template can be caught by a static_assert.
  static_assert(zvwin::TemplateFault(kOutsideTemplate) != nullptr);
  // kShort has three indices and kBeyond four; only kBeyond matches the 2x2 size, and it fails on
  // an index the palette lacks instead.
  static constexpr zvwin::BitmapResource kShortBitmap[] = {{1, 0x409, 2, 2, kPalette, kShort}};
  static constexpr zvwin::BitmapResource kBeyondBitmap[] = {{1, 0x409, 2, 2, kPalette, kBeyond}};
  static constexpr zvwin::BitmapResource kDuplicate[] = {{1, 0x409, 2, 2, kPalette, kIconPixels},
                                                         {1, 0x409, 2, 2, kPalette, kIconPixels}};
  static constexpr ZvDialogTemplate kDuplicateDialogs[] = {kTestTemplate, kTestTemplate};
  static constexpr ZvDialogTemplate kOutsideOnly[] = {kOutsideTemplate};
  static constexpr ZvDialogTemplate kTwiceOnly[] = {kTwiceTemplate};
  struct Case {
    zvwin::ResourceSet set;
    const char* fault;
  };
  const Case cases[] = {
      {{kOutsideOnly, {}, {}}, "dialog 600: a control lies outside its dialog"},
      {{kTwiceOnly, {}, {}}, "dialog 601: two controls have the same id"},
      {{kDuplicateDialogs, {}, {}}, "dialog 500 is registered twice"},
      {{{}, kShortBitmap, {}}, "bitmap 1: pixels do not match its size"},
      {{{}, kBeyondBitmap, {}}, "bitmap 1: a pixel lies beyond the palette"},
      {{{}, {}, kDuplicate}, "icon 1 is registered twice"},
      {kResources, ""},
  };
  static const int anchor = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(zvwin::CheckResources(c.set), c.fault);
    // *c.fault is 0 only for the empty fault, so registration must succeed exactly when the check
    // found nothing.
    EXPECT_EQ(zvwin::RegisterResources(&anchor, c.set), *c.fault == 0);
  }
}

}  // namespace

namespace {

using namespace uitest;

// 2000000000 - (-2000000000) does not fit in an int, so any width computed from these edges would
// overflow; the calls must still succeed and clip to the 8x8 surface.
TEST_F(UiTest, DrawingCallsWithHugeRectanglesStayOnTheSurface) {
  MemoryDc target(32, 8, 8);
  RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
  EXPECT_TRUE(DrawFrameControl(target.dc, &huge, DFC_BUTTON, DFCS_BUTTONPUSH));
  EXPECT_TRUE(DrawFocusRect(target.dc, &huge));
  MemoryDc src(32, 2, 2);
  // INT_MIN plus a width of INT_MAX ends at -1, wholly left of the surface, so the blit copies
  // nothing.
  EXPECT_TRUE(BitBlt(target.dc, -2147483647 - 1, 0, 2147483647, 5, src.dc, 0, 0, SRCCOPY));
  // The frame filled the surface with the button face; neither the focus rectangle's edges, far
  // outside, nor the blit reached (3,3).
  EXPECT_EQ(GetPixel(target.dc, 3, 3), GetSysColor(COLOR_BTNFACE));
}

TEST_F(UiTest, APostedTimerMessageCannotChooseAProcedure) {
  // Static, because the captureless function below can reach only a variable with static storage.
  static int called = 0;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      // A WM_TIMER whose lParam holds a callback; the procedure it points to must never be called.
      PostMessageW(h, WM_TIMER, 5, reinterpret_cast<LPARAM>(+[](HWND, UINT, UINT_PTR, DWORD) { ++called; }));
      // Posted after the timer message, so ending the dialog here comes after that message has
      // been handled.
      PostMessageW(h, WM_USER, 0, 0);
    }
    if (m == WM_USER) EndDialog(h, IDOK);
    return FALSE;
  };
  EXPECT_EQ(runTestDialog(), IDOK);
  EXPECT_EQ(called, 0);
}

}  // namespace
