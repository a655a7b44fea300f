// GDI: memory device contexts over 32-bit and 1-bit bitmaps, windows' own
// surfaces, bitmaps and icons from registered resources, BitBlt with colour
// and monochrome conversion, button frames and focus rectangles.
#include <algorithm>
#include <map>

#include "internal.h"
#include "ui_internal.h"

namespace zvwin::ui {

namespace {

// Bitmaps and fonts share one table; a font carries no pixels.
enum class GdiKind { Bitmap, Font };

// While selectedInto is set, the bitmap cannot be deleted and cannot be selected into another
// context.
struct GdiObject {
  GdiKind kind = GdiKind::Bitmap;
  int width = 0;
  int height = 0;
  int bits = 32;                 // 32 (0x00BBGGRR) or 1 (0 or 1 per pixel)
  std::vector<COLORREF> pixels;  // one entry per pixel either way
  HDC selectedInto = nullptr;
};

// A context draws either on a window's surface, when window is set, or on the bitmap selected into
// it. target tells the two apart by window.
struct Dc {
  HWND window = nullptr;   // a window's own surface
  HBITMAP bitmap = nullptr;  // the bitmap selected into a memory context
  HBITMAP initial = nullptr;  // the 1 x 1 monochrome bitmap a memory context starts with
  COLORREF background = RGB(255, 255, 255);
  COLORREF text = RGB(0, 0, 0);
};

// An icon handle records only which resource it came from; no pixels are loaded for it.
struct Icon {
  HINSTANCE instance;
  int id;
};

// Handles for objects, contexts and icons all come from the one counter in next, so no two of them
// ever share a value.
struct Gdi {
  std::map<std::uintptr_t, GdiObject> objects;
  std::map<std::uintptr_t, Dc> dcs;
  std::map<std::uintptr_t, Icon> icons;
  std::uintptr_t next = 0x30000;
  HFONT font = nullptr;
};

// Allocated once and never destroyed, so later calls during teardown still find the tables.
Gdi& gdi() {
  static Gdi* g = new Gdi;
  return *g;
}

GdiObject* object(HGDIOBJ h) {
  const auto it = gdi().objects.find(reinterpret_cast<std::uintptr_t>(h));
  return it == gdi().objects.end() ? nullptr : &it->second;
}

Dc* dc(HDC h) {
  const auto it = gdi().dcs.find(reinterpret_cast<std::uintptr_t>(h));
  return it == gdi().dcs.end() ? nullptr : &it->second;
}

// Takes the next handle value and stores the object under it. Inserting into a std::map leaves
// pointers returned earlier by object() valid.
HGDIOBJ addObject(GdiObject o) {
  const std::uintptr_t id = gdi().next++;
  gdi().objects.emplace(id, std::move(o));
  return reinterpret_cast<HGDIOBJ>(id);
}

// The pixels a context draws on.
struct Target {
  COLORREF* pixels = nullptr;
  int width = 0;
  int height = 0;
  bool mono = false;
};

// An unknown context, a window without a surface and a bitmap without pixels all give an empty
// target with null pixels, which the drawing calls check first.
Target target(HDC h) {
  Dc* d = dc(h);
  if (d == nullptr) return {};
  if (d->window != nullptr) {
    Window* w = find(d->window);
    if (w == nullptr || w->surface.empty()) return {};
    return {w->surface.data(), w->surfaceWidth, w->surfaceHeight, false};
  }
  GdiObject* b = object(d->bitmap);
  if (b == nullptr || b->pixels.empty()) return {};
  return {b->pixels.data(), b->width, b->height, b->bits == 1};
}

// No bounds check: callers pass coordinates already inside the target.
COLORREF at(const Target& t, int x, int y) {
  return t.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) +
                  static_cast<std::size_t>(x)];
}

// Ignores points outside the target and masks the colour to its format. On a monochrome target
// only the lowest bit is kept, so RGB(255, 0, 0) stores 1 and RGB(0, 0, 255) stores 0.
void put(const Target& t, int x, int y, COLORREF c) {
  if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
  t.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) +
           static_cast<std::size_t>(x)] = t.mono ? (c & 1u) : (c & 0xFFFFFFu);
}

