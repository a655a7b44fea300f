/*
 * Tests the zvwin module loader on an ELF host: LoadLibraryW and FreeLibrary with reference counts
 * and attach and detach calls, GetModuleFileNameW, GetProcAddress, names written the Windows way,
 * version resources, and notifiers added with AddModuleNotifier. It also checks that missing,
 * non-module, damaged, FIFO and unreadable files are refused with the right error. The test module
 * at ZVWIN_TESTMOD reports each attach and detach as a message box captioned testmod, which
 * takeEvents collects, and its attach fails when ZVWIN_TESTMOD_ATTACH is set to 0. imageIsMapped
 * is expected to turn false once the last reference to an image is freed. Damaged copies are made
 * by editing the ELF headers of the module read from disk.
 */
#include <gtest/gtest.h>

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "zvwin/control.h"
#include "zvwin/module.h"
#include "module_probe.h"

namespace {

// Canonical, with links and relative parts resolved, so it can be compared with what ModulePath
// and GetModuleFileNameW answer.
const std::string kModulePath = std::filesystem::canonical(ZVWIN_TESTMOD).string();

std::u16string wide(const std::string& text) { return zvwin::FromUtf8(text); }

// Keeps only the texts of boxes captioned testmod; every other box taken is dropped.
std::vector<std::u16string> takeEvents() {
  std::vector<std::u16string> events;
  for (const auto& box : zvwin::TakeMessageBoxes()) {
    if (box.caption == u"testmod") events.push_back(box.text);
  }
  return events;
}

class LoaderTest : public ::testing::Test {
 protected:
  // The variable is cleared so every test starts with a module whose attach succeeds.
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
  // A second load of the same file answers the same handle.
  EXPECT_EQ(second, first);
  EXPECT_TRUE(takeEvents().empty());  // no second attach

  // With two references, freeing one leaves the image mapped and sends no detach.
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_TRUE(imageIsMapped(kModulePath));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(takeEvents(), std::vector<std::u16string>{u"detach"});
  EXPECT_FALSE(imageIsMapped(kModulePath));

  // The handle is stale now.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  // A stale handle is reported as ERROR_INVALID_HANDLE.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  char16_t name[MAX_PATH];
  // A stale handle has no file name; the answer is 0.
  EXPECT_EQ(GetModuleFileNameW(first, name, MAX_PATH), 0u);
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(LoaderTest, RefusedAttachFailsTheLoadAndUnloads) {
  setenv("ZVWIN_TESTMOD_ATTACH", "0", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(wide(kModulePath).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  // The refused attach is still followed by a detach, and the image is unmapped afterwards.
  EXPECT_EQ(takeEvents(), (std::vector<std::u16string>{u"attach", u"detach"}));
  EXPECT_FALSE(imageIsMapped(kModulePath));

  unsetenv("ZVWIN_TESTMOD_ATTACH");
  // A plain load succeeds afterwards, so the failed load left nothing behind that blocks it.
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
  // The length counts characters without the terminator.
  EXPECT_EQ(length, wide(kModulePath).size());

  // Too small: cut, terminated, the buffer size answered.
  char16_t small[8];
  SetLastError(0);
  // With 8 units, 7 characters and the terminator are copied; the answer is 8, the buffer size,
  // and the error is ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameW(module, small, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), wide(kModulePath).substr(0, 7));

  // No module: the program itself.
  ASSERT_GT(GetModuleFileNameW(nullptr, name, MAX_PATH), 0u);
  // The program's name is compared with the resolved /proc/self/exe.
  EXPECT_EQ(std::u16string(name), wide(std::filesystem::canonical("/proc/self/exe").string()));
  // The address of a function in the test program maps to the program's own module handle.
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
  // Lookup by ordinal gives null.
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);  // by ordinal
  EXPECT_TRUE(FreeLibrary(module));
  takeEvents();
}

TEST_F(LoaderTest, NamesAsThePlatformWritesThem) {
  std::string backslashed = kModulePath;
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  // Drops the last four characters, the extension.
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
      // Every spelling resolves to the one canonical path.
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
  // A null name and an empty name both fail.
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
  // A file that is not a module.
  const std::string notModule = ::testing::TempDir() + "zvwin_not_a_module_" + std::to_string(::getpid()) + ".dll";
  std::FILE* f = std::fopen(notModule.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("text", f);
  std::fclose(f);
  // A text file with a .dll name is not loaded.
  EXPECT_EQ(LoadLibraryW(wide(notModule).c_str()), nullptr);
  std::remove(notModule.c_str());
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(LoaderTest, VersionBlockOfALoadedModule) {
  const std::u16string path = wide(kModulePath);
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  DWORD handle = 7;
  // handle starts at 7 so the check below proves the call writes zero into it.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> block(size);
  SetLastError(0);
  // One byte short is refused with ERROR_INSUFFICIENT_BUFFER.
  EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // Two 32-bit translation entries make 8 bytes.
  ASSERT_EQ(length, 8u);
  const auto* translations = static_cast<const DWORD*>(value);
  // Each entry's low half and then high half give a block name used below: 0x04B00409 becomes
  // 040904B0.
  EXPECT_EQ(translations[0], 0x04B00409u);
  EXPECT_EQ(translations[1], 0x04E40407u);

  struct Case {
    const char16_t* query;
    const char16_t* expected;  // null: not found
  };
  // Block names and keys match in any case. The second block has no InternalName and the query
  // does not fall back to the first block. A four-digit block name and the root query find
  // nothing.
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
      // The length counts the terminator: "10.0.45.0.100" has 13 characters, so the answer is 14.
      EXPECT_EQ(length, std::u16string(c.expected).size() + 1);
    }
  }
  EXPECT_TRUE(FreeLibrary(module));
  // Unloaded: the block went with the module.
  EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), &handle), 0u);
  // A file without a block.
  EXPECT_EQ(GetFileVersionInfoSizeW(u"/proc/self/exe", &handle), 0u);
  // The program itself carries no version block, so the size is 0 and the error is
  // ERROR_RESOURCE_TYPE_NOT_FOUND.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  takeEvents();
}

