// Settable system values: last error, folders, names, version, clock, time
// zone and the recorded message boxes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "internal.h"
#include "zvwin/control.h"
#include "zvwin/format.h"

#ifndef ZVWIN_DEFAULT_DRIVER_DIR
#define ZVWIN_DEFAULT_DRIVER_DIR ""
#endif

namespace {

thread_local DWORD tLastError = ERROR_SUCCESS;

std::u16string fromEnvironment(const char* name, std::u16string fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return zvwin::FromUtf8(value);
}

std::u16string withFinalSeparator(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder;
}

// A user's temporary folder is private to the user, as it is on the system
// the plug-in was made for: the job's files have fixed names in it, and in a
// folder others may write to, a planted link named like one of them would
// make a job overwrite another file.
std::u16string defaultTempPath() {
  return zvwin::FromUtf8("/tmp/zvplot-" + std::to_string(geteuid()) + "/");
}

// Creates the folder (0700) when it is missing; empty when it is a folder,
// not a link, owned by this user, writable by no one else and one the user
// can write into and enter, else the condition it fails, as words that
// follow the folder's name.
std::string privateFolderFault(const std::string& native) {
  std::string folder = native;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return "is no folder name";
  const int made = mkdir(folder.c_str(), 0700) == 0 ? 0 : errno;
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) {
    // Why mkdir failed says more ("Permission denied") than the missing folder.
    const int why = made != 0 && made != EEXIST ? made : errno;
    return std::string("cannot be made (") + std::strerror(why) + ")";
  }
  if (S_ISLNK(st.st_mode)) return "is a link, not a folder of the user's own";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != geteuid())
    return "belongs to another user (uid " + std::to_string(st.st_uid) + "), not to uid " +
           std::to_string(geteuid());
  if ((st.st_mode & 022) != 0)
    return zvwin::FormatA("can be written by others than its owner (mode %04o)",
                          static_cast<unsigned>(st.st_mode & 07777));
  // Its own folder of mode 0500 (or on a read-only mount) would take no job
  // file: the plug-in would load and then fail with its driver-error box.
  // Asked as the user runs, so root passes the mode bits as it may.
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return std::string("cannot be written (") + std::strerror(errno) + ")";
  return {};
}

std::u16string defaultComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return u"ZVHOST";
  std::string upper(name);
  // Windows computer names are NetBIOS names: upper case, no domain part.
  upper = upper.substr(0, upper.find('.'));
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return zvwin::FromUtf8(upper);
}

struct SystemState {
  std::mutex mutex;
  std::u16string driverDirectory;
  std::u16string tempPath;
  // The folder is the default or the environment's: GetTempPathW answers it
  // only while it is private (a folder set by a test is taken as it is).
  bool tempChecked = true;
  std::u16string userName;
  std::u16string computerName;
  DWORD majorVersion = 6;
  DWORD minorVersion = 1;
  bool realClock = true;
  std::int64_t fixedClock = 0;
  int zoneMinutes = 0;
  std::vector<zvwin::RecordedMessageBox> boxes;
  int boxAnswer = 0;
  bool boxEcho = false;

  void reset() {
    driverDirectory = fromEnvironment("ZV_DRIVER_DIR", zvwin::FromUtf8(ZVWIN_DEFAULT_DRIVER_DIR));
    tempPath = withFinalSeparator(fromEnvironment("ZV_TEMP_DIR", defaultTempPath()));
    tempChecked = true;
    userName = fromEnvironment("USER", u"user");
    computerName = defaultComputerName();
    majorVersion = 6;
    minorVersion = 1;
    realClock = true;
    fixedClock = 0;
    zoneMinutes = 0;
    boxes.clear();
    boxAnswer = 0;
    boxEcho = false;
  }
};

SystemState& sys() {
  static SystemState* s = [] {
    auto* state = new SystemState;
    state->reset();
    return state;
  }();
  return *s;
}

