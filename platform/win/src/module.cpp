// The module loader: LoadLibraryW/FreeLibrary over dlopen/dlclose with the
// attach and detach notifications of the real platform, and one record per
// module so that a module handle names a file.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "internal.h"
#include "zvwin/control.h"
#include "zvwin/module.h"

struct ZvWinModule {
  std::string path;                 // full file path
  const void* base = nullptr;       // start of the mapped image
  void* handle = nullptr;           // dlopen handle while loaded by us
  int references = 0;               // LoadLibraryW count
  bool live = true;                 // false once unloaded
  bool mainProgram = false;
};

namespace {

using zvwin::detail::canonicalPath;

struct Loader {
  // Recursive: notifications run with the lock held and may load further
  // modules (an application object loads its resource library).
  std::recursive_mutex mutex;
  // Records are never deleted, so a stale handle can be recognised instead
  // of being followed; an unloaded record is reused when its file comes back.
  std::vector<std::unique_ptr<ZvWinModule>> modules;
  std::vector<zvwin::ModuleNotifier> notifiers;
  ZvWinModule* main = nullptr;
};

const void* mainProgramBase() {
  struct Found {
    const void* base = nullptr;
  } found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        // The first object reported is the program itself.
        ElfW(Addr) lowest = ~ElfW(Addr){0};
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            lowest = std::min(lowest, info->dlpi_phdr[i].p_vaddr);
          }
        }
        const auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
        static_cast<Found*>(data)->base =
            reinterpret_cast<const void*>(info->dlpi_addr + (lowest & ~(page - 1)));
        return 1;
      },
      &found);
  return found.base;
}

std::string programPath() {
  char buffer[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

Loader& loader() {
  static Loader* l = [] {
    auto* state = new Loader;
    auto main = std::make_unique<ZvWinModule>();
    main->path = programPath();
    main->base = mainProgramBase();
    main->mainProgram = true;
    state->main = main.get();
    state->modules.push_back(std::move(main));
    return state;
  }();
  return *l;
}

bool isLiveRecord(Loader& l, HMODULE module) {
  return std::any_of(l.modules.begin(), l.modules.end(),
                     [&](const auto& m) { return m.get() == module && m->live; });
}

ZvWinModule* liveByBase(Loader& l, const void* base) {
  for (auto& m : l.modules) {
    if (m->live && m->base == base) return m.get();
  }
  return nullptr;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Where a module file is looked for. A name with a folder part is taken
// relative to the current folder. A bare name is looked for in the program's
// folder and then in the current folder, as the platform's search does
// first; the system library folders are never searched.
std::string findModuleFile(std::string name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  // No extension: ".dll" is implied; a final "." means "no extension".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    name += ".dll";
  } else if (dot == name.size() - 1) {
    name.pop_back();
  }
  if (name.find('/') != std::string::npos) return isRegularFile(name) ? canonicalPath(name) : "";
  const std::string candidates[] = {folderOf(loader().main->path) + "/" + name, "./" + name};
  for (const std::string& candidate : candidates) {
    if (isRegularFile(candidate)) return canonicalPath(candidate);
  }
  return {};
}

// ---- the file check before dlopen ------------------------------------------
//
// The system loader maps every loadable segment of a module and reads from
// it while it relocates; a segment that reaches past the end of a cut file
// raises SIGBUS inside dlopen and takes the whole process down. The real
// platform fails such a load with an error, so the file is read first: only
// a regular file of our own ELF class and byte order whose program headers
// and loadable segments all lie inside it goes on to dlopen.

// Closes the descriptor it was given on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Fills `out` from the file at `offset`; false on an error or a short file.
[[nodiscard]] bool readExactly(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = pread(fd, out.data() + done, out.size() - done,
                            static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The T stored at `offset` of `bytes`, when all of it lies inside.
template <typename T>
[[nodiscard]] std::optional<T> readAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Whether [offset, offset + length) lies inside a file of `fileSize` bytes.
[[nodiscard]] bool insideFile(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
  return offset <= fileSize && length <= fileSize - offset;
}

constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// The error LoadLibraryW answers for the module file, ERROR_SUCCESS when it
// may be handed to dlopen.
[[nodiscard]] DWORD checkModuleFile(const std::string& path) {
  // Non-blocking, so that a FIFO put in the module's place cannot hold the
  // caller in open.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == EACCES || errno == EPERM) return ERROR_ACCESS_DENIED;
    if (errno == ENOENT || errno == ENOTDIR) return ERROR_MOD_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
  }
  struct stat st {};
  if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_BAD_EXE_FORMAT;
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);

  std::uint8_t headBytes[sizeof(ElfW(Ehdr))];
  if (fileSize < sizeof headBytes || !readExactly(file.get(), 0, headBytes)) {
    return ERROR_BAD_EXE_FORMAT;
  }
  const std::optional<ElfW(Ehdr)> head = readAt<ElfW(Ehdr)>(headBytes, 0);
  if (!head || std::memcmp(head->e_ident, ELFMAG, SELFMAG) != 0 ||
      head->e_ident[EI_CLASS] != kOwnClass || head->e_ident[EI_DATA] != kOwnByteOrder ||
      head->e_phentsize != sizeof(ElfW(Phdr)) || head->e_phnum == 0) {
    return ERROR_BAD_EXE_FORMAT;
  }
  // Sized from the header, but only once the table is known to lie inside
  // the file, so a forged count cannot ask for more memory than the file has.
  const std::uint64_t tableSize = std::uint64_t{head->e_phnum} * sizeof(ElfW(Phdr));
  if (!insideFile(head->e_phoff, tableSize, fileSize)) return ERROR_BAD_EXE_FORMAT;
  std::vector<std::uint8_t> table(static_cast<std::size_t>(tableSize));
  if (!readExactly(file.get(), head->e_phoff, table)) return ERROR_BAD_EXE_FORMAT;

  bool anyLoadable = false;
  for (std::uint64_t i = 0; i < head->e_phnum; ++i) {
    const std::optional<ElfW(Phdr)> segment = readAt<ElfW(Phdr)>(table, i * sizeof(ElfW(Phdr)));
    if (!segment) return ERROR_BAD_EXE_FORMAT;
    if (segment->p_type != PT_LOAD) continue;
    anyLoadable = true;
    if (!insideFile(segment->p_offset, segment->p_filesz, fileSize)) return ERROR_BAD_EXE_FORMAT;
  }
  return anyLoadable ? ERROR_SUCCESS : ERROR_BAD_EXE_FORMAT;
}

const void* imageBase(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(map->l_ld), &info) == 0) return nullptr;
  return info.dli_fbase;
}

