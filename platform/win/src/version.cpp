// Version blocks registered by the modules that carry one (see
// zvwin/version.h), answered through the version-resource calls.
//
// Block layout (native byte order, all offsets from the block's start):
//   u32 magic "ZVVI", u32 total size in bytes, u32 table count n,
//   u32 translation[n] (language | code page << 16),
//   per table: u32 string count m, then m pairs of u32 (key offset, value offset),
//   then the NUL-terminated UTF-16 texts.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "zvwin/module.h"
#include "zvwin/version.h"

namespace {

constexpr std::uint32_t kMagic = 0x4956565Au;  // "ZVVI"

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::vector<std::uint8_t>> blocks;  // by module file
  std::map<const void*, std::string> anchors;
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

void putU32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value) {
  std::memcpy(block.data() + at, &value, sizeof value);
}

std::vector<std::uint8_t> buildBlock(std::span<const zvwin::VersionTable> tables) {
  std::size_t head = 12 + 4 * tables.size();
  for (const auto& t : tables) head += 4 + 8 * t.strings.size();
  std::vector<std::uint8_t> block(head, 0);
  putU32(block, 0, kMagic);
  putU32(block, 8, static_cast<std::uint32_t>(tables.size()));
  std::size_t at = 12;
  for (const auto& t : tables) {
    putU32(block, at, static_cast<std::uint32_t>(t.language) |
                          (static_cast<std::uint32_t>(t.codePage) << 16));
    at += 4;
  }
  auto appendText = [&block](const char16_t* text) {
    const std::u16string_view view = zvwin::detail::terminatedView(text);
    const std::size_t offset = block.size();
    block.resize(offset + (view.size() + 1) * 2, 0);
    std::memcpy(block.data() + offset, view.data(), view.size() * 2);
    return static_cast<std::uint32_t>(offset);
  };
  for (const auto& t : tables) {
    putU32(block, at, static_cast<std::uint32_t>(t.strings.size()));
    at += 4;
    for (const auto& s : t.strings) {
      putU32(block, at, appendText(s.key));
      putU32(block, at + 4, appendText(s.value));
      at += 8;
    }
  }
  putU32(block, 4, static_cast<std::uint32_t>(block.size()));
  return block;
}

std::string canonicalFile(LPCWSTR fileName) {
  if (fileName == nullptr) return {};
  return zvwin::detail::canonicalPath(zvwin::detail::nativePath(fileName));
}

// The block registered for the file (its canonical path, empty when it does
// not exist), or null with the last error set; the caller holds the mutex.
const std::vector<std::uint8_t>* registeredBlock(Registry& r, const std::string& path) {
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const auto it = r.blocks.find(path);
  if (it == r.blocks.end()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return &it->second;
}

// Reads a u32 of the block at `at` when it lies within `size` bytes.
bool readU32(const std::uint8_t* block, std::size_t size, std::size_t at, std::uint32_t& value) {
  if (at > size || size - at < 4) return false;
  std::memcpy(&value, block + at, 4);
  return true;
}

// A text of the block, checked to end within it.
const char16_t* textAt(const std::uint8_t* block, std::size_t size, std::uint32_t offset,
                       std::size_t& length) {
  if (offset % 2 != 0 || offset >= size) return nullptr;
  for (std::size_t at = offset; at + 1 < size; at += 2) {
    if (block[at] == 0 && block[at + 1] == 0) {
      length = (at - offset) / 2;
      return reinterpret_cast<const char16_t*>(block + offset);
    }
  }
  return nullptr;
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool sameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::vector<std::u16string_view> pathParts(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == u'\\' || path[i] == u'/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool parseHex32(std::u16string_view text, std::uint32_t& value) {
  if (text.size() != 8) return false;
  value = 0;
  for (char16_t c : text) {
    const char16_t u = upper(c);
    int digit;
    if (u >= u'0' && u <= u'9') {
      digit = u - u'0';
    } else if (u >= u'A' && u <= u'F') {
      digit = u - u'A' + 10;
    } else {
      return false;
    }
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return true;
}

}  // namespace

namespace zvwin {

bool RegisterVersionInfo(const void* anchor, std::span<const VersionTable> tables) {
  const std::string path = ModulePath(ModuleFromAddress(anchor));
  if (path.empty()) return false;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.blocks[path] = buildBlock(tables);
  r.anchors[anchor] = path;
  return true;
}

void UnregisterVersionInfo(const void* anchor) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.anchors.find(anchor);
  if (it == r.anchors.end()) return;
  r.blocks.erase(it->second);
  r.anchors.erase(it);
}

}  // namespace zvwin

extern "C" {

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  const std::string path = canonicalFile(fileName);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const std::vector<std::uint8_t>* block = registeredBlock(r, path);
  return block != nullptr ? static_cast<DWORD>(block->size()) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
  const std::string path = canonicalFile(fileName);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const std::vector<std::uint8_t>* block = registeredBlock(r, path);
  if (block == nullptr) return FALSE;
  // A cut block would claim more bytes than the buffer holds: refuse it.
  if (data == nullptr || length < block->size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block->data(), block->size());
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
  if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr) {
    return FALSE;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  std::uint32_t magic = 0, size = 0, tables = 0;
  std::memcpy(&magic, bytes, 4);
  if (magic != kMagic) return FALSE;
  std::memcpy(&size, bytes + 4, 4);
  if (!readU32(bytes, size, 8, tables) || tables > (size - 12) / 4) return FALSE;

  const std::vector<std::u16string_view> parts = pathParts(subBlock);
  if (parts.size() == 2 && sameText(parts[0], u"VarFileInfo") &&
      sameText(parts[1], u"Translation")) {
    *buffer = const_cast<std::uint8_t*>(bytes + 12);
    *length = tables * 4;
    return TRUE;
  }
  if (parts.size() != 3 || !sameText(parts[0], u"StringFileInfo")) return FALSE;
  std::uint32_t wanted = 0;
  if (!parseHex32(parts[1], wanted)) return FALSE;
  // The table name is language then code page; the translation entry keeps
  // the language in its low half.
  const std::uint32_t translation = (wanted >> 16) | ((wanted & 0xFFFFu) << 16);
  std::size_t at = 12 + 4 * static_cast<std::size_t>(tables);
  for (std::uint32_t t = 0; t < tables; ++t) {
    std::uint32_t id = 0, count = 0;
    if (!readU32(bytes, size, 12 + 4 * t, id) || !readU32(bytes, size, at, count)) return FALSE;
    at += 4;
    if (count > (size - at) / 8) return FALSE;
    for (std::uint32_t s = 0; s < count; ++s, at += 8) {
      if (id != translation) continue;
      std::uint32_t keyOffset = 0, valueOffset = 0;
      readU32(bytes, size, at, keyOffset);
      readU32(bytes, size, at + 4, valueOffset);
      std::size_t keyLength = 0, valueLength = 0;
      const char16_t* key = textAt(bytes, size, keyOffset, keyLength);
      const char16_t* value = textAt(bytes, size, valueOffset, valueLength);
      if (key == nullptr || value == nullptr) return FALSE;
      if (sameText(std::u16string_view(key, keyLength), parts[2])) {
        *buffer = const_cast<char16_t*>(value);
        *length = static_cast<UINT>(valueLength + 1);
        return TRUE;
      }
    }
  }
  return FALSE;
}

}  // extern "C"
