#pragma once
// String tables of language resource libraries. An ELF library has no
// resource section, so a resource library carries its table as data and
// exports one C function that answers it:
//
//   extern "C" const HT_Resource_Strings* ZvResourceStrings();
//
// The host reads message texts through it (HT_Load_Resource_String).

#include <windows.h>

#include "ht_api.h"
#include "zenfa.h"

struct HT_Resource_String {
  unsigned id;
  const char16_t* text;
};

struct HT_Resource_Strings {
  unsigned language;                  // resource language tag, e.g. 0x411
  const HT_Resource_String* strings;  // sorted by id
  int count;
};

using HT_Resource_Strings_Proc = const HT_Resource_Strings* (*)();
#define HT_RESOURCE_STRINGS_EXPORT "ZvResourceStrings"

// The text of string `id` of the module's table; false (text emptied) when
// the module carries no table or no such string.
HT_API bool HT_Load_Resource_String(HMODULE module, unsigned id, HT_String& text);
// The module's table, or null.
[[nodiscard]] HT_API const HT_Resource_Strings* HT_Resource_Table(HMODULE module);