// The part of a caller's rectangle that lies on the target.
RECT clipped(const Target& t, const RECT& r) {
  return {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, t.width),
          std::min<LONG>(r.bottom, t.height)};
}

void fill(const Target& t, const RECT& r, COLORREF c) {
  const RECT on = clipped(t, r);
  for (LONG y = on.top; y < on.bottom; ++y) {
    for (LONG x = on.left; x < on.right; ++x) put(t, x, y, c);
  }
}

}  // namespace

// Created on first use, and again after resetGdi clears the table. DeleteObject refuses it, so one
// handle serves every request in between.
HFONT stockDialogFont() {
  Gdi& g = gdi();
  if (object(g.font) == nullptr) {
    GdiObject f;
    f.kind = GdiKind::Font;
    g.font = addObject(std::move(f));
  }
  return g.font;
}

// Returns null when no icon resource is registered for this instance and id; iconResourceId turns
// the handle back into its id.
HICON loadIconResource(HINSTANCE instance, int id) {
  if (findBitmapResource(instance, id, true) == nullptr) return nullptr;
  const std::uintptr_t h = gdi().next++;
  gdi().icons.emplace(h, Icon{instance, id});
  return reinterpret_cast<HICON>(h);
}

// An unknown icon handle gives 0.
int iconResourceId(HICON icon) {
  const auto it = gdi().icons.find(reinterpret_cast<std::uintptr_t>(icon));
  return it == gdi().icons.end() ? 0 : it->second.id;
}

// Drops every object, context and icon, so handles issued before become unknown to all calls here.
// The counter keeps running, so later handles do not reuse old values.
void resetGdi() {
  Gdi& g = gdi();
  g.objects.clear();
  g.dcs.clear();
  g.icons.clear();
  g.font = nullptr;
}

}  // namespace zvwin::ui

using namespace zvwin::ui;

extern "C" {

// Fixed colours for the indexes listed; any other index reads as black.
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
  }
}

// The surface is reallocated and cleared to the button face colour only when the window's size
// differs from the last surface; otherwise earlier drawing stays. Each call makes a new context,
// which ReleaseDC removes.
HDC GetDC(HWND window) {
  Window* w = find(window);
  if (w == nullptr) return nullptr;
  const int width = std::max<LONG>(0, w->rect.right - w->rect.left);
  const int height = std::max<LONG>(0, w->rect.bottom - w->rect.top);
  if (w->surfaceWidth != width || w->surfaceHeight != height) {
    w->surfaceWidth = width;
    w->surfaceHeight = height;
    w->surface.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      GetSysColor(COLOR_BTNFACE));
  }
  const std::uintptr_t id = gdi().next++;
  Dc d;
  d.window = window;
  gdi().dcs.emplace(id, d);
  return reinterpret_cast<HDC>(id);
}

// Only window contexts are released here. Memory contexts go through DeleteDC, which in turn
// refuses window contexts.
int ReleaseDC(HWND, HDC h) {
  Dc* d = dc(h);
  if (d == nullptr || d->window == nullptr) return 0;
  gdi().dcs.erase(reinterpret_cast<std::uintptr_t>(h));
  return 1;
}

// Accepts single-plane bitmaps of 1 or 32 bits, up to 16384 pixels on each side. When bits is
// null, every pixel starts at 0.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    return nullptr;
  }
  GdiObject b;
  b.width = width;
  b.height = height;
  b.bits = static_cast<int>(bitsPerPixel);
  b.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (bits != nullptr) {
    const auto* bytes = static_cast<const BYTE*>(bits);
    if (bitsPerPixel == 32) {
      // 0x00RRGGBB words in memory order B, G, R, X.
      for (std::size_t i = 0; i < b.pixels.size(); ++i) {
        // Example: bytes 0x10, 0x20, 0x30 become RGB(0x30, 0x20, 0x10).
        b.pixels[i] = RGB(bytes[4 * i + 2], bytes[4 * i + 1], bytes[4 * i]);
      }
    } else {
      // Rows of 1-bit pixels, most significant bit first, padded to 16 bits.
      const std::size_t stride = static_cast<std::size_t>((width + 15) / 16 * 2);
      // Example: a width of 20 needs 3 bytes but each row takes 4, so pixel x 9 in row 1 is bit 6
      // of byte 4 + 1 = 5.
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const BYTE byte = bytes[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)];
          b.pixels[static_cast<std::size_t>(y * width + x)] = (byte >> (7 - x % 8)) & 1u;
        }
      }
    }
  }
  return addObject(std::move(b));
}

