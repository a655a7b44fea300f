#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "zvwin/control.h"

namespace {

bool mfcIsMapped() {
  void* handle = dlopen("libzv_mfc.so", RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

TEST(MfcAsDependency, ArrivesAndLeavesWithTheModule) {
  zvwin::ResetForTests();
  const std::u16string path = zvwin::FromUtf8(std::filesystem::canonical(ZVMFC_TESTAPP).string());
  ASSERT_FALSE(mfcIsMapped());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HMODULE app = LoadLibraryW(path.c_str());
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(mfcIsMapped());
    EXPECT_TRUE(FreeLibrary(app));
    EXPECT_FALSE(mfcIsMapped());
    std::vector<std::u16string> texts;
    for (const auto& box : zvwin::TakeMessageBoxes()) texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"res attach", u"InitInstance", u"ExitInstance",
                                                  u"res detach"}));
  }
}

}  // namespace
