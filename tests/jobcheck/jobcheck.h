// The job checker: reads a print job stream as a printer would, from the
// public definitions of PJL, PCL/RTL escape sequences and HP-GL/2, and never
// from our writers. It splits the stream into readable tokens (one line
// each), decodes encoded polylines into absolute points, and keeps the
// HP-GL/2 part alone so that an outside renderer can draw it without seeing
// the binary payloads.
//
// Token lines:
//   UEL                              ESC%-12345X
//   PJL @PJL SET RESOLUTIONEX=600    one PJL line, without its CR LF; here
//                                    and in quoted text a byte that is not
//                                    printable ASCII (or a backslash) is \xNN
//   ESC E                            two-character escape
//   ESC %0B                          parameterised escape, terminator in
//                                    upper case; a combined escape
//                                    (ESC*b2m12W) gives one line per
//                                    parameter (ESC *b2M, ESC *b12W ...)
//   ESC *v6W 6 bytes: 00 01 02 03 04 05
//                                    a byte-counted payload, in full up to
//                                    32 bytes, else its first 16 and a CRC-32
//   TEXT 3 bytes: "abc"              bytes that are not a command (PCL mode)
//   HPGL PA 100,200                  mnemonic in upper case, parameters as
//                                    written; LB/DT/SM/CO text quoted
//   HPGL PE                          an encoded polyline, followed by its
//   PE 7bit | PE frac N | PE pen N   flags and its points, each absolute:
//   PE up 100,200 | PE down =300,400 "=" marks a point sent absolute
//   ERROR at 123: ...                the stream breaks the language here
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jobcheck {

using Bytes = std::vector<std::uint8_t>;

enum class TokenKind : std::uint8_t { Uel, Pjl, Escape, Hpgl, PeFlag, PePoint, Text, Error };

struct Token {
  TokenKind kind = TokenKind::Error;
  std::size_t offset = 0;  // of the token's first byte in the stream
  std::string line;        // the readable form above
  // Escape: parameterised character, group and terminator ("*vW", "%B",
  // "E"); HP-GL/2: the mnemonic in upper case.
  std::string name;
  // Escape: the value field as written; HP-GL/2: the parameters as written
  // (a quoted or single-character parameter without its quotes).
  std::vector<std::string> params;
  Bytes payload;  // escape payload or label text
  // Encoded polyline point (absolute) or flag value (pen, fractional bits).
  double x = 0, y = 0;
  bool penUp = false;
  bool absolute = false;
};

// Where reading begins. Auto: PJL when the stream starts with ESC or "@",
// else HP-GL/2 (a bare HP-GL/2 file, such as the part written for hp2xx).
enum class StartMode : std::uint8_t { Auto, Pjl, Pcl, Hpgl };

struct Result {
  std::vector<Token> tokens;
  Bytes hpgl;         // the HP-GL/2 stretches of the stream, joined as they are
  bool ok = true;     // no ERROR token
};

// The tokens of a stream in memory, all collected (for tests); checkStream
// below hands them on one by one instead.
[[nodiscard]] Result check(std::span<const std::uint8_t> stream, StartMode start = StartMode::Auto);

// ---- Reading a stream in pieces ----------------------------------------------
// A job of hundreds of megabytes is read piece by piece: the checker holds
// the token it is reading (an escape's payload, a PJL line, an instruction's
// parameters, one point of an encoded polyline), never the job. A damaged
// job holds it to the limits below, each far above what a sound job carries:
// past one the checker reports the fault in one ERROR token and reads no
// further. A count the stream announces is checked against what the source
// still holds (left()) before anything is read for it.

// The bytes of one escape's payload: a raster row (unencoded, the worst
// case of every row encoding: 16 MiB is a row of five million RGB pixels)
// or a downloaded colour table.
inline constexpr std::size_t kPayloadMost = std::size_t{16} << 20;
// A PJL line, without its line feed.
inline constexpr std::size_t kPjlLineMost = std::size_t{64} << 10;
// An escape's value field (a sound one is a number of a few digits).
inline constexpr std::size_t kEscapeValueMost = 64;
// The bytes of one HP-GL/2 instruction (a label included), and its
// parameters: a raster fill's 255 x 255 pixels are 65,028.
inline constexpr std::size_t kInstructionMost = std::size_t{4} << 20;
inline constexpr std::size_t kParametersMost = std::size_t{1} << 17;

// Bytes in order, read into the caller's buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to into.size() bytes; 0 only at the end (or on a read error, which
  // failed() then tells).
  [[nodiscard]] virtual std::size_t read(std::span<std::uint8_t> into) = 0;
  [[nodiscard]] virtual bool failed() const { return false; }
  // How many bytes are still to come, where the source knows (bytes in
  // memory, a regular file); nothing where it does not (a pipe).
  [[nodiscard]] virtual std::optional<std::size_t> left() const { return std::nullopt; }
};