// The Windows size protocol of GetUserNameW/GetComputerNameW: *size holds the
// buffer's capacity in characters; success answers the length (with the
// terminator for the user name, without for the computer name).
BOOL answerName(const std::u16string& name, LPWSTR buffer, LPDWORD size, bool countTerminator) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!zvwin::detail::copyTerminated(name, buffer, *size)) {
    *size = needed;
    SetLastError(countTerminator ? ERROR_INSUFFICIENT_BUFFER : ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  *size = countTerminator ? needed : needed - 1;
  return TRUE;
}

// The temporary folder as set, and why it may not be used: the default or
// the environment's only while it is private, a folder set by a test as it
// is (no fault).
std::u16string tempPathAndFault(std::string& fault) {
  std::u16string path;
  bool checked = false;
  {
    std::lock_guard lock(sys().mutex);
    path = sys().tempPath;
    checked = sys().tempChecked;
  }
  fault = checked ? privateFolderFault(zvwin::detail::nativePath(path)) : std::string();
  return path;
}

std::optional<std::u16string> usableTempPath() {
  std::string fault;
  std::u16string path = tempPathAndFault(fault);
  if (!fault.empty()) return std::nullopt;
  return path;
}

int firstButton(UINT type) {
  switch (type & 0x0Fu) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

}  // namespace

namespace zvwin::detail {

std::string nativePath(std::u16string_view path) {
  std::string out = ToUtf8(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string canonicalPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool copyTerminated(std::u16string_view text, char16_t* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity < text.size() + 1) return false;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return true;
}

std::size_t copyTruncated(std::u16string_view text, char16_t* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = u'\0';
  return n;
}

std::u16string_view terminatedView(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

std::int64_t currentTime() {
  SystemState& s = sys();
  {
    std::lock_guard lock(s.mutex);
    if (!s.realClock) return s.fixedClock;
  }
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int timeZoneOffsetMinutes() {
  SystemState& s = sys();
  std::lock_guard lock(s.mutex);
  return s.zoneMinutes;
}

void resetSystemState() {
  SystemState& s = sys();
  std::lock_guard lock(s.mutex);
  s.reset();
}

}  // namespace zvwin::detail

namespace zvwin {

void SetPrinterDriverDirectory(std::u16string directory) {
  std::lock_guard lock(sys().mutex);
  sys().driverDirectory = std::move(directory);
}

void SetTempPath(std::u16string directory) {
  std::lock_guard lock(sys().mutex);
  sys().tempPath = withFinalSeparator(std::move(directory));
  sys().tempChecked = false;
}

void SetUserName(std::u16string name) {
  std::lock_guard lock(sys().mutex);
  sys().userName = std::move(name);
}

void SetComputerName(std::u16string name) {
  std::lock_guard lock(sys().mutex);
  sys().computerName = std::move(name);
}

void SetWindowsVersion(DWORD major, DWORD minor) {
  std::lock_guard lock(sys().mutex);
  sys().majorVersion = major;
  sys().minorVersion = minor;
}

void SetClock(std::int64_t unixSeconds) {
  std::lock_guard lock(sys().mutex);
  sys().realClock = false;
  sys().fixedClock = unixSeconds;
}

void UseRealClock() {
  std::lock_guard lock(sys().mutex);
  sys().realClock = true;
}

void SetTimeZoneOffsetMinutes(int minutes) {
  std::lock_guard lock(sys().mutex);
  sys().zoneMinutes = minutes;
}

std::vector<RecordedMessageBox> TakeMessageBoxes() {
  std::lock_guard lock(sys().mutex);
  std::vector<RecordedMessageBox> taken;
  taken.swap(sys().boxes);
  return taken;
}

void SetMessageBoxAnswer(int answer) {
  std::lock_guard lock(sys().mutex);
  sys().boxAnswer = answer;
}

void SetMessageBoxEcho(bool echo) {
  std::lock_guard lock(sys().mutex);
  sys().boxEcho = echo;
}

std::string TempPathFault(std::string* folder) {
  std::string fault;
  const std::u16string path = tempPathAndFault(fault);
  if (folder != nullptr) *folder = detail::nativePath(path);
  return fault;
}

void ResetForTests() {
  detail::resetSystemState();
  detail::resetCodePageState();
  tLastError = ERROR_SUCCESS;
}

}  // namespace zvwin

namespace zvwin::detail {

std::string temporaryFolder() {
  const std::optional<std::u16string> path = usableTempPath();
  return path ? nativePath(*path) : std::string();
}

}  // namespace zvwin::detail

extern "C" {

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD code) { tLastError = code; }

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  zvwin::RecordedMessageBox box;
  box.owner = owner;
  box.text = zvwin::detail::terminatedView(text);
  // A box without a caption gets the system's default one.
  box.caption = caption != nullptr ? std::u16string(caption) : std::u16string(u"Error");
  box.type = type;
  SystemState& s = sys();
  std::unique_lock lock(s.mutex);
  if (s.boxEcho) {
    std::fprintf(stderr, "[%s] %s\n", zvwin::ToUtf8(box.caption).c_str(),
                 zvwin::ToUtf8(box.text).c_str());
    std::fflush(stderr);
  }
  s.boxes.push_back(box);
  const int set = s.boxAnswer;
  lock.unlock();
  // A user at work (scripted or at the terminal) answers the box.
  const int answer = zvwin::detail::driverAnswer(box);
  if (answer != 0) return answer;
  return set != 0 ? set : firstButton(type);
}

DWORD GetTempPathW(DWORD bufferChars, LPWSTR buffer) {
  const std::optional<std::u16string> path = usableTempPath();
  if (!path) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // Fits: the length without the terminator; too small: the size needed
  // with the terminator, buffer untouched.
  if (!zvwin::detail::copyTerminated(*path, buffer, bufferChars)) {
    return static_cast<DWORD>(path->size() + 1);
  }
  return static_cast<DWORD>(path->size());
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD sizeChars) {
  std::u16string name;
  {
    std::lock_guard lock(sys().mutex);
    name = sys().userName;
  }
  return answerName(name, buffer, sizeChars, true);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD sizeChars) {
  std::u16string name;
  {
    std::lock_guard lock(sys().mutex);
    name = sys().computerName;
  }
  return answerName(name, buffer, sizeChars, false);
}

BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD level, LPBYTE driverDirectory,
                                DWORD bufferBytes, LPDWORD neededBytes) {
  if (level != 1 || neededBytes == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string directory;
  {
    std::lock_guard lock(sys().mutex);
    directory = sys().driverDirectory;
  }
  if (directory.empty()) {
    *neededBytes = 0;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Sizes are in bytes, terminator included; no final separator, as on the
  // real system.
  while (directory.size() > 1 && (directory.back() == u'/' || directory.back() == u'\\')) {
    directory.pop_back();
  }
  const DWORD needed = static_cast<DWORD>((directory.size() + 1) * sizeof(char16_t));
  *neededBytes = needed;
  if (driverDirectory == nullptr || bufferBytes < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(driverDirectory, directory.data(), directory.size() * sizeof(char16_t));
  std::memset(driverDirectory + directory.size() * sizeof(char16_t), 0, sizeof(char16_t));
  return TRUE;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(sys().mutex);
  info->dwMajorVersion = sys().majorVersion;
  info->dwMinorVersion = sys().minorVersion;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), u'\0');
  return TRUE;
}

HANDLE GetProcessHeap() {
  static int heapTag;
  return &heapTag;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (heap == nullptr) return nullptr;
  // Zero-byte blocks are valid, distinct blocks on Windows.
  const SIZE_T size = bytes == 0 ? 1 : bytes;
  return (flags & HEAP_ZERO_MEMORY) != 0 ? std::calloc(1, size) : std::malloc(size);
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (heap == nullptr) return FALSE;
  std::free(block);
  return TRUE;
}

}  // extern "C"
