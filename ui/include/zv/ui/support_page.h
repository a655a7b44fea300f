#pragma once
// The support page: two picture buttons that ask the support web-page
// library (drv/zvwebdoc.dll beside the host program) to show the maker's
// support information or the printer's product manual.

#include <afxdlgs.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The block handed to Web_ShowPage by address.
struct WebPageRequest {
  char modelName[64];         // narrow, NUL-terminated, at most 63 characters
  std::int32_t pageKind;      // 1 support information, 2 product manual
  std::int32_t languageCode;  // the build's language
  HWND ownerWindow;           // the support page
};
static_assert(sizeof(WebPageRequest) == 80);
static_assert(offsetof(WebPageRequest, modelName) == 0);
static_assert(offsetof(WebPageRequest, pageKind) == 64);
static_assert(offsetof(WebPageRequest, languageCode) == 68);
static_assert(offsetof(WebPageRequest, ownerWindow) == 72);

// The export's shape; its answer is not used.
using WebShowPageProc = int (*)(WebPageRequest* request);

extern WebPageRequest g_web_request;
// Drive and folder of the host program followed by "drv\".
extern std::u16string g_support_lib_dir;
// Which picture button has the focus: 0 none, 1 support information, 2 manual.
extern int g_support_focus;

namespace zv::ui {
inline constexpr char16_t kWebDocLibrary[] = u"zvwebdoc.dll";
inline constexpr char kWebShowPageExport[] = "Web_ShowPage";
inline constexpr char16_t kWebDocMissing[] = u"DLL not found: zvwebdoc.dll";
inline constexpr char16_t kWebShowPageMissing[] = u"Function not found: Web_ShowPage";
inline constexpr int kSupportInfoKind = 1;
inline constexpr int kManualKind = 2;
}  // namespace zv::ui

class CPropSupport : public CPropertyPage {
  DECLARE_DYNCREATE(CPropSupport)

 public:
  CPropSupport();
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

  CButton m_manual;       // kManualButton
  CButton m_supportInfo;  // kSupportInfoButton

  // Draws the bitmap resource `bitmapId` at x, y with its `key` pixels left
  // as the destination was.
  static void DrawMaskedBitmap(HDC dest, int bitmapId, int x, int y, COLORREF key);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnBnClickedSupportInfo();
  afx_msg void OnBnClickedManual();
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT drawItem);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowWebPage();
};
