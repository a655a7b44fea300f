/*
 * Loads the test application module twice through LoadLibraryW and checks two things: the MFC
 * library is mapped only while the module is loaded, and each load and free reports the resource
 * library's attach, InitInstance, ExitInstance and the resource library's detach, in that order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "zvwin/control.h"
#include "module_probe.h"

namespace {

bool mfcIsMapped() { return imageIsMapped("libzv_mfc.so"); }

TEST(MfcAsDependency, ArrivesAndLeavesWithTheModule) {
  zvwin::ResetForTests();
  const std::u16string path = zvwin::FromUtf8(std::filesystem::canonical(ZVMFC_TESTAPP).string());
  ASSERT_FALSE(mfcIsMapped());
  // A second round shows that the library unmaps fully and that loading again repeats the same
  // four reports.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HMODULE app = LoadLibraryW(path.c_str());
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(mfcIsMapped());
    EXPECT_TRUE(FreeLibrary(app));
    EXPECT_FALSE(mfcIsMapped());
    EXPECT_EQ(takeBoxTexts(), (std::vector<std::u16string>{u"res attach", u"InitInstance", u"ExitInstance",
                                                  u"res detach"}));
  }
}

}  // namespace