// Globals, because the notifier is a plain function pointer and cannot carry state of its own.
BOOL gRefuseNext = FALSE;
std::vector<std::pair<HMODULE, DWORD>> gNotified;

BOOL recordingNotifier(HMODULE module, DWORD reason) {
  gNotified.emplace_back(module, reason);
  // Only an attach can be refused; a detach is always accepted.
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
  // The notifier sees the attach and then the detach, both with the loaded module's handle.
  EXPECT_EQ(gNotified[0], std::make_pair(module, DWORD{DLL_PROCESS_ATTACH}));
  EXPECT_EQ(gNotified[1], std::make_pair(module, DWORD{DLL_PROCESS_DETACH}));
  // The module's own entry detaches before the notifiers.
  EXPECT_EQ(takeEvents(), (std::vector<std::u16string>{u"attach", u"detach"}));

  // A refusing notifier stops the load before the module's entry runs.
  gNotified.clear();
  gRefuseNext = TRUE;
  EXPECT_EQ(LoadLibraryW(wide(kModulePath).c_str()), nullptr);
  // Two notifications even for the refused load: the attach it turned down and a detach.
  EXPECT_EQ(gNotified.size(), 2u);
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_FALSE(imageIsMapped(kModulePath));
  // Removed before returning so no later test sees the notifier.
  zvwin::RemoveModuleNotifier(&recordingNotifier);
}

// ---- damaged module files --------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as bytes; a missing file gives an empty vector.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter damaged copy leaves no old bytes behind.
void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Where the pieces of the test module lie, read from its own headers so that
// the cuts below land in the right place whatever the compiler laid out.
struct ModuleLayout {
  ElfW(Ehdr) head{};
  std::vector<ElfW(Phdr)> segments;
  std::size_t lastLoadable = 0;  // index of the loadable segment that ends last
  std::uint64_t loadedEnd = 0;   // end of the file bytes of every loadable segment

  // Copies the ELF header and the program header table straight from the bytes; it is only given
  // the intact module read from disk.
  explicit ModuleLayout(const Bytes& file) {
    std::memcpy(&head, file.data(), sizeof head);
    segments.resize(head.e_phnum);
    std::memcpy(segments.data(), file.data() + head.e_phoff, segments.size() * sizeof(ElfW(Phdr)));
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const ElfW(Phdr)& s = segments[i];
      // With >=, the last of several segments ending at the same offset is the one recorded.
      if (s.p_type == PT_LOAD && s.p_offset + s.p_filesz >= loadedEnd) {
        loadedEnd = s.p_offset + s.p_filesz;
        lastLoadable = i;
      }
    }
  }
  // Where the program header table ends: with e_phoff 64 and 11 entries of 56 bytes, it ends at 64
  // + 616 = 680.
  [[nodiscard]] std::uint64_t tableEnd() const {
    return head.e_phoff + std::uint64_t{head.e_phnum} * sizeof(ElfW(Phdr));
  }
  // File offset of program header entry i, where the damages below write.
  [[nodiscard]] std::size_t segmentAt(std::size_t i) const {
    return static_cast<std::size_t>(head.e_phoff + i * sizeof(ElfW(Phdr)));
  }
};

