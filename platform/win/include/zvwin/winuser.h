/*
 * Declares the Win32 user-interface surface with C linkage: opaque handle types, the window,
 * message and notification structures, the message, style, key and colour constants, the packing
 * macros, and the window, dialog, timer, GDI and resource functions. Callers build values with the
 * macros and constants, pass them through SendMessageW or the dialog calls, and unpack answers
 * with the same macros and structures. Apart from the macros, the header holds no logic and no
 * state; all behaviour sits behind the exported functions. Handle types point to incomplete
 * structures, so callers can store and compare them but never dereference them.
 */
#pragma once
// Windows, dialogs, controls, timers, keyboard and GDI of our stand-in,
// included by windows.h. Shapes and values are those the plug-in's dialog
// code relies on; the window model behind them is ours (see zvwin/ui.h for
// what tests and front ends control).
//
// Handles (HWND, HDC, HBITMAP, HFONT, HICON, HTREEITEM) are serial numbers
// that are never reused; an unknown or stale handle gets the call's failure
// answer and is never followed.

#ifndef ZVWIN_WINUSER_H
#define ZVWIN_WINUSER_H

// Each handle type is a pointer to a distinct incomplete structure, so passing an HDC where an
// HMENU is expected fails to compile.
struct ZvWinMenu;
typedef ZvWinMenu* HMENU;
struct ZvWinGdiObject;
// HBITMAP, HFONT, HBRUSH and HPEN are all aliases of HGDIOBJ, so the compiler does not tell them
// apart; SelectObject and DeleteObject take any of them.
typedef ZvWinGdiObject* HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
struct ZvWinDc;
typedef ZvWinDc* HDC;
struct ZvWinIcon;
typedef ZvWinIcon* HICON;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef const WCHAR* LPCTSTR_RESOURCE;

