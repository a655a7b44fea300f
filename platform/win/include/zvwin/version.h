#pragma once
// Version blocks. An ELF module has no resource section, so a module that
// carries a version block registers it from a static object of its own:
//
//   static const zvwin::VersionString kStrings[] = {{u"FileVersion", u"1.0"}, ...};
//   static const zvwin::VersionTable kTables[] = {{0x0409, 1200, kStrings}};
//   static zvwin::VersionRegistration gVersion(kTables);
//
// The registration is keyed by the module's file (found from the object's own
// address) and removed when the module is unloaded. GetFileVersionInfoSizeW /
// GetFileVersionInfoW answer the registered block of a file; VerQueryValueW
// answers "\VarFileInfo\Translation" (one DWORD per table: language in the
// low 16 bits, code page in the high 16 bits) and
// "\StringFileInfo\<llllcccc>\<key>" (hex language and code page).

#include <span>

#include <windows.h>

#include "zvwin/export.h"

namespace zvwin {

struct VersionString {
  const char16_t* key;
  const char16_t* value;
};

struct VersionTable {
  WORD language;
  WORD codePage;
  std::span<const VersionString> strings;
};

// Registers the tables for the module holding `anchor`; false when no module
// holds it. A second registration for the same module replaces the first.
ZVWIN_API bool RegisterVersionInfo(const void* anchor, std::span<const VersionTable> tables);
ZVWIN_API void UnregisterVersionInfo(const void* anchor);

class VersionRegistration {
 public:
  explicit VersionRegistration(std::span<const VersionTable> tables) {
    RegisterVersionInfo(this, tables);
  }
  ~VersionRegistration() { UnregisterVersionInfo(this); }
  VersionRegistration(const VersionRegistration&) = delete;
  VersionRegistration& operator=(const VersionRegistration&) = delete;
};

}  // namespace zvwin