class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  [[nodiscard]] std::size_t read(std::span<std::uint8_t> into) override;
  [[nodiscard]] std::optional<std::size_t> left() const override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A file read in large blocks; closed with the object. A regular file
// holds what its size said when it was opened.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  [[nodiscard]] bool opened() const { return fd_ >= 0; }
  [[nodiscard]] std::size_t read(std::span<std::uint8_t> into) override;
  [[nodiscard]] bool failed() const override { return failed_; }
  [[nodiscard]] std::optional<std::size_t> left() const override;

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::optional<std::size_t> size_;
  std::size_t read_ = 0;
};

// What the checker hands on as it reads: each token, and the HP-GL/2
// stretches of the stream (in order; joined, they are Result::hpgl).
class TokenSink {
 public:
  virtual ~TokenSink() = default;
  virtual void token(Token&& t) = 0;
  virtual void hpgl(std::span<const std::uint8_t> bytes) { (void)bytes; }
};

// check() over a stream read in pieces: true when no ERROR token came.
[[nodiscard]] bool checkStream(ByteSource& in, TokenSink& out, StartMode start = StartMode::Auto);

// Whether a stream reads whole as job-attribute packets with at least one
// well-formed data packet: nothing when it does, else what is wrong (the
// texts unwrapJob gives). Reads the stream to its end or its first fault;
// *dataBytes gets the job bytes its data packets carry.
[[nodiscard]] std::optional<std::string> wrapFault(ByteSource& packets,
                                                   std::size_t* dataBytes = nullptr);

// The joined payload of the data packets of a packet stream wrapFault()
// accepted, read packet by packet; `dataBytes`, what wrapFault() counted,
// tells left().
class UnwrappedSource final : public ByteSource {
 public:
  explicit UnwrappedSource(ByteSource& packets,
                           std::optional<std::size_t> dataBytes = std::nullopt)
      : packets_(packets), dataLeft_(dataBytes) {}
  [[nodiscard]] std::size_t read(std::span<std::uint8_t> into) override;
  [[nodiscard]] bool failed() const override { return failed_ || packets_.failed(); }
  [[nodiscard]] std::optional<std::size_t> left() const override { return dataLeft_; }

 private:
  ByteSource& packets_;
  std::size_t left_ = 0;  // payload bytes of the current data packet not yet read
  std::optional<std::size_t> dataLeft_;
  bool failed_ = false;
};

// The token lines joined, each ended by "\n".
[[nodiscard]] std::string render(const std::vector<Token>& tokens);

// The token lines of a stream: the short form for tests.
[[nodiscard]] std::vector<std::string> tokenLines(std::string_view stream,
                                                  StartMode start = StartMode::Auto);

// One encoded-polyline number from `body` at `pos` (advanced past it):
// base-32 digits in 7-bit form, base-64 in 8-bit form, least significant
// first, the sign in bit 0. Nothing when the number is cut off, a byte is no
// digit, or it does not fit 64 bits.
[[nodiscard]] std::optional<std::int64_t> decodePeNumber(std::span<const std::uint8_t> body,
                                                         std::size_t& pos, bool sevenBit);

// A job wrapped in job-attribute packets: the joined payload of its data
// packets. Nothing (and *error set) when the stream is no packet stream or
// has no data packet.
[[nodiscard]] std::optional<Bytes> unwrapJob(std::span<const std::uint8_t> stream,
                                             std::string* error = nullptr);

// Whether a stream looks like a packet-wrapped job rather than a bare one:
// it parses whole as packets and holds at least one data packet.
[[nodiscard]] bool looksWrapped(std::span<const std::uint8_t> stream);

}  // namespace jobcheck
