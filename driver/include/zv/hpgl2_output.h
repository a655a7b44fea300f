#pragma once
// What the device's writers share beyond the device object: the job's spool
// stream, the command-writing helpers and the values the job header and page
// set-up keep for the job-attribute record. All of it is module-level, so one
// job at a time per process.

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

#include "zv/hpgl2_fragments.h"

class HPGL2_Driver;
class HT_Plotter_Definition;
struct HT_ResColorMem;

namespace zv {

// ---- spool file ---------------------------------------------------------------
// The stream of the job's spool file; null while no job has one. Begin
// picture installs it, end picture closes it and installs null. Writes to
// it through spool_write_bytes are gathered in the process's spool buffer
// and reach the stream in blocks, so a reader of the file calls flushSpool
// before it reads.
[[nodiscard]] std::FILE* spoolStream() noexcept;
// Hands the gathered bytes to the stream; false when the stream refused them
// (its error flag then shows it too).
[[nodiscard]] bool flushSpool() noexcept;
// Installs `stream` (null for none); the bytes gathered for the stream before
// are handed to it first.
void setSpoolStream(std::FILE* stream) noexcept;
// Hands on the gathered bytes, closes the stream and installs null; false
// when a write to it failed, now or earlier, or the close did. True when
// there was no stream.
[[nodiscard]] bool closeSpool() noexcept;
// Takes stdio's buffer from a newly opened spool stream, before its first
// write: the spool buffer already gathers the job's small writes into
// blocks, which stdio's would only copy once more on their way to the file.
void unbufferSpoolStream(std::FILE* stream) noexcept;

// One buffered write of `length` bytes as a single item: 1 when it was
// written, 0 when not (also for a zero or negative length, which writes
// nothing, and for a null stream or bytes).
int spool_write_bytes(std::FILE* stream, const void* bytes, int length);
// The bytes of a NUL-terminated text, without the terminator, as one item.
int spool_write_string(std::FILE* stream, const char* text);

// Lengths as the writers hand them on: characters of a wide text, bytes of a
// narrow one; 0 for null, at most INT_MAX.
[[nodiscard]] int wide_string_length(const char16_t* text) noexcept;
[[nodiscard]] int narrow_string_length(const char* text) noexcept;

// ---- command writing -----------------------------------------------------------
// Hands a command to the device's spool: the narrow copy in code page 1252,
// as many bytes as the text has characters (command texts are ASCII, so the
// two agree; a text whose copy came out shorter hands only its copy).
void spoolCommand(HPGL2_Driver& device, std::u16string_view text);
// The same for a printf-style command (our formatter: never the locale).
void spoolCommandF(HPGL2_Driver& device, const char16_t* format, ...);

// The commands written once per point (pen changes and absolute moves) are
// ASCII by construction: their fragments are checked at compile time and
// their numbers are decimal digits, so they skip the formatter and the
// narrow copy and give the bytes spoolCommandF would, one byte a character.

// A fragment of the command table as ASCII bytes; a fragment that is not
// ASCII or longer than the room here does not compile.
struct AsciiFragment {
  std::array<char, 8> text{};
  std::size_t size = 0;
  [[nodiscard]] constexpr std::string_view view() const noexcept { return {text.data(), size}; }
};
consteval AsciiFragment makeAsciiFragment(hpgl2::Frag fragment) {
  const std::u16string_view wide = hpgl2::fragmentText(fragment);
  AsciiFragment ascii;
  if (wide.size() > ascii.text.size()) throw "fragment too long for an ASCII command";
  for (char16_t c : wide) {
    if (c >= 0x80) throw "fragment is not ASCII";
    ascii.text[ascii.size++] = static_cast<char>(c);
  }
  return ascii;
}

// "%d" of an int: the most characters it takes ("-2147483648").
inline constexpr std::size_t kDecimalIntChars = 11;
// Writes the decimal text of `value` as "%d" does, without a terminator, and
// answers its length.
[[nodiscard]] int formatDecimal(int value, std::span<char, kDecimalIntChars> out) noexcept;

// A command built on the stack from ASCII fragments and decimal ints. Text
// past its room is dropped rather than written out of bounds; the longest
// command built this way is a pen change and a move, "PUPA" and two ints.
class AsciiCommand {
 public:
  static constexpr std::size_t kRoom = 48;
  void append(std::string_view text) noexcept;
  void appendInt(int value) noexcept;
  [[nodiscard]] std::string_view view() const noexcept { return {m_text.data(), m_size}; }

 private:
  std::array<char, kRoom> m_text{};
  std::size_t m_size = 0;
};

// Hands an ASCII command to the device's spool as it stands.
void spoolAsciiCommand(HPGL2_Driver& device, std::string_view text);

// ---- the configured resolution/colour/memory entry ------------------------------
// The capability entry that carries the configured entry's name; null when
// the definition, the configured entry, the capabilities or a matching entry
// is missing. The job header reads its colour kind, the raster output its
// render algorithm.
[[nodiscard]] const HT_ResColorMem* configuredColourEntry(const HT_Plotter_Definition* definition);

// ---- values kept for the job-attribute record -----------------------------------
struct PageSetupValues {
  int MediaSourceCode = 0;    // 0..3 from the source names "P0".."P3"
  int MediaOptionFlag = 1;    // 0 when the source settings turn the option off
  int PaperSizeCode = -1;     // the build's paper-size code; -1 custom size
  int MediaWidthMm = 0;       // the configured size, whole millimetres
  int MediaHeightMm = 0;
  long PlotWidth = 0;         // W and H of the plot in plotter units
  long PlotHeight = 0;
  float ScaleX = 1.0f;        // plotter units per device pixel
  float ScaleY = 1.0f;
};
extern PageSetupValues gPageSetup;

// ---- colour-table download -------------------------------------------------------
// Writes the colour tables of the job into the spool file (between the PJL
// header and the HP-GL/2 start); 1 when all were sent.
[[nodiscard]] int downloadColorTables(HPGL2_Driver& device);

}  // namespace zv
