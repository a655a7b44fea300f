// The two sinks of a job: the spool file that every writer appends to, and
// the plotter port that the wrapped job goes to.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstring>

#include <fcntl.h>

#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"
#include "zv/narrow_copy.h"
#include "zvwin/format.h"

namespace zv {

namespace {
std::FILE* gSpoolStream = nullptr;
// Small writes (vector points, commands) reach the file 64 KiB at a time;
// a buffer that stays in the cache between filling it and writing it out.
constexpr std::size_t kSpoolBufferBytes = std::size_t{1} << 16;

// The spool's own bytes not yet handed to the stream. A vector point is
// one small write; stdio's fwrite costs more than the point's own bytes, so
// points are gathered here with one copy each and reach the stream in
// blocks. flushSpool hands them on, and so does a change of stream
// (setSpoolStream), for they belong to the stream they were written to; a
// failed hand-over shows in the stream's error flag.
struct PendingSpool {
  std::array<char, kSpoolBufferBytes> bytes;
  std::size_t used = 0;
};
PendingSpool gPending;
// False for a stream that cannot take writes (opened for reading): its
// first write fails at once, as stdio's would, instead of at a hand-over.
bool gSpoolWritable = false;

[[nodiscard]] bool takesWrites(std::FILE* stream) noexcept {
  if (!stream) return false;
  const int fd = fileno(stream);
  if (fd < 0) return true;  // a stream in memory
  const int flags = fcntl(fd, F_GETFL);
  return flags < 0 || (flags & O_ACCMODE) != O_RDONLY;
}

// One write to the spool stream, gathered when it fits.
int appendToSpool(const void* bytes, std::size_t length) noexcept {
  if (!gSpoolWritable) return 0;
  if (length > gPending.bytes.size() - gPending.used) {
    if (!flushSpool()) return 0;
    // A write as large as the buffer (raster rows) goes to the stream as it is.
    if (length >= gPending.bytes.size())
      return static_cast<int>(fwrite_unlocked(bytes, length, 1, gSpoolStream));
  }
  std::memcpy(gPending.bytes.data() + gPending.used, bytes, length);
  gPending.used += length;
  return 1;
}

}  // namespace

PageSetupValues gPageSetup;

bool flushSpool() noexcept {
  if (gPending.used == 0) return true;
  const std::size_t n = gPending.used;
  gPending.used = 0;
  return gSpoolStream && fwrite_unlocked(gPending.bytes.data(), n, 1, gSpoolStream) == 1;
}

std::FILE* spoolStream() noexcept { return gSpoolStream; }
void setSpoolStream(std::FILE* stream) noexcept {
  (void)flushSpool();
  gSpoolStream = stream;
  gSpoolWritable = takesWrites(stream);
}

bool closeSpool() noexcept {
  std::FILE* stream = gSpoolStream;
  if (!stream) return true;
  const bool handedOn = flushSpool();
  setSpoolStream(nullptr);
  const bool hadError = std::ferror(stream) != 0;
  return std::fclose(stream) == 0 && handedOn && !hadError;
}

void unbufferSpoolStream(std::FILE* stream) noexcept {
  if (stream) (void)std::setvbuf(stream, nullptr, _IONBF, 0);
}

int spool_write_bytes(std::FILE* stream, const void* bytes, int length) {
  if (!stream || !bytes || length <= 0) return 0;
  if (stream == gSpoolStream) return appendToSpool(bytes, static_cast<std::size_t>(length));
  // The spool has one writer, the device of the job that holds the lock
  // file: the stream's own lock would only add a lock and an unlock to
  // every small write.
  return static_cast<int>(fwrite_unlocked(bytes, static_cast<std::size_t>(length), 1, stream));
}

int spool_write_string(std::FILE* stream, const char* text) {
  return spool_write_bytes(stream, text, narrow_string_length(text));
}

int wide_string_length(const char16_t* text) noexcept {
  if (!text) return 0;
  const std::size_t n = std::char_traits<char16_t>::length(text);
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int narrow_string_length(const char* text) noexcept {
  if (!text) return 0;
  const std::size_t n = std::strlen(text);
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

void spoolCommand(HPGL2_Driver& device, std::u16string_view text) {
  const NarrowCopy narrow(text);
  const std::size_t chars = text.size() < narrow.size() ? text.size() : narrow.size();
  (void)device.write_spool(narrow.c_str(), chars > INT_MAX ? INT_MAX : static_cast<int>(chars));
}

void spoolCommandF(HPGL2_Driver& device, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::u16string text = zvwin::FormatWV(format, args);
  va_end(args);
  spoolCommand(device, text);
}

int formatDecimal(int value, std::span<char, kDecimalIntChars> out) noexcept {
  // In unsigned arithmetic the magnitude of INT_MIN is exact.
  const bool negative = value < 0;
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  std::array<char, kDecimalIntChars> reversed{};
  std::size_t digits = 0;
  do {
    reversed[digits++] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0u);
  std::size_t n = 0;
  if (negative) out[n++] = '-';
  while (digits > 0) out[n++] = reversed[--digits];
  return static_cast<int>(n);
}

void AsciiCommand::append(std::string_view text) noexcept {
  const std::size_t n = std::min(text.size(), m_text.size() - m_size);
  std::copy_n(text.begin(), n, m_text.begin() + static_cast<std::ptrdiff_t>(m_size));
  m_size += n;
}

void AsciiCommand::appendInt(int value) noexcept {
  std::array<char, kDecimalIntChars> digits;
  const int n = formatDecimal(value, digits);
  append({digits.data(), static_cast<std::size_t>(n)});
}

void spoolAsciiCommand(HPGL2_Driver& device, std::string_view text) {
  // One byte per character, as spoolCommand hands an ASCII text.
  const std::size_t n = text.size() > INT_MAX ? INT_MAX : text.size();
  (void)device.write_spool(text.data(), static_cast<int>(n));
}

}  // namespace zv

int HPGL2_Driver::write_spool(const void* bytes, int length) {
  if (m_output_suppressed) return 0;
  // A spool write that fails (disk full, no spool file) would leave a
  // truncated job that still looks whole; silence the job instead, so end
  // picture sends nothing.
  if (length > 0 && bytes && zv::spool_write_bytes(zv::spoolStream(), bytes, length) != 1)
    failOutput();
  return 0;
}

int HPGL2_Driver::write_to_plotter_io(const void* bytes, unsigned long length) {
  if (m_output_failed) return 0;
  // Without a port object nothing can take the block: that is a failed write.
  const unsigned long written = m_plotter_io ? m_plotter_io->write(bytes, length) : 0;
  if (m_plotter_io && written == length) return 0;
  if (m_job) m_job->status(2);
  m_output_failed = 1;
  return 1;
}

int HPGL2_Driver::emulation_enabled() { return m_emulation; }
