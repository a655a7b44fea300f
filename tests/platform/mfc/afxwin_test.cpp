/*
 * Tests the MFC layer of the zvwin host by loading a test application module and watching the
 * message-box texts it leaves, drained by takeBoxTexts, and which images are mapped. Loading
 * attaches the resource library beside the application and then runs InitInstance. The last
 * FreeLibrary runs ExitInstance and then detaches the resource library, while an extra load only
 * adds a reference. An InitInstance that answers false fails the load with ERROR_DLL_INIT_FAILED
 * and leaves nothing mapped. The tests also check that the module state comes back after entries
 * and exceptions, and that CWnd holds one window at a time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "afxwin.h"
#include "zvwin/control.h"
#include "zvwin/module.h"
#include "module_probe.h"

namespace {

// The resource library is expected beside the application and named after its stem: an application
// app.dll gives appRes.dll.
const std::filesystem::path kAppPath = std::filesystem::canonical(ZVMFC_TESTAPP);
const std::filesystem::path kResourcePath =
    kAppPath.parent_path() / (kAppPath.stem().string() + "Res.dll");

// The W loader calls take UTF-16, so paths are converted from their UTF-8 form.
std::u16string wide(const std::filesystem::path& path) { return zvwin::FromUtf8(path.string()); }

// Looks up an export by name and casts it to the caller's function type, which must match the
// export's real signature.
template <typename F>
F entry(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

// Resetting zvwin before and after each test means each test's expectations see only the boxes and
// modules that test produced.
class AfxTest : public ::testing::Test {
 protected:
  void SetUp() override { zvwin::ResetForTests(); }
  void TearDown() override { zvwin::ResetForTests(); }
};

TEST_F(AfxTest, LoadRunsInitInstanceAndUnloadRunsExitInstanceOnce) {
  HMODULE app = LoadLibraryW(wide(kAppPath).c_str());
  ASSERT_NE(app, nullptr);
  // The resource library is attached before InitInstance runs.
  EXPECT_EQ(takeBoxTexts(), (std::vector<std::u16string>{u"res attach", u"InitInstance"}));
  EXPECT_TRUE(imageIsMapped(kResourcePath));

  // The application object got the module's handle, and entries that switch
  // to the module's state see it.
  EXPECT_EQ(entry<HMODULE (*)()>(app, "TestAppInstance")(), app);
  EXPECT_TRUE(entry<BOOL (*)()>(app, "TestAppIsCurrent")());
  HMODULE resource = entry<HMODULE (*)()>(app, "TestAppResource")();
  // The resource handle held by the application maps back to the library beside it.
  EXPECT_EQ(zvwin::ModulePath(resource), kResourcePath.string());

  // A second load is only a reference.
  EXPECT_EQ(LoadLibraryW(wide(kAppPath).c_str()), app);
  EXPECT_TRUE(FreeLibrary(app));
  // Dropping the extra reference runs neither ExitInstance nor the detach.
  EXPECT_TRUE(takeBoxTexts().empty());

  // The last FreeLibrary runs ExitInstance before the resource library detaches, and then both
  // images are unmapped.
  EXPECT_TRUE(FreeLibrary(app));
  EXPECT_EQ(takeBoxTexts(), (std::vector<std::u16string>{u"ExitInstance", u"res detach"}));
  EXPECT_FALSE(imageIsMapped(kResourcePath));
  EXPECT_FALSE(imageIsMapped(kAppPath));
}

TEST_F(AfxTest, InitInstanceAnsweringFalseFailsTheLoad) {
  // The application without its resource library beside it.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / ("zvmfc_alone_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "zvplot_ja10.zfp";
  std::filesystem::copy_file(kAppPath, copy, std::filesystem::copy_options::overwrite_existing);

  // Clearing the last error first shows that ERROR_DLL_INIT_FAILED comes from this load.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(wide(copy).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  // InitInstance answering false leaves exactly one box, and the copy stays unmapped.
  const auto boxes = zvwin::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"DLL not found: ZVHPGL9Res.dll");
  EXPECT_EQ(boxes[0].caption, u"Error");
  EXPECT_FALSE(imageIsMapped(copy));

  // With the resource library beside it, the same file loads.
  std::filesystem::copy_file(kResourcePath, folder / "zvplot_ja10Res.dll",
                             std::filesystem::copy_options::overwrite_existing);
  HMODULE app = LoadLibraryW(wide(copy).c_str());
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(FreeLibrary(app));
  EXPECT_EQ(takeBoxTexts(), (std::vector<std::u16string>{u"res attach", u"InitInstance", u"ExitInstance",
                                                         u"res detach"}));
  std::filesystem::remove_all(folder);
}

// The kept build stays mapped after its last FreeLibrary. Even so, each of the two loads runs the
// whole sequence again and gets its own handle as the instance.
TEST_F(AfxTest, ModuleThatStaysMappedStartsAgainOnTheNextLoad) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / ("zvmfc_kept_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "kept.dll";
  std::filesystem::copy_file(ZVMFC_TESTAPP_KEPT, copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(kResourcePath, folder / "keptRes.dll",
                             std::filesystem::copy_options::overwrite_existing);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HMODULE app = LoadLibraryW(wide(copy).c_str());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(entry<HMODULE (*)()>(app, "TestAppInstance")(), app);
    EXPECT_TRUE(FreeLibrary(app));
    EXPECT_EQ(takeBoxTexts(), (std::vector<std::u16string>{u"res attach", u"InitInstance", u"ExitInstance",
                                                           u"res detach"}));
    EXPECT_TRUE(imageIsMapped(copy));
  }
}

// The module state seen here is the same before the load, after it, after an entry that throws
// inside the module's state, and after a scoped AFX_MANAGE_STATE ends.
TEST_F(AfxTest, ModuleStateComesBackOnEveryExit) {
  AFX_MODULE_STATE* before = AfxGetModuleState();
  EXPECT_EQ(AfxGetApp(), nullptr);  // this program has no application object
  HMODULE app = LoadLibraryW(wide(kAppPath).c_str());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(AfxGetModuleState(), before);
  EXPECT_THROW(entry<void (*)()>(app, "TestAppThrowInsideState")(), std::runtime_error);
  EXPECT_EQ(AfxGetModuleState(), before);
  EXPECT_EQ(AfxGetApp(), nullptr);
  {
    AFX_MODULE_STATE other;
    AFX_MANAGE_STATE(&other);
    EXPECT_EQ(AfxGetModuleState(), &other);
  }
  EXPECT_EQ(AfxGetModuleState(), before);
  EXPECT_TRUE(FreeLibrary(app));
  takeBoxTexts();
}

// Attach refuses a null handle, and refuses a second handle while one is held. Detach hands back
// the held handle and clears it, and a second Detach answers null.
TEST_F(AfxTest, WindowAttachAndDetach) {
  auto* hostWindow = reinterpret_cast<HWND>(0x1234);
  CWnd parent;
  EXPECT_FALSE(parent.Attach(nullptr));
  EXPECT_TRUE(parent.Attach(hostWindow));
  EXPECT_EQ(parent.GetSafeHwnd(), hostWindow);
  EXPECT_FALSE(parent.Attach(reinterpret_cast<HWND>(0x5678)));
  EXPECT_EQ(parent.Detach(), hostWindow);
  EXPECT_EQ(parent.GetSafeHwnd(), nullptr);
  EXPECT_EQ(parent.Detach(), nullptr);
}

}  // namespace