// The module's own "DllMain", not one of a library it depends on.
ZvDllMainProc moduleEntry(const ZvWinModule& m) {
  void* symbol = dlsym(m.handle, "DllMain");
  if (symbol == nullptr) return nullptr;
  Dl_info info{};
  if (dladdr(symbol, &info) == 0 || info.dli_fbase != m.base) return nullptr;
  return reinterpret_cast<ZvDllMainProc>(symbol);
}

void unloadImage(ZvWinModule& m) {
  void* handle = m.handle;
  m.handle = nullptr;
  m.references = 0;
  dlclose(handle);
  m.live = false;
}

}  // namespace

namespace zvwin {

void AddModuleNotifier(ModuleNotifier notifier) {
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  if (std::find(l.notifiers.begin(), l.notifiers.end(), notifier) == l.notifiers.end()) {
    l.notifiers.push_back(notifier);
  }
}

void RemoveModuleNotifier(ModuleNotifier notifier) {
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  std::erase(l.notifiers, notifier);
}

HMODULE ModuleFromAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
    return nullptr;
  }
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  if (ZvWinModule* known = liveByBase(l, info.dli_fbase)) {
    // A module loaded by others may have been replaced at the same place.
    if (known->handle == nullptr && !known->mainProgram && info.dli_fname != nullptr) {
      const std::string path = canonicalPath(info.dli_fname);
      if (!path.empty() && path != known->path) known->live = false;
    }
    if (known->live) return known;
  }
  // A module we have not seen: one being loaded right now (its static
  // objects ask before dlopen returns) or one linked in.
  auto record = std::make_unique<ZvWinModule>();
  record->base = info.dli_fbase;
  record->path = info.dli_fname != nullptr ? canonicalPath(info.dli_fname) : std::string();
  if (record->path.empty() && info.dli_fname != nullptr) record->path = info.dli_fname;
  l.modules.push_back(std::move(record));
  return l.modules.back().get();
}

std::string ModulePath(HMODULE module) {
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  if (module == nullptr) return l.main->path;
  return isLiveRecord(l, module) ? module->path : std::string();
}

}  // namespace zvwin