// An unknown context has an empty, non-monochrome target, so it also gets a 32-bit bitmap.
HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
  // Only a memory context over a 1-bit bitmap draws in monochrome.
  return CreateBitmap(width, height, 1, target(h).mono ? 1 : 32, nullptr);
}

// Each memory context starts with its own 1 x 1 monochrome bitmap selected, so it draws in
// monochrome until another bitmap is selected. The argument is ignored.
HDC CreateCompatibleDC(HDC) {
  Dc d;
  d.initial = CreateBitmap(1, 1, 1, 1, nullptr);
  d.bitmap = d.initial;
  const std::uintptr_t id = gdi().next++;
  gdi().dcs.emplace(id, d);
  object(d.initial)->selectedInto = reinterpret_cast<HDC>(id);
  return reinterpret_cast<HDC>(id);
}

// Releases the current bitmap from its selection so it can be deleted later, and erases the
// starting bitmap together with the context.
BOOL DeleteDC(HDC h) {
  Dc* d = dc(h);
  if (d == nullptr || d->window != nullptr) return FALSE;
  if (GdiObject* b = object(d->bitmap)) b->selectedInto = nullptr;
  gdi().objects.erase(reinterpret_cast<std::uintptr_t>(d->initial));
  gdi().dcs.erase(reinterpret_cast<std::uintptr_t>(h));
  return TRUE;
}

// Only integer resource ids are looked up; a string name returns null without setting an error.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const zvwin::BitmapResource* res =
      findBitmapResource(instance, static_cast<int>(reinterpret_cast<ULONG_PTR>(name)), false);
  if (res == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // Loaded as a bitmap of the screen's format: 32 bits.
  const HBITMAP h = CreateBitmap(res->width, res->height, 1, 32, nullptr);
  GdiObject* b = object(h);
  // Each resource pixel is an index into the resource's palette, and the low 24 bits of that entry
  // become the colour.
  for (std::size_t i = 0; i < b->pixels.size(); ++i) {
    b->pixels[i] = res->palette[res->pixels[i]] & 0xFFFFFFu;
  }
  return h;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  return loadIconResource(instance, static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
}

// Selecting a font changes nothing and returns the stock font as the previous one. A bitmap goes
// only into a memory context, and only if no other context holds it. The previous bitmap is freed
// from its selection and returned, so the caller can select it back before deleting the new one.
HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
  Dc* d = dc(h);
  GdiObject* o = object(obj);
  if (d == nullptr || o == nullptr) return nullptr;
  if (o->kind == GdiKind::Font) return stockDialogFont();
  // A window's own context keeps its surface; a bitmap lives in one context.
  if (d->window != nullptr || (o->selectedInto != nullptr && o->selectedInto != h)) return nullptr;
  const HBITMAP old = d->bitmap;
  if (GdiObject* previous = object(old)) previous->selectedInto = nullptr;
  d->bitmap = obj;
  o->selectedInto = h;
  return old;
}

// Refused for a bitmap still selected into a context and for the stock font.
BOOL DeleteObject(HGDIOBJ obj) {
  GdiObject* o = object(obj);
  if (o == nullptr || o->selectedInto != nullptr || obj == gdi().font) return FALSE;
  gdi().objects.erase(reinterpret_cast<std::uintptr_t>(obj));
  return TRUE;
}

