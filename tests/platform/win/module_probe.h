#pragma once
// Helpers of the loader and application-object tests: what the dynamic
// linker has mapped, and what the modules reported through message boxes.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zvwin/control.h"

// Whether the image is mapped, asked without loading it.
inline bool imageIsMapped(const std::filesystem::path& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// The texts of the message boxes shown since the last call, in order.
inline std::vector<std::u16string> takeBoxTexts() {
  std::vector<std::u16string> texts;
  for (const auto& box : zvwin::TakeMessageBoxes()) texts.push_back(box.text);
  return texts;
}
