#include "zv/narrow_copy.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zv {

namespace {

// Bytes of the conversion into `out` (null asks for the size only); 0 for a
// text the conversion refuses or that is too long for it.
int convert(std::u16string_view wide, UINT codePage, char* out, int outBytes) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return 0;
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out,
                                    outBytes, nullptr, nullptr);
  return n > 0 ? n : 0;
}

}  // namespace

std::string narrowCopyReference(std::u16string_view wide, UINT codePage) {
  std::string bytes(static_cast<std::size_t>(convert(wide, codePage, nullptr, 0)), '\0');
  const int n = convert(wide, codePage, bytes.data(), static_cast<int>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

NarrowCopy::NarrowCopy(std::u16string_view wide, UINT codePage) {
  // Every code page we write in keeps ASCII as it is, so command texts (all
  // ASCII) skip the conversion.
  const bool ascii =
      std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x80; });
  if (ascii && wide.size() <= kInlineBytes) {
    std::transform(wide.begin(), wide.end(), inline_,
                   [](char16_t c) { return static_cast<char>(c); });
    size_ = wide.size();
    inline_[size_] = '\0';
    return;
  }
  const int need = convert(wide, codePage, nullptr, 0);
  if (need >= 0 && static_cast<std::size_t>(need) <= kInlineBytes) {
    size_ = static_cast<std::size_t>(convert(wide, codePage, inline_, need));
    inline_[size_] = '\0';
    return;
  }
  inline_[0] = '\0';
  heap_ = narrowCopyReference(wide, codePage);
  size_ = heap_.size();
  // An empty heap text reads from the inline buffer, which is empty too.
}

}  // namespace zv