// Packs red into the low byte, green into the next and blue into the third, leaving the top byte
// zero. Each part is cut to a BYTE first. For example, RGB(255, 128, 0) is 0xFF | 0x80 << 8 =
// 0x000080FF, and RGB(256, 0, 0) wraps to 0.
#define RGB(r, g, b)                                                                    \
  (static_cast<COLORREF>((static_cast<DWORD>(static_cast<BYTE>(r))) |                  \
                         (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) |             \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
// Inverse of RGB: GetRValue(0x000080FF) is 0xFF, GetGValue is 0x80 and GetBValue is 0.
#define GetRValue(c) (static_cast<BYTE>((c)&0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
// Both sentinels have a nonzero top byte, which RGB never produces, so neither can be mistaken for
// a real colour.
#define CLR_INVALID 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

// Takes bits 0-15 and 16-31 of a pointer-sized value; anything above bit 31 is dropped. For
// example, LOWORD(0x12345678) is 0x5678 and HIWORD is 0x1234.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
// Places `a` in the low word and `b` in the high word, after cutting each to 16 bits. The result
// is signed: MAKELONG(1, 0xFFFF) is the bit pattern 0xFFFF0001, which reads as a negative LONG.
#define MAKELONG(a, b)                                                      \
  (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(a))) |          \
                     (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// Going through DWORD before widening zero-extends the packed value. On a 64-bit WPARAM,
// MAKEWPARAM(1, 0xFFFF) therefore gives 0x00000000FFFF0001 rather than a sign-extended value.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// Encodes a numeric id as a pointer whose value is the id, cut to 16 bits, so
// MAKEINTRESOURCEW(0x10005) equals MAKEINTRESOURCEW(5).
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// True when the pointer value is below 0x10000, which is how an id from MAKEINTRESOURCEW is told
// apart from a string name; any pointer at 0x10000 or above counts as a name.
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;
struct SIZE {
  LONG cx;
  LONG cy;
};

// Passed to DispatchMessageW and IsDialogMessageW; `pt` and `time` belong to the message, not to
// the moment it is read.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

// A dialog procedure returns INT_PTR, not LRESULT, so the two pointer types cannot be used in
// place of each other without a cast.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// The field order is cy, cx, y, x, the reverse of the x, y, width, height order in
// CreateWindowExW's parameters; filling it in by position needs care.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;

// The common header that a WM_NOTIFY lParam points to. `code` identifies the notification, and
// `idFrom` matches the control id that GetDlgCtrlID reports.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR* LPNMHDR;

// Filled in for WM_DRAWITEM: CtlType takes an ODT_ value, itemAction is built from ODA_ bits and
// itemState from ODS_ bits, and hDC with rcItem give the area to paint.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

// cbSize must hold sizeof(HELPINFO) for a reader that checks the structure's size.
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;

// ---- messages -------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_CHILDACTIVATE 0x0022
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400

// Compared against the wParam of WM_SYSCOMMAND.
#define SC_CLOSE 0xF060

// The activation state arrives in the low word of WM_ACTIVATE's wParam; read it with LOWORD.
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// ---- window styles ----------------------------------------------------------
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
// WS_CAPTION equals WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). A style with only a border
// passes `style & WS_CAPTION`, so test for a caption with `(style & WS_CAPTION) == WS_CAPTION`.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_STATICEDGE 0x00020000u
// Shares its value 0x00010000 with WS_TABSTOP. The two never clash because extended styles live in
// a separate field (GWL_EXSTYLE rather than GWL_STYLE).
#define WS_EX_CONTROLPARENT 0x00010000u

// Dialog styles share the low bits with the button and static styles, so their meaning depends on
// the window's class.
#define DS_MODALFRAME 0x80u
#define DS_SETFONT 0x40u
#define DS_CONTROL 0x0400u

// ---- controls -----------------------------------------------------------------
#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BS_RADIOBUTTON 0x4u
#define BS_3STATE 0x5u
#define BS_AUTO3STATE 0x6u
#define BS_GROUPBOX 0x7u
#define BS_AUTORADIOBUTTON 0x9u
#define BS_OWNERDRAW 0xBu
#define BS_TYPEMASK 0xFu

// BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE are exclusive values, while BST_PUSHED and
// BST_FOCUS are separate bits that can be ORed onto them.
#define BST_UNCHECKED 0x0
#define BST_CHECKED 0x1
#define BST_INDETERMINATE 0x2
#define BST_PUSHED 0x4
#define BST_FOCUS 0x8

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5

// Arrives as the high word of WM_COMMAND's wParam; the control id is in the low word.
#define BN_CLICKED 0

// The static kind takes five bits, because the etched kinds start at 0x10. SS_NOPREFIX,
// SS_CENTERIMAGE and SS_SUNKEN lie outside SS_TYPEMASK and combine with any kind.
#define SS_LEFT 0x0u
#define SS_CENTER 0x1u
#define SS_RIGHT 0x2u
#define SS_ICON 0x3u
#define SS_ETCHEDHORZ 0x10u
#define SS_ETCHEDVERT 0x11u
#define SS_ETCHEDFRAME 0x12u
#define SS_TYPEMASK 0x1Fu
#define SS_NOPREFIX 0x80u
#define SS_CENTERIMAGE 0x200u
#define SS_SUNKEN 0x1000u

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171

#define ES_LEFT 0x0u
#define ES_AUTOHSCROLL 0x80u
#define ES_READONLY 0x800u

#define CBS_DROPDOWN 0x2u
#define CBS_DROPDOWNLIST 0x3u
#define CBS_SORT 0x100u
#define CBS_HASSTRINGS 0x200u

// Both error answers are negative, so compare them against the signed LRESULT and not against an
// unsigned count.
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_GETEDITSEL 0x0140
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151

// Combo box notifications also come in the high word of WM_COMMAND's wParam.
#define CBN_SELCHANGE 1
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6

// Owner drawing.
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x1
#define ODA_SELECT 0x2
#define ODA_FOCUS 0x4
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010

// ---- dialog ids, show commands, window data ------------------------------------
#define IDHELP 9
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
// Negative indices name fixed window fields; GWLP_USERDATA holds one pointer-sized value of the
// caller's own.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_USERDATA (-21)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_ID (-12)
// Dialog slots are byte offsets spaced eight bytes apart. DWLP_MSGRESULT holds the answer a dialog
// procedure hands back for a message it has handled.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

// These sit at WM_USER and WM_USER + 1, in the range that is free for classes to use.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// ---- keys ----------------------------------------------------------------------
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// ---- resources -------------------------------------------------------------------
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

// ---- GDI -------------------------------------------------------------------------
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define DFC_BUTTON 4
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_PUSHED 0x0200

// Indices passed to GetSysColor, which answers a COLORREF.
#define COLOR_BTNFACE 15
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_BTNSHADOW 16
#define COLOR_BTNHIGHLIGHT 20

// Filled in by GetObjectW for a bitmap. bmWidthBytes is the byte length of one row, kept separate
// from bmWidth, which counts pixels.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// A dialog template as our modules carry it (see zvwin/ui.h); what
// CreateDialogIndirectParamW and friends take.
struct ZvDialogTemplate;
// Points to the module's own template type, not to a binary DLGTEMPLATE, so code that assembles
// templates in memory byte by byte does not fit these functions.
typedef const ZvDialogTemplate* LPCDLGTEMPLATEW;

extern "C" {

// ---- windows ---------------------------------------------------------------------
// Class names: "BUTTON", "STATIC", "COMBOBOX", "EDIT", TRACKBAR_CLASSW,
// WC_TREEVIEWW, WC_TABCONTROLW; "#32770" is the dialog class. No other class
// exists (RegisterClass is not offered).
ZVWIN_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                               int x, int y, int width, int height, HWND parent, HMENU menu,
                               HINSTANCE instance, LPVOID param);
ZVWIN_API BOOL DestroyWindow(HWND window);
ZVWIN_API BOOL IsWindow(HWND window);
ZVWIN_API BOOL IsWindowVisible(HWND window);
ZVWIN_API BOOL IsWindowEnabled(HWND window);
// Like the Win32 call of the same name, it answers the window's previous disabled state, not
// whether the call succeeded.
ZVWIN_API BOOL EnableWindow(HWND window, BOOL enable);
ZVWIN_API BOOL ShowWindow(HWND window, int command);
ZVWIN_API HWND GetParent(HWND window);
// The class name the window was created with, as CreateWindowExW knows it
// ("#32770" for dialogs and property sheets).
ZVWIN_API int GetClassNameW(HWND window, LPWSTR buffer, int maxChars);
ZVWIN_API BOOL IsChild(HWND parent, HWND window);
ZVWIN_API HWND GetDlgItem(HWND dialog, int id);
ZVWIN_API int GetDlgCtrlID(HWND window);
ZVWIN_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
ZVWIN_API int GetWindowTextW(HWND window, LPWSTR buffer, int maxChars);
ZVWIN_API int GetWindowTextLengthW(HWND window);
ZVWIN_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
ZVWIN_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxChars);
ZVWIN_API BOOL GetWindowRect(HWND window, LPRECT rect);
ZVWIN_API BOOL GetClientRect(HWND window, LPRECT rect);
ZVWIN_API BOOL ScreenToClient(HWND window, LPPOINT point);
ZVWIN_API BOOL ClientToScreen(HWND window, LPPOINT point);
ZVWIN_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
ZVWIN_API HWND SetFocus(HWND window);
ZVWIN_API HWND GetFocus();
ZVWIN_API HWND GetActiveWindow();
// The index is one of the GWL, GWLP or DWLP values above; set and get go through the same slot.
ZVWIN_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
ZVWIN_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
ZVWIN_API BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase);
ZVWIN_API BOOL UpdateWindow(HWND window);

