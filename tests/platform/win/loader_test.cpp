#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "zvwin/control.h"
#include "zvwin/module.h"
#include "module_probe.h"

namespace {

const std::string kModulePath = std::filesystem::canonical(ZVWIN_TESTMOD).string();

std::u16string wide(const std::string& text) { return zvwin::FromUtf8(text); }

std::vector<std::u16string> takeEvents() {
  std::vector<std::u16string> events;
  for (const auto& box : zvwin::TakeMessageBoxes()) {
    if (box.caption == u"testmod") events.push_back(box.text);
  }
  return events;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvwin::ResetForTests();
    unsetenv("ZVWIN_TESTMOD_ATTACH");
  }
  void TearDown() override {
    unsetenv("ZVWIN_TESTMOD_ATTACH");
    zvwin::ResetForTests();
  }
};

TEST_F(LoaderTest, AttachOnLoadDetachOnceOnLastFree) {
  HMODULE first = LoadLibraryW(wide(kModulePath).c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(takeEvents(), std::vector<std::u16string>{u"attach"});
  HMODULE second = LoadLibraryW(wide(kModulePath).c_str());
  EXPECT_EQ(second, first);
  EXPECT_TRUE(takeEvents().empty());  // no second attach

  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_TRUE(imageIsMapped(kModulePath));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(takeEvents(), std::vector<std::u16string>{u"detach"});
  EXPECT_FALSE(imageIsMapped(kModulePath));

  // The handle is stale now.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  char16_t name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(first, name, MAX_PATH), 0u);
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(LoaderTest, RefusedAttachFailsTheLoadAndUnloads) {
  setenv("ZVWIN_TESTMOD_ATTACH", "0", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(wide(kModulePath).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(takeEvents(), (std::vector<std::u16string>{u"attach", u"detach"}));
  EXPECT_FALSE(imageIsMapped(kModulePath));

  unsetenv("ZVWIN_TESTMOD_ATTACH");
  HMODULE module = LoadLibraryW(wide(kModulePath).c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(takeEvents(), (std::vector<std::u16string>{u"attach", u"detach"}));
}

TEST_F(LoaderTest, ModuleFileNames) {
  HMODULE module = LoadLibraryW(wide(kModulePath).c_str());
  ASSERT_NE(module, nullptr);
  char16_t name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
  EXPECT_EQ(std::u16string(name), wide(kModulePath));
  EXPECT_EQ(length, wide(kModulePath).size());

  // Too small: cut, terminated, the buffer size answered.
  char16_t small[8];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(module, small, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), wide(kModulePath).substr(0, 7));

  // No module: the program itself.
  ASSERT_GT(GetModuleFileNameW(nullptr, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), wide(std::filesystem::canonical("/proc/self/exe").string()));
  EXPECT_EQ(GetModuleHandleW(nullptr), zvwin::ModuleFromAddress(reinterpret_cast<const void*>(&wide)));

  // An address inside the module names the module.
  FARPROC answer = GetProcAddress(module, "TestModuleAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(zvwin::ModuleFromAddress(reinterpret_cast<const void*>(answer)), module);
  EXPECT_EQ(zvwin::ModulePath(module), kModulePath);
  EXPECT_TRUE(FreeLibrary(module));
  takeEvents();
}

TEST_F(LoaderTest, ProcAddressOnlyFromTheModuleItself) {
  HMODULE module = LoadLibraryW(wide(kModulePath).c_str());
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "MessageBoxW"), nullptr);  // a dependency's export
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);  // by ordinal
  EXPECT_TRUE(FreeLibrary(module));
  takeEvents();
}

TEST_F(LoaderTest, NamesAsThePlatformWritesThem) {
  std::string backslashed = kModulePath;
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  const std::string withoutExtension = kModulePath.substr(0, kModulePath.size() - 4);
  const std::string folder = std::filesystem::path(kModulePath).parent_path().string();
  const std::string file = std::filesystem::path(kModulePath).filename().string();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const std::string names[] = {backslashed, withoutExtension, withoutExtension + ".dll", file,
                               "./" + file, ".\\" + file};
  for (const std::string& name : names) {
    HMODULE module = LoadLibraryW(wide(name).c_str());
    EXPECT_NE(module, nullptr) << name;
    if (module != nullptr) {
      EXPECT_EQ(zvwin::ModulePath(module), kModulePath) << name;
      EXPECT_TRUE(FreeLibrary(module));
    }
  }
  std::filesystem::current_path(previous);
  takeEvents();
}

TEST_F(LoaderTest, MissingFilesAndSystemLibrariesAreNotFound) {
  const std::string folder = std::filesystem::path(kModulePath).parent_path().string();
  // A bare name is never looked for in the system library folders.
  const char16_t* names[] = {u"libc.so.6", u"libdl.so.2", u"Res.dll", u"/nonexistent/zvplotRes.dll"};
  for (const char16_t* name : names) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(name), nullptr) << zvwin::ToUtf8(name);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << zvwin::ToUtf8(name);
  }
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
  // A file that is not a module.
  const std::string notModule = ::testing::TempDir() + "zvwin_not_a_module_" + std::to_string(::getpid()) + ".dll";
  std::FILE* f = std::fopen(notModule.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("text", f);
  std::fclose(f);
  EXPECT_EQ(LoadLibraryW(wide(notModule).c_str()), nullptr);
  std::remove(notModule.c_str());
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(LoaderTest, VersionBlockOfALoadedModule) {
  const std::u16string path = wide(kModulePath);
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> block(size);
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 8u);
  const auto* translations = static_cast<const DWORD*>(value);
  EXPECT_EQ(translations[0], 0x04B00409u);
  EXPECT_EQ(translations[1], 0x04E40407u);

  struct Case {
    const char16_t* query;
    const char16_t* expected;  // null: not found
  };
  const Case cases[] = {
      {u"\\StringFileInfo\\040904B0\\FileVersion", u"10.0.45.0.100"},
      {u"\\StringFileInfo\\040904b0\\internalname", u"HPGL2"},
      {u"\\StringFileInfo\\040904B0\\ModuleType", u"00000001"},
      {u"\\StringFileInfo\\040704E4\\FileVersion", u"10.0.45.0.100 (de)"},
      {u"\\StringFileInfo\\040704E4\\InternalName", nullptr},
      {u"\\StringFileInfo\\041104B0\\FileVersion", nullptr},
      {u"\\StringFileInfo\\0409\\FileVersion", nullptr},
      {u"\\", nullptr},
  };
  for (const Case& c : cases) {
    value = nullptr;
    const BOOL found = VerQueryValueW(block.data(), c.query, &value, &length);
    if (c.expected == nullptr) {
      EXPECT_FALSE(found) << zvwin::ToUtf8(c.query);
    } else {
      ASSERT_TRUE(found) << zvwin::ToUtf8(c.query);
      EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), c.expected);
      EXPECT_EQ(length, std::u16string(c.expected).size() + 1);
    }
  }
  EXPECT_TRUE(FreeLibrary(module));
  // Unloaded: the block went with the module.
  EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), &handle), 0u);
  // A file without a block.
  EXPECT_EQ(GetFileVersionInfoSizeW(u"/proc/self/exe", &handle), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  takeEvents();
}