// With a null buffer, only the size needed is returned; a buffer smaller than BITMAP gets nothing
// and 0. Example: a 20-pixel-wide bitmap reports 4 bytes per row at 1 bit and 80 at 32 bits.
int GetObjectW(HGDIOBJ obj, int bytes, LPVOID buffer) {
  GdiObject* o = object(obj);
  if (o == nullptr || o->kind != GdiKind::Bitmap) return 0;
  if (buffer == nullptr) return static_cast<int>(sizeof(BITMAP));
  if (bytes < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP bm{};
  bm.bmWidth = o->width;
  bm.bmHeight = o->height;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(o->bits);
  bm.bmWidthBytes = o->bits == 1 ? (o->width + 15) / 16 * 2 : o->width * 4;
  *static_cast<BITMAP*>(buffer) = bm;
  return static_cast<int>(sizeof(BITMAP));
}

// The colour is stored without its top byte, and the previous colour is returned.
COLORREF SetBkColor(HDC h, COLORREF colour) {
  Dc* d = dc(h);
  if (d == nullptr) return CLR_INVALID;
  const COLORREF old = d->background;
  d->background = colour & 0xFFFFFFu;
  return old;
}

COLORREF GetBkColor(HDC h) {
  Dc* d = dc(h);
  return d != nullptr ? d->background : CLR_INVALID;
}

COLORREF SetTextColor(HDC h, COLORREF colour) {
  Dc* d = dc(h);
  if (d == nullptr) return CLR_INVALID;
  const COLORREF old = d->text;
  d->text = colour & 0xFFFFFFu;
  return old;
}

COLORREF GetTextColor(HDC h) {
  Dc* d = dc(h);
  return d != nullptr ? d->text : CLR_INVALID;
}

// A monochrome bit reads back as white for 1 and black for 0.
COLORREF GetPixel(HDC h, int x, int y) {
  const Target t = target(h);
  if (t.pixels == nullptr || x < 0 || y < 0 || x >= t.width || y >= t.height) return CLR_INVALID;
  const COLORREF c = at(t, x, y);
  return t.mono ? (c != 0 ? RGB(255, 255, 255) : RGB(0, 0, 0)) : c;
}

// On a monochrome target only pure black stores 0 and any other colour stores 1. The stored value
// is read back and returned, so RGB(10, 10, 10) there returns white.
COLORREF SetPixel(HDC h, int x, int y, COLORREF colour) {
  const Target t = target(h);
  if (t.pixels == nullptr || x < 0 || y < 0 || x >= t.width || y >= t.height) return CLR_INVALID;
  put(t, x, y, t.mono ? (colour == RGB(0, 0, 0) ? 0u : 1u) : colour);
  return GetPixel(h, x, y);
}

// Supports copy, xor, and and or with a source, and black or white fills without one. Any other
// raster operation returns FALSE.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            DWORD rop) {
  const Target d = target(dest);
  Dc* dd = dc(dest);
  if (d.pixels == nullptr || dd == nullptr) return FALSE;
  const bool needsSource = rop == SRCCOPY || rop == SRCINVERT || rop == SRCAND || rop == SRCPAINT;
  const Target s = needsSource ? target(src) : Target{};
  Dc* sd = needsSource ? dc(src) : nullptr;
  if (needsSource && (s.pixels == nullptr || sd == nullptr)) return FALSE;
  if (!needsSource && rop != BLACKNESS && rop != WHITENESS) return FALSE;
  // The all-ones value of the destination's format, used for WHITENESS and to mask every result.
  const COLORREF ones = d.mono ? 1u : 0xFFFFFFu;
  // Only the part that lands on the destination, and that an operation with
  // a source takes from inside the source, is walked (in 64 bits, so no
  // position or size wraps).
  long long firstI = std::max<long long>(0, -static_cast<long long>(x));
  long long firstJ = std::max<long long>(0, -static_cast<long long>(y));
  // Example: x -3 with width 20 into a 10-wide destination walks i from 3 to 13, which lands on
  // destination columns 0 to 9.
  long long lastI = std::min<long long>(width, static_cast<long long>(d.width) - x);
  long long lastJ = std::min<long long>(height, static_cast<long long>(d.height) - y);
  if (needsSource) {
    firstI = std::max<long long>(firstI, -static_cast<long long>(srcX));
    firstJ = std::max<long long>(firstJ, -static_cast<long long>(srcY));
    lastI = std::min<long long>(lastI, static_cast<long long>(s.width) - srcX);
    lastJ = std::min<long long>(lastJ, static_cast<long long>(s.height) - srcY);
  }
  for (long long j = firstJ; j < lastJ; ++j) {
    for (long long i = firstI; i < lastI; ++i) {
      const auto dx = static_cast<int>(x + i);
      const auto dy = static_cast<int>(y + j);
      COLORREF sv = 0;
      if (needsSource) {
        sv = at(s, static_cast<int>(srcX + i), static_cast<int>(srcY + j));
        if (s.mono && !d.mono) {
          // From monochrome: 1 takes the destination's background, 0 its text colour.
          sv = sv != 0 ? dd->background : dd->text;
        } else if (!s.mono && d.mono) {
          // To monochrome: the source's background colour gives 1, all else 0.
          sv = sv == sd->background ? 1u : 0u;
        }
      }
      const COLORREF dv = at(d, dx, dy);
      COLORREF out = 0;
      switch (rop) {
        case SRCCOPY: out = sv; break;
        case SRCINVERT: out = sv ^ dv; break;
        case SRCAND: out = sv & dv; break;
        case SRCPAINT: out = sv | dv; break;
        case WHITENESS: out = ones; break;
        // BLACKNESS is the only operation left by this point, and it gives 0.
        default: out = 0; break;
      }
      put(d, dx, dy, out & ones);
    }
  }
  return TRUE;
}

