// Dialog templates, bitmaps and icons that modules register, found by
// FindResourceW, LoadBitmapW, LoadIconW and the dialog functions.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "internal.h"
#include "ui_internal.h"
#include "zvwin/module.h"

// Keeps, per module, the dialog templates, bitmaps and icons that callers register under an anchor
// address, and answers lookups by resource type and numeric id. CheckResources validates a set
// first: each bitmap's size, palette and pixel indices, and no id repeated within one language.
// RegisterResources then replaces whatever the same anchor registered before and stores pointers
// to the caller's own templates and bitmaps rather than copies, so the ResourceSet must outlive
// its registration. FindResourceW and findBitmapResource search the module's list, and the `live`
// set lets DialogTemplateOf reject a handle whose registration is gone.
struct ZvWinResource {
  const void* anchor;  // the registration it came with
  const void* type;    // RT_DIALOG, RT_BITMAP or RT_ICON
  int id;
  const ZvDialogTemplate* dialog = nullptr;
  const zvwin::BitmapResource* bitmap = nullptr;
};

namespace zvwin::ui {

namespace {

// All registrations, guarded by the mutex. `modules` owns the entries, and `live` holds the
// address of each entry currently owned, so a handle can be checked without dereferencing it.
struct Registry {
  std::recursive_mutex mutex;
  std::map<HMODULE, std::vector<std::unique_ptr<ZvWinResource>>> modules;
  std::set<const ZvWinResource*> live;
};

// Allocated once and never freed, so it stays usable while other static objects are being
// destroyed.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// Sorting puts equal (id, language) pairs side by side, so only the same id in the same language
// counts as a duplicate: (5, 1) with (5, 2) passes, while two (5, 1) give "dialog 5 is registered
// twice".
std::string duplicateFault(const char* what, std::vector<std::pair<int, WORD>> ids) {
  std::sort(ids.begin(), ids.end());
  const auto dup = std::adjacent_find(ids.begin(), ids.end());
  if (dup == ids.end()) return {};
  return std::string(what) + " " + std::to_string(dup->first) + " is registered twice";
}

// Checks run in order and the first failure is reported. A 2 by 3 bitmap needs exactly 6 pixels,
// each below the palette's size, and a palette of 1 to 256 colours; a negative transparent index
// passes the check.
std::string bitmapFault(const BitmapResource& b) {
  const std::string name = "bitmap " + std::to_string(b.id);
  if (b.width <= 0 || b.height <= 0 || b.width > 4096 || b.height > 4096) {
    return name + ": bad size";
  }
  // Both factors are widened to size_t before multiplying, and at most 4096 by 4096 this cannot
  // overflow.
  if (b.pixels.size() != static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height)) {
    return name + ": pixels do not match its size";
  }
  if (b.palette.empty() || b.palette.size() > 256) return name + ": bad palette";
  for (BYTE p : b.pixels) {
    if (p >= b.palette.size()) return name + ": a pixel lies beyond the palette";
  }
  if (b.transparent >= static_cast<int>(b.palette.size())) return name + ": bad transparent index";
  return {};
}

// Language plays no part here: the first entry of the module with this type and id wins, in
// registration order.
const ZvWinResource* lookUp(HMODULE module, const void* type, int id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.modules.find(module);
  if (it == r.modules.end()) return nullptr;
  for (const auto& res : it->second) {
    if (res->type == type && res->id == id) return res.get();
  }
  return nullptr;
}

bool validResource(const ZvWinResource* res) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.live.count(res) != 0;
}

}  // namespace

const BitmapResource* findBitmapResource(HINSTANCE instance, int id, bool icon) {
  const ZvWinResource* res =
      lookUp(instance != nullptr ? instance : GetModuleHandleW(nullptr), icon ? RT_ICON : RT_BITMAP, id);
  return res != nullptr ? res->bitmap : nullptr;
}

}  // namespace zvwin::ui

namespace zvwin {

std::string CheckResources(const ResourceSet& resources) {
  std::vector<std::pair<int, WORD>> ids;
  for (const DialogTemplate& t : resources.dialogs) {
    if (const char* fault = TemplateFault(t)) return "dialog " + std::to_string(t.id) + ": " + fault;
    ids.emplace_back(t.id, t.language);
  }
  if (std::string f = ui::duplicateFault("dialog", ids); !f.empty()) return f;
  for (const auto& [set, what] : {std::pair{resources.bitmaps, "bitmap"}, std::pair{resources.icons, "icon"}}) {
    ids.clear();
    for (const BitmapResource& b : set) {
      if (std::string f = ui::bitmapFault(b); !f.empty()) return f;
      ids.emplace_back(b.id, b.language);
    }
    if (std::string f = ui::duplicateFault(what, ids); !f.empty()) return f;
  }
  return {};
}

bool RegisterResources(const void* anchor, const ResourceSet& resources) {
  const HMODULE module = ModuleFromAddress(anchor);
  // Nothing changes when the module is unknown or the set fails its check, so an earlier
  // registration of the same anchor survives a rejected one.
  if (module == nullptr || !CheckResources(resources).empty()) return false;
  // Registering the same anchor again replaces its entries instead of adding duplicates.
  UnregisterResources(anchor);
  ui::Registry& r = ui::registry();
  std::lock_guard lock(r.mutex);
  auto& list = r.modules[module];
  for (const DialogTemplate& t : resources.dialogs) {
    list.push_back(std::make_unique<ZvWinResource>(ZvWinResource{anchor, RT_DIALOG, t.id, &t, nullptr}));
  }
  for (const BitmapResource& b : resources.bitmaps) {
    list.push_back(std::make_unique<ZvWinResource>(ZvWinResource{anchor, RT_BITMAP, b.id, nullptr, &b}));
  }
  for (const BitmapResource& b : resources.icons) {
    list.push_back(std::make_unique<ZvWinResource>(ZvWinResource{anchor, RT_ICON, b.id, nullptr, &b}));
  }
  for (const auto& res : list) r.live.insert(res.get());
  return true;
}

void UnregisterResources(const void* anchor) {
  const HMODULE module = ModuleFromAddress(anchor);
  ui::Registry& r = ui::registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.modules.find(module);
  if (it == r.modules.end()) return;
  // Only this anchor's entries go; other registrations in the same module stay, and the module's
  // list is dropped once it is empty.
  std::erase_if(it->second, [&](const std::unique_ptr<ZvWinResource>& res) {
    if (res->anchor != anchor) return false;
    r.live.erase(res.get());
    return true;
  });
  if (it->second.empty()) r.modules.erase(it);
}

const DialogTemplate* DialogTemplateOf(HRSRC resource) {
  // The handle is looked up in `live` before it is dereferenced, so a handle from an unregistered
  // set yields null.
  if (resource == nullptr || !ui::validResource(resource) || resource->type != RT_DIALOG) {
    return nullptr;
  }
  return resource->dialog;
}

}  // namespace zvwin

extern "C" {

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  // Only numeric names and types are ever registered, so a string name or type fails at once.
  if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const void* kind = type;
  // Icons are stored under RT_ICON, so a group-icon lookup searches them too.
  if (type == RT_GROUP_ICON) kind = RT_ICON;
  // A null module means the executable's own module, as in findBitmapResource; the handle returned
  // is the registry entry's own address.
  const ZvWinResource* res =
      zvwin::ui::lookUp(module != nullptr ? module : GetModuleHandleW(nullptr), kind,
                        static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
  if (res == nullptr) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return const_cast<HRSRC>(res);
}

}  // extern "C"
