// The support page: two owner-drawn picture buttons that fire from the mouse,
// Alt + their mnemonic letter and Enter, and hand a request to the support
// web-page library, loaded for each call and unloaded after it.
#include <algorithm>
#include <cstring>

#include "mfcdll1.h"
#include "zv/build.h"
#include "zv/narrow_copy.h"
#include "zv/tables.h"
#include "zv/ui/settings.h"
#include "zv/ui/sheet.h"
#include "zv/ui_resources.h"

WebPageRequest g_web_request = {};
std::u16string g_support_lib_dir;
int g_support_focus = 0;

namespace {

// The folder of a path with its final separator ("\" or "/"), empty when the
// path names no folder.
std::u16string folderOf(const std::u16string& path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
}

// GDI objects of one masked draw, given back on every way out.
struct MemoryDc {
  HDC dc;
  HGDIOBJ previous = nullptr;
  explicit MemoryDc(HDC like) : dc(CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (previous) SelectObject(dc, previous);
    if (dc) DeleteDC(dc);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
};
struct Bitmap {
  HBITMAP handle;
  explicit Bitmap(HBITMAP h) : handle(h) {}
  ~Bitmap() {
    if (handle) DeleteObject(handle);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
};

}  // namespace

IMPLEMENT_DYNCREATE(CPropSupport, CPropertyPage)

BEGIN_MESSAGE_MAP(CPropSupport, CPropertyPage)
ON_BN_CLICKED(zv::res::kSupportInfoButton, OnBnClickedSupportInfo)
ON_BN_CLICKED(zv::res::kManualButton, OnBnClickedManual)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CPropSupport::CPropSupport() : CPropertyPage(zv::res::kSupportPageTemplate) {}

void CPropSupport::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, zv::res::kManualButton, m_manual);
  DDX_Control(pDX, zv::res::kSupportInfoButton, m_supportInfo);
}

BOOL CPropSupport::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  const zv::BuildConstants& build = zv::ThisBuild();

  // A model outside the table has no name; the request then carries an empty
  // one.
  const zv::NarrowCopy model(zv::tables::deviceModelName(zv::ui::gSettings[zv::SettingKey::Device_ID]),
                             build.modelNameCodePage);
  std::memset(g_web_request.modelName, 0, sizeof g_web_request.modelName);
  std::memcpy(g_web_request.modelName, model.c_str(),
              std::min(model.size(), sizeof g_web_request.modelName - 1));

  g_web_request.ownerWindow = GetSafeHwnd();
  g_web_request.languageCode = build.supportLanguageCode;
  g_mnemonic_key1 = build.supportKey1;
  g_mnemonic_key2 = build.supportKey2;

  // The library lies in "drv\" beside the host program, whatever the length
  // of its path.
  const std::u16string folder = folderOf(zv::ModuleFileName(nullptr));
  g_support_lib_dir = folder.empty() ? std::u16string() : folder + u"drv\\";

  std::memset(g_key_state, 0, sizeof g_key_state);
  g_support_focus = 0;
  return TRUE;
}

BOOL CPropSupport::OnSetActive() {
  if (m_supportInfo.GetSafeHwnd()) m_supportInfo.SetFocus();
  g_support_focus = 0;
  g_active_page = 2;
  return CPropertyPage::OnSetActive();
}

void CPropSupport::OnBnClickedSupportInfo() {
  g_pending_mnemonic = 0;
  if (m_supportInfo.GetSafeHwnd()) m_supportInfo.SetFocus();
  g_web_request.pageKind = zv::ui::kSupportInfoKind;
  ShowWebPage();
}

void CPropSupport::OnBnClickedManual() {
  g_pending_mnemonic = 0;
  if (m_manual.GetSafeHwnd()) m_manual.SetFocus();
  g_web_request.pageKind = zv::ui::kManualKind;
  ShowWebPage();
}

void CPropSupport::ShowWebPage() {
  // Only by its full path beside the host program: without that folder the
  // loader would search for a library of this name elsewhere.
  HMODULE library = nullptr;
  if (!g_support_lib_dir.empty())
    library = LoadLibraryW((g_support_lib_dir + zv::ui::kWebDocLibrary).c_str());
  if (!library) {
    MessageBox(zv::ui::kWebDocMissing, nullptr, MB_OK);
    return;
  }
  const auto show = reinterpret_cast<WebShowPageProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, zv::ui::kWebShowPageExport)));
  if (!show) {
    MessageBox(zv::ui::kWebShowPageMissing, nullptr, MB_OK);
    FreeLibrary(library);
    return;
  }
  show(&g_web_request);
  FreeLibrary(library);
}

