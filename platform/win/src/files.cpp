// File handles: the narrow read side (CreateFileA, ReadFile, SetFilePointer,
// GetFileSize) and the existence search FindFirstFileW.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "internal.h"
#include "zvwin/control.h"
#include "zvwin/crt.h"

namespace {

// What a HANDLE here points at: the handle value is the object's own address. kind keeps file
// handles and find handles from being accepted by each other's functions, and a find handle holds
// no descriptor, so its fd stays -1.
struct HandleObject {
  enum class Kind { File, Find } kind;
  int fd = -1;
};

// The registry of every handle issued and not yet released. liveObject checks membership here
// before the pointer is dereferenced, so a stale or foreign HANDLE is rejected rather than read.
struct Handles {
  std::mutex mutex;
  std::set<HandleObject*> live;
};

// Allocated once and never destroyed, so handle calls made while other statics are being torn down
// still find it.
Handles& handles() {
  static Handles* h = new Handles;
  return *h;
}

// Registers a newly allocated object under the mutex and returns its address as the HANDLE. From
// then on the registry owns it until release deletes it.
HANDLE track(HandleObject* object) {
  std::lock_guard lock(handles().mutex);
  handles().live.insert(object);
  return object;
}

// The handle's object when it is a live one of the kind asked for; the
// caller holds the mutex.
HandleObject* liveObject(HANDLE handle, HandleObject::Kind kind) {
  auto* object = static_cast<HandleObject*>(handle);
  return handles().live.count(object) != 0 && object->kind == kind ? object : nullptr;
}

// Locking wrapper around liveObject for callers that do not already hold the mutex; it returns
// null for an unknown handle or one of the other kind.
HandleObject* lookup(HANDLE handle, HandleObject::Kind kind) {
  std::lock_guard lock(handles().mutex);
  return liveObject(handle, kind);
}

// Removes the object from the registry under the lock, then closes its descriptor and frees it
// outside the lock. A second release of the same handle finds it gone and returns false, as does a
// handle of the other kind.
bool release(HANDLE handle, HandleObject::Kind kind) {
  HandleObject* object = nullptr;
  {
    std::lock_guard lock(handles().mutex);
    object = liveObject(handle, kind);
    if (object == nullptr) return false;
    handles().live.erase(object);
  }
  if (object->fd >= 0) close(object->fd);
  delete object;
  return true;
}

// Maps the errno values that the open, read, seek and stat calls here can leave to Win32 error
// codes. Any value not listed becomes ERROR_INVALID_PARAMETER.
DWORD errorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// Worked number: tv_sec 0 and tv_nsec 0 give 11644473600 * 10000000 = 116444736000000000 ticks.
// Nanoseconds below 100 are dropped.
std::uint64_t fileTime(const timespec& t) {
  // 100-ns ticks since 1601-01-01.
  return static_cast<std::uint64_t>(t.tv_sec + 11644473600LL) * 10000000u +
         static_cast<std::uint64_t>(t.tv_nsec / 100);
}

// Fills a find record from stat. A directory is reported as a directory, a file whose owner cannot
// write as read-only, and anything else as normal. The record is zeroed first, so fields not set
// here read as zero, and the name is cut to MAX_PATH - 1 units so the zeroed last unit stays as
// its terminator.
void fillFindData(const std::string& name, const struct stat& st, LPWIN32_FIND_DATAW data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                           : (st.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY
                                                         : FILE_ATTRIBUTE_NORMAL;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The 64-bit size is split into two 32-bit halves: 5 GiB (0x140000000) gives high 1 and low
  // 0x40000000.
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  const std::uint64_t write = fileTime(st.st_mtim);
  // FILETIME takes the low half first, then the high half. The creation time is copied from the
  // modification time.
  data->ftLastWriteTime = {static_cast<DWORD>(write), static_cast<DWORD>(write >> 32)};
  data->ftCreationTime = data->ftLastWriteTime;
  const std::uint64_t access = fileTime(st.st_atim);
  data->ftLastAccessTime = {static_cast<DWORD>(access), static_cast<DWORD>(access >> 32)};
  std::u16string wide = zvwin::FromUtf8(name);
  if (wide.size() >= MAX_PATH) wide.resize(MAX_PATH - 1);
  std::copy(wide.begin(), wide.end(), data->cFileName);
}

}  // namespace

extern "C" {

// Opens a regular file with the access and creation disposition given. Share mode, security
// attributes, flags and template are ignored.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPVOID, DWORD creation, DWORD,
                   HANDLE) {
  if (fileName == nullptr || *fileName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // A narrow file name is text in the ANSI code page.
  const std::string path = zvwin::NativePathFromAnsi(fileName);
  const bool read = (access & GENERIC_READ) != 0;
  const bool write = (access & GENERIC_WRITE) != 0;
  // Asking for neither read nor write access still opens read-only, because open needs one of its
  // three access modes.
  int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  // Only the four dispositions listed are accepted; TRUNCATE_EXISTING and any other value are
  // refused.
  switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case OPEN_EXISTING: break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Only regular files are files here. The open must not wait: a FIFO
  // without a writer (or reader) would block it for ever, so it opens
  // without blocking, is refused when it is anything else, and then goes
  // back to blocking reads and writes.
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    // A FIFO opened for writing without a reader answers ENXIO.
    SetLastError(errno == ENXIO ? ERROR_ACCESS_DENIED : errorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  const int status = fcntl(fd, F_GETFL);
  // The non-blocking flag is cleared only after the descriptor is known to be a regular file. A
  // failure of fstat or either fcntl closes the descriptor and is reported as access denied, the
  // same as a non-file.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // From here CloseHandle owns the descriptor through the registry.
  auto* object = new HandleObject{HandleObject::Kind::File, fd};
  return track(object);
}

// Loops until bytesToRead bytes have arrived or the end of the file is reached, retrying after
// EINTR, because a single read may return fewer bytes. *bytesRead is zeroed first so it holds a
// value on every early return.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID) {
  if (bytesRead != nullptr) *bytesRead = 0;
  HandleObject* object = lookup(file, HandleObject::Kind::File);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (buffer == nullptr && bytesToRead != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < bytesToRead) {
    const ssize_t n = read(object->fd, out + total, bytesToRead - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      // On an error, the bytes already read are still reported through bytesRead.
      if (bytesRead != nullptr) *bytesRead = total;
      SetLastError(errorFromErrno(errno));
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    total += static_cast<DWORD>(n);
  }
  if (bytesRead != nullptr) *bytesRead = total;
  return TRUE;
}

// Moves the file position by a distance given as a low part and an optional high 32-bit part. It
// returns the low 32 bits of the new position and writes the high part back through distanceHigh.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  HandleObject* object = lookup(file, HandleObject::Kind::File);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit value.
  std::int64_t offset = distance;
  if (distanceHigh != nullptr) {
    // With a high part, the two halves form one signed 64-bit distance: high 0xFFFFFFFF with low
    // 0xFFFFFFFE gives -2.
    offset = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                       static_cast<std::uint32_t>(distance));
  }
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
                     : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The current position and the end are read first so the target can be checked against zero
  // before moving. The position is then restored, so a refused seek leaves it where it was.
  const off_t current = lseek(object->fd, 0, SEEK_CUR);
  const off_t end = lseek(object->fd, 0, SEEK_END);
  lseek(object->fd, current, SEEK_SET);
  const std::int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? current : end;
  // A target before the start of the file is refused with ERROR_NEGATIVE_SEEK instead of being
  // passed to lseek.
  if (from + offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t position = lseek(object->fd, static_cast<off_t>(from + offset), SEEK_SET);
  if (position < 0) {
    SetLastError(errorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  // Without distanceHigh, only the low 32 bits come back: a position of 0x100000010 reads as 0x10.
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
  // A successful position whose low part equals INVALID_SET_FILE_POINTER can be told apart from a
  // failure only by this cleared error.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

// The size comes from fstat on each call. As in SetFilePointer, a low half equal to
// INVALID_FILE_SIZE is distinguished from a failure only by the cleared error.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  HandleObject* object = lookup(file, HandleObject::Kind::File);
  struct stat st {};
  if (object == nullptr || fstat(object->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

// Only file handles are accepted; a find handle has to be released through FindClose.
BOOL CloseHandle(HANDLE object) {
  if (!release(object, HandleObject::Kind::File)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Splits the path at its last slash into a folder and a pattern. A pattern without * or ? is taken
// as the name itself and only checked with stat; otherwise the folder is scanned. The handle holds
// no search state, so only this first match is ever returned.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (fileName == nullptr || findData == nullptr || *fileName == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = zvwin::detail::nativePath(fileName);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in a slash has an empty pattern and finds nothing.
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string found;
  if (pattern.find_first_of("*?") == std::string::npos) {
    found = pattern;
  } else {
    // The first match in name order, so the answer does not depend on the
    // order of the folder's entries.
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
      // FNM_PERIOD keeps wildcards from matching a leading dot, so "*" skips ".", ".." and names
      // starting with a dot.
      if (fnmatch(pattern.c_str(), entry->d_name, FNM_PERIOD) == 0) matches.emplace_back(entry->d_name);
    }
    closedir(dir);
    if (matches.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    // min_element compares bytes, so "B.txt" sorts before "a.txt".
    found = *std::min_element(matches.begin(), matches.end());
  }
  struct stat st {};
  const std::string full = slash == std::string::npos ? found : folder + found;
  if (stat(full.c_str(), &st) != 0) {
    SetLastError(errorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  fillFindData(found, st, findData);
  // The handle carries no descriptor; it exists so that FindClose has something to release.
  return track(new HandleObject{HandleObject::Kind::Find, -1});
}

BOOL FindClose(HANDLE find) {
  if (!release(find, HandleObject::Kind::Find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
