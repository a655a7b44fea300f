// Formats come from code, but their arguments' texts do not: strings of any
// content, precision-bounded reads and small buffers must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zvwin/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t room = data[0] % 64;
  const int precision = data[1] % 40;
  std::u16string wide;
  for (std::size_t i = 2; i + 1 < size; i += 2) {
    wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  const std::string narrow(reinterpret_cast<const char*>(data + 2), size - 2);
  char16_t buffer[64];
  _snwprintf_s(buffer, room, u"%s|%.*S|%-12.*s|%d", wide.c_str(), precision, narrow.c_str(), precision,
               wide.c_str(), precision);
  char nbuffer[64];
  sprintf_s(nbuffer, room, "%s|%.*ls|%10.3f", narrow.c_str(), precision, wide.c_str(), 1.0 / (precision + 1));
  return 0;
}
