// The support page: requests handed to the support web-page library, the
// library or its export missing, and the masked drawing of the faces.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "ui_fixture.h"
#include "zv/ui_resources.h"

namespace {

namespace fs = std::filesystem;
namespace step = zvwin::step;
using zv::SettingKey;

class SupportTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    record = fs::path(::testing::TempDir()) / ("zv_webdoc_" + std::to_string(getpid()) + ".bin");
    fs::remove(record);
    setenv("ZV_WEBDOC_RECORD", record.c_str(), 1);
  }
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
    for (std::size_t i = 0; i + 80 <= bytes.size(); i += 80)
      out.emplace_back(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + 80));
    return out;
  }
  fs::path record;
};

std::int32_t Int32At(const std::vector<unsigned char>& r, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, r.data() + at, 4);
  return v;
}

TEST_F(SupportTest, ShortcutsClicksAndEnterSendTheirRequests) {
  struct Case {
    const char* name;
    std::vector<zvwin::ScriptStep> steps;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {"Alt+S in the page", {step::Keys(u"Alt+S")}, {1}},
      {"Alt+M in the page", {step::Keys(u"Alt+M")}, {2}},
      {"both buttons clicked", {step::Click(136), step::Click(137)}, {1, 2}},
      {"Enter on the focused first button", {step::Keys(u"Enter")}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(record);
    zvwin::SetMainModuleFileName(zvwin::FromUtf8(ZV_WEBDOC_RECORD_HOST));
    uitest::Config config = uitest::AllKeys(0);
    auto def = uitest::MakeDefinition(config);
    std::vector<zvwin::ScriptStep> steps = {step::Keys(u"Ctrl+Tab"), step::ExpectDialog(153)};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    steps.push_back(step::Click(2001));
    HWND page = nullptr;
    const auto run = uitest::RunSheet(*def, steps);
    (void)page;
    EXPECT_EQ(run.failure, "");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), c.kinds.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const auto& r = requests[i];
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), "qRT480");
      for (std::size_t b = 6; b < 64; ++b) EXPECT_EQ(r[b], 0) << b;
      EXPECT_EQ(Int32At(r, 64), c.kinds[i]);
      EXPECT_EQ(Int32At(r, 68), 1);  // the Japanese build
      HWND owner = nullptr;
      std::memcpy(&owner, r.data() + 72, sizeof owner);
      EXPECT_NE(owner, nullptr);
    }
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  }
}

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
        *def, {step::Keys(u"Ctrl+Tab"), step::Click(136), step::Click(136), step::Click(2001)});
    EXPECT_EQ(run.failure, "");
    const auto boxes = zvwin::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);  // the library is looked for again on each click
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_TRUE(Requests().empty());
  }
}

TEST_F(SupportTest, AModelOutsideTheTableSendsAnEmptyName) {
  zvwin::SetMainModuleFileName(zvwin::FromUtf8(ZV_WEBDOC_RECORD_HOST));
  for (long id : {7L, -1L, 4L}) {
    fs::remove(record);
    auto def = uitest::MakeDefinition(uitest::AllKeys(id));
    const auto run = uitest::RunSheet(*def, {step::Keys(u"Ctrl+Tab"), step::Click(136), step::Click(2001)});
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    for (std::size_t b = 0; b < 64; ++b) EXPECT_EQ(requests[0][b], 0) << id << " " << b;
  }
}

// Key pixels leave what was drawn below; every other pixel, one step off the
// key colour included, shows the picture.
TEST_F(SupportTest, MaskedDrawingKeepsTheFaceUnderKeyPixels) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateBitmap(60, 50, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  constexpr COLORREF kFace = 0x123456;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) SetPixel(dc, x, y, kFace);
  CPropSupport::DrawMaskedBitmap(dc, zv::res::kSupportInfoBitmap, 2, 3, zv::res::kSupportInfoKeyColour);
  const zvwin::BitmapResource& bitmap = zv::res::SupportInfoBitmap();
  int keyPixels = 0, nearKey = 0;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const COLORREF colour = bitmap.palette[bitmap.pixels[static_cast<std::size_t>(y * bitmap.width + x)]];
      const COLORREF expected = colour == 0xC5C5C5 ? kFace : colour;
      keyPixels += colour == 0xC5C5C5;
      nearKey += colour == 0xC5C5C4;
      ASSERT_EQ(GetPixel(dc, x + 2, y + 3), expected) << x << "," << y;
    }
  }
  EXPECT_GT(keyPixels, 0);
  EXPECT_GT(nearKey, 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), kFace);  // outside the picture
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