// memcpy writes the value at any offset without needing it to be aligned.
template <typename T>
void poke(Bytes& file, std::size_t offset, T value) {
  std::memcpy(file.data() + offset, &value, sizeof value);
}

struct DamageCase {
  const char* name;
  std::function<void(Bytes&, const ModuleLayout&)> damage;
  // Errors other than ERROR_SUCCESS are what GetLastError must answer after the failed load.
  DWORD expected;  // ERROR_SUCCESS: the copy loads
};

const DamageCase kDamages[] = {
    {"empty file", [](Bytes& f, const ModuleLayout&) { f.clear(); }, ERROR_BAD_EXE_FORMAT},
    {"cut inside the identification", [](Bytes& f, const ModuleLayout&) { f.resize(10); },
     ERROR_BAD_EXE_FORMAT},
    {"cut one byte short of the header",
     [](Bytes& f, const ModuleLayout&) { f.resize(sizeof(ElfW(Ehdr)) - 1); }, ERROR_BAD_EXE_FORMAT},
    {"cut inside the program headers",
     [](Bytes& f, const ModuleLayout& l) { f.resize(l.tableEnd() - 1); }, ERROR_BAD_EXE_FORMAT},
    // A cut that leaves whole pages of the last segment outside the file is
    // what raised SIGBUS inside the system loader.
    {"cut at the start of the last loadable segment",
     [](Bytes& f, const ModuleLayout& l) { f.resize(l.segments[l.lastLoadable].p_offset); },
     ERROR_BAD_EXE_FORMAT},
    {"cut halfway through the loaded part",
     [](Bytes& f, const ModuleLayout& l) { f.resize(l.loadedEnd / 2); }, ERROR_BAD_EXE_FORMAT},
    {"cut one byte short of the loaded part",
     [](Bytes& f, const ModuleLayout& l) { f.resize(l.loadedEnd - 1); }, ERROR_BAD_EXE_FORMAT},
    // What follows the segments (symbols, section headers) is not loaded.
    {"cut right after the loaded part",
     [](Bytes& f, const ModuleLayout& l) { f.resize(l.loadedEnd); }, ERROR_SUCCESS},
    {"not an ELF file",
     [](Bytes& f, const ModuleLayout&) { std::memcpy(f.data(), "MZ\x90\0", 4); },
     ERROR_BAD_EXE_FORMAT},
    {"another ELF class",
     [](Bytes& f, const ModuleLayout&) {
       // Switches the class byte to the other word size, the one the host does not use.
       f[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64;
     },
     ERROR_BAD_EXE_FORMAT},
    {"program header entries of another size",
     [](Bytes& f, const ModuleLayout&) {
       poke<ElfW(Half)>(f, offsetof(ElfW(Ehdr), e_phentsize), ElfW(Half){32});
     },
     ERROR_BAD_EXE_FORMAT},
    {"program headers past the end",
     [](Bytes& f, const ModuleLayout&) {
       // The table now starts at the end of the file, so none of it is present.
       poke<ElfW(Off)>(f, offsetof(ElfW(Ehdr), e_phoff), static_cast<ElfW(Off)>(f.size()));
     },
     ERROR_BAD_EXE_FORMAT},
    {"program header offset that wraps",
     [](Bytes& f, const ModuleLayout&) {
       // Adding the table's size to this offset overflows 64 bits.
       poke<ElfW(Off)>(f, offsetof(ElfW(Ehdr), e_phoff), ~ElfW(Off){0} - 8);
     },
     ERROR_BAD_EXE_FORMAT},
    {"largest program header count",
     [](Bytes& f, const ModuleLayout&) {
       // A table of 65535 entries would reach far past the end of the file.
       poke<ElfW(Half)>(f, offsetof(ElfW(Ehdr), e_phnum), ElfW(Half){0xFFFF});
     },
     ERROR_BAD_EXE_FORMAT},
    {"segment size that wraps",
     [](Bytes& f, const ModuleLayout& l) {
       // p_offset + p_filesz overflows with the largest size.
       poke<ElfW(Xword)>(f, l.segmentAt(l.lastLoadable) + offsetof(ElfW(Phdr), p_filesz),
                         ~ElfW(Xword){0});
     },
     ERROR_BAD_EXE_FORMAT},
    {"segment that starts past the end",
     [](Bytes& f, const ModuleLayout& l) {
       // The segment now starts where the file ends, so none of its bytes exist.
       poke<ElfW(Off)>(f, l.segmentAt(l.lastLoadable) + offsetof(ElfW(Phdr), p_offset),
                       static_cast<ElfW(Off)>(f.size()));
     },
     ERROR_BAD_EXE_FORMAT},
    {"no loadable segment",
     [](Bytes& f, const ModuleLayout& l) {
       // Every loadable segment becomes PT_NULL, which leaves nothing to map.
       for (std::size_t i = 0; i < l.segments.size(); ++i) {
         if (l.segments[i].p_type == PT_LOAD) {
           poke<ElfW(Word)>(f, l.segmentAt(i) + offsetof(ElfW(Phdr), p_type), ElfW(Word){PT_NULL});
         }
       }
     },
     ERROR_BAD_EXE_FORMAT},
};

TEST_F(LoaderTest, DamagedModuleFilesFailWithoutBeingMapped) {
  const Bytes original = readFile(kModulePath);
  const ModuleLayout layout(original);
  // The loaded part must end after the header table and before the end of the file, so the cuts at
  // the table and after the loaded part each remove something real.
  ASSERT_GT(layout.loadedEnd, layout.tableEnd());
  ASSERT_LT(layout.loadedEnd, original.size()) << "the test module should carry unloaded sections";
  int number = 0;
  for (const DamageCase& c : kDamages) {
    SCOPED_TRACE(c.name);
    // A new name for every copy, so no earlier image can answer for it.
    const std::string path = ::testing::TempDir() + "zvwin_damaged_" + std::to_string(::getpid()) +
                             "_" + std::to_string(number++) + ".dll";
    Bytes copy = original;
    c.damage(copy, layout);
    writeFile(path, copy);
    SetLastError(0);
    HMODULE module = LoadLibraryW(wide(path).c_str());
    // Only the cut right after the loaded part must load; it attaches once and is freed again.
    if (c.expected == ERROR_SUCCESS) {
      ASSERT_NE(module, nullptr) << GetLastError();
      EXPECT_EQ(takeEvents(), std::vector<std::u16string>{u"attach"});
      EXPECT_TRUE(FreeLibrary(module));
    } else {
      EXPECT_EQ(module, nullptr);
      EXPECT_EQ(GetLastError(), c.expected);
      // A refused copy leaves no image of its path mapped.
      EXPECT_FALSE(imageIsMapped(path));
    }
    // Drains the boxes so each case starts with none.
    takeEvents();
    std::remove(path.c_str());
  }
}

TEST_F(LoaderTest, AFifoInTheModulesPlaceDoesNotBlock) {
  const std::string path = ::testing::TempDir() + "zvwin_fifo_" + std::to_string(::getpid()) + ".dll";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(wide(path).c_str()), nullptr);
  // The open returns at once with ERROR_MOD_NOT_FOUND instead of waiting for a writer.
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  std::remove(path.c_str());
}

// An unreadable module is "access denied", not a bad module. The load runs
// in a child that gives up root first (root reads every file); its exit code
// carries the error.
TEST_F(LoaderTest, UnreadableModuleIsAccessDenied) {
  const std::string path =
      ::testing::TempDir() + "zvwin_unreadable_" + std::to_string(::getpid()) + ".dll";
  writeFile(path, readFile(kModulePath));
  // Mode 0 removes every permission from the copy.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // The child drops group before user, since it could not change its group once it is no longer
  // root. Exit 100 means dropping root failed and 101 means the load succeeded. Any error is
  // capped at 99 so it cannot be mistaken for either, and ERROR_ACCESS_DENIED is the only passing
  // code.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(100);
        SetLastError(0);
        const HMODULE module = LoadLibraryW(wide(path).c_str());
        std::_Exit(module != nullptr ? 101 : static_cast<int>(std::min<DWORD>(GetLastError(), 99)));
      },
      ::testing::ExitedWithCode(ERROR_ACCESS_DENIED), "");
  // Removed in the parent once the child has exited.
  std::remove(path.c_str());
}

}  // namespace