void CPropSupport::OnDrawItem(int id, LPDRAWITEMSTRUCT drawItem) {
  const bool info = id == zv::res::kSupportInfoButton;
  if ((!info && id != zv::res::kManualButton) || drawItem == nullptr) {
    CPropertyPage::OnDrawItem(id, drawItem);
    return;
  }
  const int which = info ? 1 : 2;
  HDC dc = drawItem->hDC;
  RECT rect = drawItem->rcItem;
  const UINT state = drawItem->itemState;
  // The frame never grows beyond the picture.
  if (rect.right >= 50) rect.right = 49;
  if (rect.bottom > 41) rect.bottom = 41;

  DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH);
  if (state & ODS_SELECTED) {
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  } else if (state & ODS_FOCUS) {
    InflateRect(&rect, -4, -4);
    DrawFocusRect(dc, &rect);
    g_support_focus = which;
  }
  // Drawn without focus: this button no longer has it. The other button's
  // focus stays as it is.
  if (state == 0 && g_support_focus == which) g_support_focus = 0;

  if (CWnd* button = GetDlgItem(id)) {
    if (HDC own = button->GetDC()) {
      DrawMaskedBitmap(own, info ? zv::res::kSupportInfoBitmap : zv::res::kManualBitmap, 0, 0,
                       info ? zv::res::kSupportInfoKeyColour : zv::res::kManualKeyColour);
      button->ReleaseDC(own);
    }
  }

  // An Alt shortcut the sheet recorded fires the button once it has the focus.
  if (g_pending_mnemonic != 0 && g_support_focus == which) {
    if (info) {
      OnBnClickedSupportInfo();
    } else {
      OnBnClickedManual();
    }
  }
}

void CPropSupport::DrawMaskedBitmap(HDC dest, int bitmapId, int x, int y, COLORREF key) {
  constexpr int kWidth = zv::res::kSupportBitmapWidth;
  constexpr int kHeight = zv::res::kSupportBitmapHeight;
  const COLORREF oldBackground = SetBkColor(dest, 0xFFFFFF);
  const COLORREF oldText = SetTextColor(dest, 0x000000);
  {
    LPCWSTR name = MAKEINTRESOURCEW(bitmapId);
    Bitmap picture(LoadBitmapW(AfxFindResourceHandle(name, RT_BITMAP), name));
    Bitmap mask(CreateBitmap(kWidth, kHeight, 1, 1, nullptr));
    MemoryDc pictureDc(dest);
    MemoryDc maskDc(dest);
    if (picture.handle && mask.handle && pictureDc.dc && maskDc.dc) {
      pictureDc.previous = SelectObject(pictureDc.dc, picture.handle);
      maskDc.previous = SelectObject(maskDc.dc, mask.handle);
      // The mask is 1 where the picture has the key colour.
      SetBkColor(pictureDc.dc, key);
      BitBlt(maskDc.dc, 0, 0, kWidth, kHeight, pictureDc.dc, 0, 0, SRCCOPY);
      // Inverting twice around the mask leaves key pixels as they were.
      BitBlt(dest, x, y, kWidth, kHeight, pictureDc.dc, 0, 0, SRCINVERT);
      BitBlt(dest, x, y, kWidth, kHeight, maskDc.dc, 0, 0, SRCAND);
      BitBlt(dest, x, y, kWidth, kHeight, pictureDc.dc, 0, 0, SRCINVERT);
    }
  }
  SetBkColor(dest, oldBackground);
  SetTextColor(dest, oldText);
}

BOOL CPropSupport::PreTranslateMessage(MSG* msg) {
  if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
    GetKeyboardState(g_key_state);
    using zv::ui::keyDownInState;
    if (keyDownInState(VK_MENU) && keyDownInState(g_mnemonic_key1)) {
      g_pending_mnemonic = 0;
      OnBnClickedSupportInfo();
      return TRUE;
    }
    if (keyDownInState(VK_MENU) && keyDownInState(g_mnemonic_key2)) {
      g_pending_mnemonic = 0;
      OnBnClickedManual();
      return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
      if (g_support_focus == 1) {
        OnBnClickedSupportInfo();
        return TRUE;
      }
      if (g_support_focus == 2) {
        OnBnClickedManual();
        return TRUE;
      }
    }
  }
  return CPropertyPage::PreTranslateMessage(msg);
}
