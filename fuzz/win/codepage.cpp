// Byte text from files (media names, stored settings) goes through
// MultiByteToWideChar in every supported code page; the wide result goes back
// through WideCharToMultiByte. Neither may read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr UINT kCodePages[] = {932, 936, 949, 1251, 1252, CP_UTF8};
  if (size < 2) return 0;
  const UINT cp = kCodePages[data[0] % std::size(kCodePages)];
  const DWORD flags = (data[1] & 1) != 0 ? MB_ERR_INVALID_CHARS : 0;
  const int room = data[1] >> 1;  // a small, often too small, output buffer
  const auto* text = reinterpret_cast<const char*>(data + 2);
  const int length = static_cast<int>(size - 2);
  if (length == 0) return 0;

  const int needed = MultiByteToWideChar(cp, flags, text, length, nullptr, 0);
  std::vector<char16_t> small(static_cast<std::size_t>(room) + 1);
  MultiByteToWideChar(cp, flags, text, length, small.data(), room);
  if (needed <= 0) return 0;
  std::vector<char16_t> wide(static_cast<std::size_t>(needed));
  if (MultiByteToWideChar(cp, flags, text, length, wide.data(), needed) != needed) __builtin_trap();

  const DWORD back = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used = FALSE;
  BOOL* usedPtr = cp == CP_UTF8 ? nullptr : &used;
  const int bytes = WideCharToMultiByte(cp, back, wide.data(), needed, nullptr, 0, nullptr, usedPtr);
  if (bytes <= 0) __builtin_trap();
  std::vector<char> narrow(static_cast<std::size_t>(bytes));
  if (WideCharToMultiByte(cp, back, wide.data(), needed, narrow.data(), bytes, nullptr, usedPtr) != bytes) {
    __builtin_trap();
  }
  // Text that converted strictly comes back byte for byte in the
  // single-byte pages.
  if (flags != 0 && (cp == 1251 || cp == 1252) &&
      (bytes != length || std::memcmp(narrow.data(), text, static_cast<std::size_t>(length)) != 0)) {
    __builtin_trap();
  }
  return 0;
}