// ---- messages -----------------------------------------------------------------------
ZVWIN_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ZVWIN_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                      LPARAM lParam);
// Queued for the innermost running modal loop (a queue of its own per loop).
ZVWIN_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ZVWIN_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ZVWIN_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam);
ZVWIN_API LRESULT DispatchMessageW(const MSG* msg);

// ---- dialogs --------------------------------------------------------------------------
// Templates are found by id in the module's registered templates (see
// zvwin/ui.h); a missing template makes DialogBoxParamW answer -1 and
// CreateDialogParamW null.
ZVWIN_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent,
                                  DLGPROC proc, LPARAM initParam);
ZVWIN_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                          HWND parent, DLGPROC proc, LPARAM initParam);
ZVWIN_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent,
                                  DLGPROC proc, LPARAM initParam);
ZVWIN_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                          HWND parent, DLGPROC proc, LPARAM initParam);
// Ends the modal run of the dialog (or of the property sheet a page belongs
// to). Allowed during WM_INITDIALOG; a second end of the same run is ignored.
ZVWIN_API BOOL EndDialog(HWND dialog, INT_PTR result);
ZVWIN_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
ZVWIN_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ZVWIN_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
ZVWIN_API LONG GetDialogBaseUnits();
ZVWIN_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
ZVWIN_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
ZVWIN_API UINT IsDlgButtonChecked(HWND dialog, int id);