namespace {
// What GetModuleFileNameW answers for the main program; empty: its own path.
std::string g_main_file_name;
}  // namespace

void zvwin::SetMainModuleFileName(std::u16string path) {
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  g_main_file_name = zvwin::ToUtf8(path);
}

extern "C" {

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr || *fileName == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string path = findModuleFile(zvwin::detail::nativePath(fileName));
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  for (auto& m : l.modules) {
    if (m->live && m->handle != nullptr && m->path == path) {
      ++m->references;
      return m.get();
    }
  }
  if (const DWORD error = checkModuleFile(path); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  const void* base = imageBase(handle);
  ZvWinModule* record = liveByBase(l, base);
  if (record != nullptr && record->handle != nullptr) {
    // The same image under another path (a link): one more reference.
    dlclose(handle);
    ++record->references;
    return record;
  }
  if (record == nullptr) {
    for (auto& m : l.modules) {
      if (!m->live && m->path == path) record = m.get();
    }
    if (record == nullptr) {
      l.modules.push_back(std::make_unique<ZvWinModule>());
      record = l.modules.back().get();
    }
  }
  record->path = path;
  record->base = base;
  record->handle = handle;
  record->references = 1;
  record->live = true;

  // Attach: the registered notifiers in order, then the module's own entry.
  // A refusal detaches everything that was told, the refusing one included,
  // and unloads the image.
  const std::vector<zvwin::ModuleNotifier> notifiers = l.notifiers;
  const ZvDllMainProc entry = moduleEntry(*record);
  std::size_t told = 0;
  bool entryTold = false;
  bool ok = true;
  for (; ok && told < notifiers.size(); ++told) {
    ok = notifiers[told](record, DLL_PROCESS_ATTACH) != FALSE;
  }
  if (ok && entry != nullptr) {
    entryTold = true;
    ok = entry(record, DLL_PROCESS_ATTACH, nullptr) != FALSE;
  }
  if (!ok) {
    if (entryTold) entry(record, DLL_PROCESS_DETACH, nullptr);
    while (told > 0) notifiers[--told](record, DLL_PROCESS_DETACH);
    unloadImage(*record);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return record;
}

BOOL FreeLibrary(HMODULE module) {
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  if (module == nullptr || !isLiveRecord(l, module) || module->handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--module->references > 0) return TRUE;
  if (const ZvDllMainProc entry = moduleEntry(*module)) {
    entry(module, DLL_PROCESS_DETACH, nullptr);
  }
  const std::vector<zvwin::ModuleNotifier> notifiers = l.notifiers;
  for (auto it = notifiers.rbegin(); it != notifiers.rend(); ++it) {
    (*it)(module, DLL_PROCESS_DETACH);
  }
  unloadImage(*module);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  if (module == nullptr || !isLiveRecord(l, module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Look-ups by ordinal (values below 0x10000) do not exist on ELF.
  if (procName == nullptr || reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* handle = module->handle;
  void* temporary = nullptr;
  if (handle == nullptr) {
    temporary = module->mainProgram ? dlopen(nullptr, RTLD_NOW)
                                    : dlopen(module->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    handle = temporary;
  }
  void* symbol = handle != nullptr ? dlsym(handle, procName) : nullptr;
  if (temporary != nullptr) dlclose(temporary);
  // Only the module's own exports count, not those of its dependencies.
  Dl_info info{};
  if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fbase != module->base) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::string path;
  {
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    if (module == nullptr) {
      path = g_main_file_name.empty() ? l.main->path : g_main_file_name;
    } else if (isLiveRecord(l, module)) {
      path = module->path;
    } else {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
  }
  const std::u16string wide = zvwin::FromUtf8(path);
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (wide.size() < size) {
    std::copy(wide.begin(), wide.end(), fileName);
    fileName[wide.size()] = u'\0';
    return static_cast<DWORD>(wide.size());
  }
  // Too small: cut, terminated, the full size answered.
  std::copy(wide.begin(), wide.begin() + (size - 1), fileName);
  fileName[size - 1] = u'\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  Loader& l = loader();
  std::lock_guard lock(l.mutex);
  if (moduleName == nullptr) return l.main;
  const std::string name = zvwin::detail::nativePath(moduleName);
  for (auto& m : l.modules) {
    if (!m->live || m->handle == nullptr) continue;
    const std::string file = m->path.substr(m->path.rfind('/') + 1);
    if (m->path == name || file == name) return m.get();
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

}  // extern "C"
