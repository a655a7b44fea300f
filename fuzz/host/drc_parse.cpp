// Property files are outside input: any bytes must parse or fail cleanly,
// and every property a parsed file holds must read back within its buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drc_layout.h"
#include "pm.h"
#include "zvwin/control.h"

namespace {

void walk(const PM_Object& pm, const std::u16string& path, int depth) {
  if (depth > 40) return;
  const std::u16string base = path == u"\\" ? u"" : path;
  for (const auto& name : pm.property_names(path.c_str())) {
    const std::u16string p = base + u"\\" + name;
    const int size = pm.getPropertySize(p.c_str(), -1);
    if (size < 0) continue;
    std::vector<char16_t> buffer(static_cast<std::size_t>(size / 2 + 1));
    pm.GetProperty(p.c_str(), buffer.data(), size, -1);
    buffer.back() = u'\0';
    HT_String a, b;
    extract_compound_str_ex(buffer.data(), a, b);
    char16_t small[3];
    pm.GetProperty(p.c_str(), small, sizeof small, -1);
  }
  for (const auto& child : pm.child_nodes(path.c_str())) walk(pm, base + u"\\" + child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A larger file only takes longer: it is not kept.
  if (size > drcfuzz::kMaxBytes ||
      static_cast<std::size_t>(std::count(data, data + size, '\n')) > drcfuzz::kMaxLines)
    return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  PM_Object pm{HT_Smart_Pointer<HT_Error_Handler>()};
  try {
    pm.load_text(text, u"fuzz.DRC", u"\\");
  } catch (PM_Error* e) {
    delete e;
    return 0;
  }
  walk(pm, u"\\", 0);
  HT_String a, b;
  const std::u16string wide = zvwin::FromUtf8(text);
  extract_compound_str_ex(wide.c_str(), a, b);
  return 0;
}