// Draws button frames only: a face fill, then one-pixel edges that are light at top-left and dark
// at bottom-right, swapped when pushed. When not pushed, it adds a shadow line inside the bottom
// and right edges.
BOOL DrawFrameControl(HDC h, LPRECT rect, UINT type, UINT stateFlags) {
  const Target t = target(h);
  if (t.pixels == nullptr || rect == nullptr || type != DFC_BUTTON) return FALSE;
  const RECT r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return FALSE;
  fill(t, r, GetSysColor(COLOR_BTNFACE));
  const bool pushed = (stateFlags & DFCS_PUSHED) != 0;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF dark = RGB(105, 105, 105);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF topLeft = pushed ? dark : light;
  const COLORREF bottomRight = pushed ? light : dark;
  // For the rect 0,0,10,10 the edges are row 0, column 0, row 9 and column 9. The shadow runs
  // along row 8 and column 8, from 1 through 8.
  fill(t, {r.left, r.top, r.right, r.top + 1}, topLeft);
  fill(t, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
  fill(t, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  fill(t, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
  // The widths are computed in 64 bits so that far-apart coordinates do not overflow.
  if (!pushed && static_cast<long long>(r.right) - r.left > 2 && static_cast<long long>(r.bottom) - r.top > 2) {
    fill(t, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, shadow);
    fill(t, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, shadow);
  }
  return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* rect) {
  const Target t = target(h);
  if (t.pixels == nullptr || rect == nullptr) return FALSE;
  const RECT r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return FALSE;
  // A dotted frame drawn by inverting every other pixel, so a second call
  // takes it away again.
  auto invert = [&](LONG x, LONG y) {
    // Only pixels where x + y is even are inverted, which gives the dotted pattern.
    if (x < 0 || y < 0 || x >= t.width || y >= t.height || (x + y) % 2 != 0) return;
    put(t, x, y, at(t, x, y) ^ (t.mono ? 1u : 0xFFFFFFu));
  };
  const RECT on = clipped(t, {r.left, r.top, r.right, r.bottom});
  for (LONG x = on.left; x < on.right; ++x) {
    invert(x, r.top);
    // In a one-pixel-high rect the top and bottom are the same row, which is inverted once so the
    // two passes do not cancel.
    if (r.bottom - 1 != r.top) invert(x, r.bottom - 1);
  }
  // The side loops skip the top and bottom rows, which the first loop has already drawn.
  for (LONG y = std::max<LONG>(on.top, r.top + 1); y < std::min<LONG>(on.bottom, r.bottom - 1); ++y) {
    invert(r.left, y);
    if (r.right - 1 != r.left) invert(r.right - 1, y);
  }
  return TRUE;
}

// Negative amounts shrink the rect, and the result is not checked for left <= right. Example: {0,
// 0, 10, 10} with 2 and 1 becomes {-2, -1, 12, 11}.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}

}  // extern "C"