BOOL gRefuseNext = FALSE;
std::vector<std::pair<HMODULE, DWORD>> gNotified;

BOOL recordingNotifier(HMODULE module, DWORD reason) {
  gNotified.emplace_back(module, reason);
  return reason == DLL_PROCESS_ATTACH && gRefuseNext ? FALSE : TRUE;
}

TEST_F(LoaderTest, RegisteredNotifiersSeeEveryAttachAndDetach) {
  gNotified.clear();
  gRefuseNext = FALSE;
  zvwin::AddModuleNotifier(&recordingNotifier);
  HMODULE module = LoadLibraryW(wide(kModulePath).c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  ASSERT_EQ(gNotified.size(), 2u);
  EXPECT_EQ(gNotified[0], std::make_pair(module, DWORD{DLL_PROCESS_ATTACH}));
  EXPECT_EQ(gNotified[1], std::make_pair(module, DWORD{DLL_PROCESS_DETACH}));
  // The module's own entry detaches before the notifiers.
  EXPECT_EQ(takeEvents(), (std::vector<std::u16string>{u"attach", u"detach"}));

  // A refusing notifier stops the load before the module's entry runs.
  gNotified.clear();
  gRefuseNext = TRUE;
  EXPECT_EQ(LoadLibraryW(wide(kModulePath).c_str()), nullptr);
  EXPECT_EQ(gNotified.size(), 2u);
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_FALSE(imageIsMapped(kModulePath));
  zvwin::RemoveModuleNotifier(&recordingNotifier);
}

}  // namespace