// ---- timers and keyboard --------------------------------------------------------------
// Timers run on the tick clock (zvwin/ui.h); WM_TIMER is delivered by a modal
// loop only when its queue is empty. A null window gets no timer here.
ZVWIN_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
ZVWIN_API BOOL KillTimer(HWND window, UINT_PTR id);
ZVWIN_API DWORD GetTickCount();
// 256 bytes; bit 7 of an entry is set while the key is down, as of the last
// key message a modal loop took from its queue.
ZVWIN_API BOOL GetKeyboardState(BYTE* keyState);
ZVWIN_API short GetKeyState(int virtualKey);

// ---- GDI ------------------------------------------------------------------------------
ZVWIN_API HDC GetDC(HWND window);
ZVWIN_API int ReleaseDC(HWND window, HDC dc);
ZVWIN_API HDC CreateCompatibleDC(HDC dc);
ZVWIN_API BOOL DeleteDC(HDC dc);
// `bits` gives the pixel rows; how many bytes each row takes follows from `width` and
// `bitsPerPixel`.
ZVWIN_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                               const void* bits);
ZVWIN_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
ZVWIN_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// Answers the object that was selected before, which should be selected back into the DC before
// either is deleted.
ZVWIN_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
ZVWIN_API BOOL DeleteObject(HGDIOBJ object);
ZVWIN_API int GetObjectW(HGDIOBJ object, int bytes, LPVOID buffer);
ZVWIN_API COLORREF SetBkColor(HDC dc, COLORREF colour);
ZVWIN_API COLORREF GetBkColor(HDC dc);
ZVWIN_API COLORREF SetTextColor(HDC dc, COLORREF colour);
ZVWIN_API COLORREF GetTextColor(HDC dc);
ZVWIN_API COLORREF GetPixel(HDC dc, int x, int y);
ZVWIN_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
ZVWIN_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX,
                      int srcY, DWORD rop);
ZVWIN_API BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);
ZVWIN_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
// The answer is a COLORREF packed like RGB, although the return type is declared as DWORD.
ZVWIN_API DWORD GetSysColor(int index);
ZVWIN_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
ZVWIN_API BOOL InflateRect(LPRECT rect, int dx, int dy);
ZVWIN_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);

// ---- resources --------------------------------------------------------------------------
// A registered resource of the module (dialog template, bitmap or icon), as an
// opaque handle; null when the module holds none of that type and id.
struct ZvWinResource;
// An opaque pointer, like the other handles. Calling FindResourceW with a type from the RT_ macros
// selects between dialog templates, bitmaps and icons.
typedef ZvWinResource* HRSRC;
ZVWIN_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);

}  // extern "C"

#endif  // ZVWIN_WINUSER_H
