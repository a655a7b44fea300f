#pragma once
// Shared inside zv_win only.
#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

#include "zvwin/control.h"

namespace zvwin::detail {

// UTF-16 file name -> UTF-8 path for the file system, "\" read as "/".
[[nodiscard]] std::string nativePath(std::u16string_view path);

// The absolute path with links resolved; empty when the file does not exist.
[[nodiscard]] std::string canonicalPath(const std::string& path);

// Copies text and a terminator into a caller buffer of `capacity` units when
// it fits; answers false (and writes nothing) otherwise.
[[nodiscard]] bool copyTerminated(std::u16string_view text, char16_t* buffer, std::size_t capacity);

// Copies as much of text as fits, with a terminator after it, into a caller
// buffer of `capacity` units, as a window's text is handed out; answers the
// units copied (0, nothing written, when there is no room for the terminator).
std::size_t copyTruncated(std::u16string_view text, char16_t* buffer, std::size_t capacity);

[[nodiscard]] std::u16string_view terminatedView(const char16_t* text);

// Clock and time zone for the run-time time functions.
[[nodiscard]] std::int64_t currentTime();
[[nodiscard]] int timeZoneOffsetMinutes();

// Code page actually meant by a code-page argument (CP_ACP and
// CP_THREAD_ACP give the settable ANSI code page).
[[nodiscard]] UINT resolveCodePage(UINT codePage);

// Text in the ANSI code page <-> UTF-16, as MultiByteToWideChar and
// WideCharToMultiByte with CP_ACP and no flags convert it (unmappable
// characters become "?"), in one pass.
[[nodiscard]] std::u16string ansiToWide(std::string_view text);
[[nodiscard]] std::string wideToAnsi(std::u16string_view text);

// The temporary folder as GetTempPathW answers it, in the file system's
// form with its final "/"; empty when it cannot be used.
[[nodiscard]] std::string temporaryFolder();

// What the installed input driver answers to a message box; 0 without one.
[[nodiscard]] int driverAnswer(const zvwin::RecordedMessageBox& box);

void resetSystemState();
void resetCodePageState();

}  // namespace zvwin::detail
