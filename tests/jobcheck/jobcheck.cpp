#include "jobcheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "packet_decoder.h"

namespace jobcheck {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kEtx = 0x03;
// Payloads up to this size are shown whole; longer ones by their start and
// a CRC-32, so that a golden token file stays readable and still changes
// when one byte does.
constexpr std::size_t kShownWhole = 32;
constexpr std::size_t kShownStart = 16;
// A fractional-bits flag outside this range would shift a coordinate out of
// any plotter's range; it is reported rather than applied.
constexpr std::int64_t kMaxFractionBits = 31;

enum class Mode : std::uint8_t { Pjl, Pcl, Hpgl };

[[nodiscard]] bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
[[nodiscard]] bool isLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
[[nodiscard]] char upper(std::uint8_t c) {
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
}

[[nodiscard]] std::string hexByte(std::uint8_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[c >> 4], kDigits[c & 15]};
}

constexpr std::uint32_t kCrcStart = 0xFFFFFFFFu;

// The CRC-32 (reflected polynomial EDB88320) of each byte value.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    t[i] = c;
  }
  return t;
}();

// CRC-32 carried over pieces: start with kCrcStart, end with ~crc.
[[nodiscard]] std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) crc = (crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFFu];
  return crc;
}

// Bytes as one line of text: every byte that is not plain printable ASCII
// (and the backslash, and the quote when the text goes between quotes) as
// \xNN.
[[nodiscard]] std::string escaped(std::span<const std::uint8_t> bytes, bool inQuotes) {
  std::string s;
  for (std::uint8_t c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && !(inQuotes && c == '"')) {
      s += static_cast<char>(c);
    } else {
      s += "\\x" + hexByte(c);
    }
  }
  return s;
}

[[nodiscard]] std::string quoted(std::span<const std::uint8_t> bytes) {
  return "\"" + escaped(bytes, true) + "\"";
}

[[nodiscard]] std::string hexList(std::span<const std::uint8_t> bytes) {
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) s += ' ';
    s += hexByte(bytes[i]);
  }
  return s;
}

[[nodiscard]] std::string crcText(std::uint32_t crc) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += hexByte(static_cast<std::uint8_t>(crc >> shift));
  return s;
}

// Bytes of `size` in all as a token shows them: whole up to kShownWhole,
// else their first kShownStart and the CRC-32 of them all. `start` holds at
// least the first min(size, kShownWhole) of them.
template <typename Show>
[[nodiscard]] std::string shortForm(std::size_t size, std::span<const std::uint8_t> start,
                                    std::uint32_t crc, Show show) {
  if (size <= kShownWhole) return show(start.first(size));
  return show(start.first(kShownStart)) + " ... crc32 " + crcText(~crc);
}

[[nodiscard]] std::string payloadText(std::span<const std::uint8_t> p) {
  std::string s = std::to_string(p.size()) + " bytes";
  if (p.empty()) return s;
  const std::uint32_t crc = p.size() <= kShownWhole ? kCrcStart : crc32Update(kCrcStart, p);
  return s + ": " + shortForm(p.size(), p, crc, hexList);
}

[[nodiscard]] std::string textBytes(std::size_t size, std::span<const std::uint8_t> start,
                                    std::uint32_t crc) {
  return std::to_string(size) + " bytes: " + shortForm(size, start, crc, quoted);
}

// Shortest text that reads back as the same double, independent of the
// process locale.
[[nodiscard]] std::string number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// An arc's end on a grid of 2^-20 units, so that the rounding of the sine
// and cosine does not show (an end on a whole unit reads as one).
[[nodiscard]] double onGrid(double v) {
  constexpr double kGrid = 1 << 20;
  return std::round(v * kGrid) / kGrid;
}

[[nodiscard]] std::optional<double> parseNumber(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

[[nodiscard]] bool startsWithNoCase(std::span<const std::uint8_t> b, std::string_view word) {
  if (b.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (upper(b[i]) != word[i]) return false;
  }
  return true;
}

// The stream's bytes from the oldest one still wanted to the last one read,
// by their offsets in the stream. Reading ahead appends pieces; bytes before
// the mark set by release() are dropped when more are read.
class Window {
 public:
  explicit Window(ByteSource& in) : in_(in) {}

  // Whether the stream has a byte at `at` (reading on to it).
  [[nodiscard]] bool has(std::size_t at) { return at < end() || fill(at); }
  // Whether the stream has `n` bytes from `from`.
  [[nodiscard]] bool hasBytes(std::size_t from, std::size_t n) {
    if (n == 0) return true;
    if (n - 1 > std::numeric_limits<std::size_t>::max() - from) {
      (void)has(std::numeric_limits<std::size_t>::max());
      return false;
    }
    return has(from + n - 1);
  }
  // A byte has() answered for; it stays until release() passes it.
  [[nodiscard]] std::uint8_t operator[](std::size_t at) const { return buf_[at - base_]; }
  // Bytes has() answered for, valid until the next has().
  [[nodiscard]] std::span<const std::uint8_t> range(std::size_t from, std::size_t to) const {
    return std::span<const std::uint8_t>(buf_).subspan(from - base_, to - from);
  }
  // The offset after the last byte read so far.
  [[nodiscard]] std::size_t end() const { return base_ + buf_.size(); }
  // Bytes before `before` are no longer wanted.
  void release(std::size_t before) { keep_ = before; }
  // How many bytes the stream holds from `at` (at most end()), where its
  // source knows.
  [[nodiscard]] std::optional<std::size_t> leftFrom(std::size_t at) const {
    const auto more = in_.left();
    if (!more) return std::nullopt;
    return end() - at + *more;
  }
  // The n bytes from `at` (at most end()) moved into `into`: those the
  // window holds, the rest read from the source straight into `into`, so
  // that a long payload is held once. Bytes before at + n are gone after
  // it. False, `into` holding the bytes there were, when the stream ends
  // first.
  [[nodiscard]] bool take(std::size_t at, std::size_t n, Bytes& into) {
    const std::size_t held = std::min(n, end() - at);
    const auto from = buf_.begin() + static_cast<std::ptrdiff_t>(at - base_);
    into.assign(from, from + static_cast<std::ptrdiff_t>(held));
    if (held == n) return true;
    into.resize(n);
    std::size_t got = held;
    while (got < n && !eof_) {
      const std::size_t r = in_.read(std::span<std::uint8_t>(into).subspan(got));
      if (r == 0) eof_ = true;
      got += r;
    }
    into.resize(got);
    // Every byte the window held is used: it goes on after them.
    buf_.clear();
    base_ = keep_ = at + got;
    return got == n;
  }

 private:
  // A piece read at a time: large enough that reading costs one call for
  // many tokens, small beside the limits a big job is checked under.
  static constexpr std::size_t kPiece = std::size_t{1} << 18;

  bool fill(std::size_t at) {
    while (at >= end()) {
      if (eof_) return false;
      if (keep_ > base_) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(keep_ - base_));
        base_ = keep_;
      }
      const std::size_t old = buf_.size();
      buf_.resize(old + kPiece);
      const std::size_t n = in_.read(std::span<std::uint8_t>(buf_).subspan(old));
      buf_.resize(old + n);
      if (n == 0) eof_ = true;
    }
    return true;
  }

  ByteSource& in_;
  Bytes buf_;
  std::size_t base_ = 0;  // offset of buf_[0] in the stream
  std::size_t keep_ = 0;
  bool eof_ = false;
};

// The most bytes one encoded-polyline number can take before
// decodePeNumber gives its answer (13 five-bit digits fill 64 bits; the
// next one overflows).
constexpr std::size_t kPeNumberMost = 14;

// Bytes of a plain-text run folded into its CRC (and released) at a time.
constexpr std::size_t kTextFold = std::size_t{1} << 16;

constexpr std::size_t kNoHpgl = std::numeric_limits<std::size_t>::max();

class Reader {
 public:
  Reader(ByteSource& in, TokenSink& out, StartMode start) : w_(in), out_(out) {
    switch (start) {
      case StartMode::Pjl: mode_ = Mode::Pjl; break;
      case StartMode::Pcl: mode_ = Mode::Pcl; break;
      case StartMode::Hpgl: mode_ = Mode::Hpgl; break;
      case StartMode::Auto:
        mode_ = (w_.has(0) && (w_[0] == kEsc || w_[0] == '@')) ? Mode::Pjl : Mode::Hpgl;
        break;
    }
  }

  [[nodiscard]] bool run() {
    bool going = true;
    while (going && w_.has(pos_)) {
      w_.release(pos_);
      if (w_[pos_] == kEsc) {
        going = escape();
        continue;
      }
      switch (mode_) {
        case Mode::Pjl: going = pjl(); break;
        case Mode::Pcl: pclText(); break;
        case Mode::Hpgl:
          hpglFrom_ = pos_;
          going = hpgl();
          passHpgl();
          hpglFrom_ = kNoHpgl;
          break;
      }
    }
    flush();
    return ok_;
  }

 private:
  // The token last added is handed on when the next one comes (or the
  // stream ends), so that its maker can still fill it in.
  Token& add(TokenKind kind, std::size_t offset, std::string line) {
    flush();
    pending_ = Token{};
    pending_.kind = kind;
    pending_.offset = offset;
    pending_.line = std::move(line);
    hasPending_ = true;
    return pending_;
  }
  void emit(Token&& t) {
    flush();
    out_.token(std::move(t));
  }
  void flush() {
    if (!hasPending_) return;
    hasPending_ = false;
    out_.token(std::move(pending_));
  }

  void error(std::size_t offset, const std::string& what) {
    add(TokenKind::Error, offset, "ERROR at " + std::to_string(offset) + ": " + what);
    ok_ = false;
  }

  // The HP-GL/2 bytes read since the last hand-over.
  void passHpgl() {
    if (hpglFrom_ == kNoHpgl || hpglFrom_ == pos_) return;
    out_.hpgl(w_.range(hpglFrom_, pos_));
    hpglFrom_ = pos_;
  }
  // Everything before pos_ is read: a long instruction hands on its
  // HP-GL/2 bytes so far and lets them go.
  void commit() {
    passHpgl();
    w_.release(pos_);
  }

  [[nodiscard]] bool more() { return w_.has(pos_); }
  // Up to n bytes from pos_ (fewer where the stream ends).
  [[nodiscard]] std::span<const std::uint8_t> peek(std::size_t n) {
    (void)w_.hasBytes(pos_, n);
    return w_.range(pos_, std::min(w_.end(), pos_ + n));
  }
  [[nodiscard]] std::span<const std::uint8_t> range(std::size_t from, std::size_t to) const {
    return w_.range(from, to);
  }
  [[nodiscard]] std::optional<std::int64_t> peNumber(bool sevenBit) {
    std::size_t at = 0;
    const auto v = decodePeNumber(peek(kPeNumberMost), at, sevenBit);
    pos_ += at;
    return v;
  }

  // ---- PJL ----------------------------------------------------------------

  // One step in PJL mode: a line, the blank between lines, or the start of
  // the page-description data (which then reads as PCL).
  bool pjl() {
    const std::uint8_t c = w_[pos_];
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
      ++pos_;
      return true;
    }
    if (!startsWithNoCase(peek(4), "@PJL")) {
      mode_ = Mode::Pcl;
      return true;
    }
    const std::size_t start = pos_;
    std::size_t end = pos_;
    while (w_.has(end) && w_[end] != '\n') {
      if (end - start == kPjlLineMost) {
        error(start, "PJL line longer than " + std::to_string(kPjlLineMost) + " bytes");
        return false;
      }
      ++end;
    }
    if (!w_.has(end)) {
      error(start, "PJL line without its line feed");
      return false;
    }
    std::size_t textEnd = end;
    if (textEnd > start && w_[textEnd - 1] == '\r') --textEnd;
    const auto text = range(start, textEnd);
    add(TokenKind::Pjl, start, "PJL " + escaped(text, false));
    pos_ = end + 1;
    enterLanguage(text);
    return true;
  }

  // "@PJL ENTER LANGUAGE = name" switches to that language; HP-GL/2 by its
  // name, every other one read as PCL escapes.
  void enterLanguage(std::span<const std::uint8_t> line) {
    std::string words;
    for (std::uint8_t c : line) {
      if (c != ' ' && c != '\t') words += upper(c);
    }
    constexpr std::string_view kEnter = "@PJLENTERLANGUAGE=";
    if (words.rfind(kEnter, 0) != 0) return;
    mode_ = words.substr(kEnter.size()) == "HPGL2" ? Mode::Hpgl : Mode::Pcl;
  }

  // ---- PCL escapes ----------------------------------------------------------

  // Plain bytes up to the next escape, however many: folded into the CRC a
  // stretch at a time, the first kShownWhole kept for the line.
  void pclText() {
    const std::size_t start = pos_;
    std::size_t folded = start;
    std::uint32_t crc = kCrcStart;
    Bytes shown;
    const auto fold = [&] {
      const auto part = range(folded, pos_);
      crc = crc32Update(crc, part);
      const std::size_t keep = std::min(part.size(), kShownWhole - shown.size());
      shown.insert(shown.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(keep));
      folded = pos_;
      w_.release(pos_);
    };
    while (w_.has(pos_) && w_[pos_] != kEsc) {
      ++pos_;
      if (pos_ - folded == kTextFold) fold();
    }
    fold();
    add(TokenKind::Text, start, "TEXT " + textBytes(pos_ - start, shown, crc));
  }

  // Escapes whose value counts the data bytes that follow the parameter
  // character.
  [[nodiscard]] static bool carriesData(std::uint8_t ch, std::uint8_t group, char term) {
    if (term == 'W') return true;
    if (ch == '*' && group == 'b' && term == 'V') return true;  // a raster plane
    if (ch == '&' && group == 'p' && term == 'X') return true;  // transparent data
    return false;
  }

  // ESC at pos_. False when the stream cannot be read on.
  bool escape() {
    const std::size_t start = pos_;
    ++pos_;
    if (!more()) {
      error(start, "ESC at the end of the stream");
      return false;
    }
    const std::uint8_t ch = w_[pos_];
    if (ch >= 0x30 && ch <= 0x7E) {
      ++pos_;
      Token& t = add(TokenKind::Escape, start, std::string("ESC ") + static_cast<char>(ch));
      t.name = std::string(1, static_cast<char>(ch));
      return true;
    }
    if (ch < 0x21 || ch > 0x2F) {
      error(start, "ESC followed by byte " + hexByte(ch));
      return true;
    }
    ++pos_;
    std::uint8_t group = 0;
    if (more() && w_[pos_] >= 0x60 && w_[pos_] <= 0x7E) group = w_[pos_++];
    std::string prefix(1, static_cast<char>(ch));
    if (group != 0) prefix += static_cast<char>(group);
    // A combined escape carries several value/parameter pairs; each but the
    // last ends in a lower-case parameter character.
    for (;;) {
      const std::size_t valueStart = pos_;
      if (more() && (w_[pos_] == '+' || w_[pos_] == '-')) ++pos_;
      while (more() && (isDigit(w_[pos_]) || w_[pos_] == '.')) {
        if (pos_ - valueStart == kEscapeValueMost) {
          error(start, "value of ESC " + prefix + " longer than " +
                           std::to_string(kEscapeValueMost) + " bytes");
          return false;
        }
        ++pos_;
      }
      const auto valueBytes = range(valueStart, pos_);
      const std::string value(valueBytes.begin(), valueBytes.end());
      if (!more()) {
        error(start, "escape ESC " + prefix + value + " cut off");
        return false;
      }
      const std::uint8_t p = w_[pos_];
      const bool combined = p >= 0x60 && p <= 0x7E;
      if (!combined && (p < 0x40 || p > 0x5E)) {
        error(pos_, "escape ESC " + prefix + value + " followed by byte " + hexByte(p));
        return true;
      }
      ++pos_;
      const char term = upper(p);
      if (ch == '%' && group == 0 && term == 'X' && value == "-12345") {
        add(TokenKind::Uel, start, "UEL");
        mode_ = Mode::Pjl;
      } else {
        Token& t = add(TokenKind::Escape, start, "ESC " + prefix + value + term);
        t.name = prefix + term;
        t.params.push_back(value);
        if (carriesData(ch, group, term) && !payload(t, value)) return false;
        if (ch == '%' && group == 0 && term == 'A') mode_ = Mode::Pcl;
        if (ch == '%' && group == 0 && term == 'B') mode_ = Mode::Hpgl;
      }
      if (!combined) return true;
      // The pairs read are whole; the next one starts here.
      w_.release(pos_);
    }
  }

  // The data bytes of an escape whose value counts them.
  bool payload(Token& t, const std::string& value) {
    std::string_view digits = value;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::size_t count = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
      error(t.offset, "byte count \"" + value + "\" of ESC " + t.name + " is no whole number");
      return false;
    }
    // The count is checked before anything is read for it: a count past
    // the end of the stream, or past any sound payload, would have the
    // checker read (and hold) the rest of the job.
    const std::string announces = "ESC " + t.name + " announces " + std::to_string(count) + " bytes, ";
    if (const auto most = w_.leftFrom(pos_); most && count > *most) {
      error(t.offset, announces + std::to_string(*most) + " left");
      return false;
    }
    if (count > kPayloadMost) {
      error(t.offset, announces + "more than the " + std::to_string(kPayloadMost) +
                          " a payload may carry");
      return false;
    }
    if (!w_.take(pos_, count, t.payload)) {
      const std::size_t got = t.payload.size();
      t.payload.clear();
      error(t.offset, announces + std::to_string(got) + " left");
      return false;
    }
    t.line += " " + payloadText(t.payload);
    pos_ += count;
    return true;
  }

  // ---- HP-GL/2 --------------------------------------------------------------

  // One step in HP-GL/2 mode: a separator or one instruction. False when the
  // stream cannot be read on.
  bool hpgl() {
    const std::uint8_t c = w_[pos_];
    if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
      ++pos_;
      return true;
    }
    if (!isLetter(c)) {
      error(pos_, "byte " + hexByte(c) + " where an HP-GL/2 instruction belongs");
      ++pos_;
      return true;
    }
    if (!w_.has(pos_ + 1) || !isLetter(w_[pos_ + 1])) {
      error(pos_, "lone letter " + std::string(1, static_cast<char>(c)));
      ++pos_;
      return true;
    }
    const std::size_t start = pos_;
    std::string mnemonic{upper(c), upper(w_[pos_ + 1])};
    pos_ += 2;
    if (mnemonic == "PE") return encodedPolyline(start);
    if (mnemonic == "LB") return label(start);
    Token t;
    t.kind = TokenKind::Hpgl;
    t.offset = start;
    t.name = mnemonic;
    if ((mnemonic == "DT" || mnemonic == "SM") && more() && w_[pos_] != ';' && w_[pos_] != kEsc) {
      // The first parameter is one character, taken as it stands.
      t.params.push_back(std::string(1, static_cast<char>(w_[pos_])));
      t.line = quoted(range(pos_, pos_ + 1));
      if (mnemonic == "DT") labelEnd_ = w_[pos_];
      ++pos_;
    } else if (mnemonic == "DT") {
      labelEnd_ = kEtx;
    }
    if (!parameters(t)) return false;
    if (mnemonic == "IN" || mnemonic == "DF") labelEnd_ = kEtx;
    track(t);
    t.line = "HPGL " + mnemonic + (t.line.empty() && t.params.empty() ? "" : " ") + t.line;
    emit(std::move(t));
    return true;
  }

  // Parameters up to ";", the next instruction or an escape: numbers
  // (a sign also separates) and quoted strings, separated by commas or
  // white space. t.line gets them as written, joined by commas.
  bool parameters(Token& t) {
    for (;;) {
      while (more() && !beyond(t.offset) &&
             (w_[pos_] == ',' || w_[pos_] == ' ' || w_[pos_] == '\t' || w_[pos_] == '\r' ||
              w_[pos_] == '\n')) {
        ++pos_;
      }
      if (beyond(t.offset)) return tooLong(t.offset, t.name);
      if (!more()) return true;
      const std::uint8_t c = w_[pos_];
      if (c == ';') {
        ++pos_;
        return true;
      }
      if (isLetter(c) || c == kEsc) return true;
      const bool parameter = c == '"' || c == '+' || c == '-' || c == '.' || isDigit(c);
      if (parameter && t.params.size() == kParametersMost) {
        error(t.offset, t.name + " with more than " + std::to_string(kParametersMost) + " parameters");
        return false;
      }
      std::string shown;
      if (c == '"') {
        const std::size_t open = pos_++;
        while (more() && !beyond(t.offset) && w_[pos_] != '"') ++pos_;
        if (beyond(t.offset)) return tooLong(t.offset, t.name);
        if (!more()) {
          error(open, "quoted parameter of " + t.name + " not closed");
          return false;
        }
        const auto text = range(open + 1, pos_);
        ++pos_;
        t.params.emplace_back(text.begin(), text.end());
        shown = quoted(text);
      } else if (c == '+' || c == '-' || c == '.' || isDigit(c)) {
        const std::size_t from = pos_++;
        while (more() && !beyond(t.offset) && (isDigit(w_[pos_]) || w_[pos_] == '.')) ++pos_;
        if (beyond(t.offset)) return tooLong(t.offset, t.name);
        const auto text = range(from, pos_);
        t.params.emplace_back(text.begin(), text.end());
        shown = t.params.back();
      } else {
        error(pos_, "byte " + hexByte(c) + " in the parameters of " + t.name);
        ++pos_;
        continue;
      }
      if (!t.line.empty()) t.line += ',';
      t.line += shown;
    }
  }

  // Whether the instruction from `start` has passed kInstructionMost bytes.
  [[nodiscard]] bool beyond(std::size_t start) const { return pos_ - start > kInstructionMost; }
  bool tooLong(std::size_t start, const std::string& mnemonic) {
    error(start, mnemonic + " longer than " + std::to_string(kInstructionMost) + " bytes");
    return false;
  }

  // The pen position, so that encoded-polyline points can be shown
  // absolute: pen moves, and arcs about an absolute or relative centre,
  // which leave the pen at their end. Shapes that return the pen (circles,
  // rectangles, wedges) leave it as it was.
  void track(const Token& t) {
    const std::string& m = t.name;
    if (m == "IN") {
      x_ = y_ = 0;
      relative_ = false;
      return;
    }
    if ((m == "AA" || m == "AR") && t.params.size() >= 3) {
      const auto cx = parseNumber(t.params[0]);
      const auto cy = parseNumber(t.params[1]);
      const auto sweep = parseNumber(t.params[2]);
      if (!cx || !cy || !sweep) return;
      const double ox = m == "AR" ? x_ + *cx : *cx;
      const double oy = m == "AR" ? y_ + *cy : *cy;
      // Counter-clockwise for a positive sweep, the y axis pointing up.
      const double a = *sweep * std::numbers::pi / 180;
      const double dx = x_ - ox;
      const double dy = y_ - oy;
      x_ = onGrid(ox + dx * std::cos(a) - dy * std::sin(a));
      y_ = onGrid(oy + dx * std::sin(a) + dy * std::cos(a));
      return;
    }
    if (m == "PA") relative_ = false;
    if (m == "PR") relative_ = true;
    if (m != "PA" && m != "PR" && m != "PU" && m != "PD") return;
    for (std::size_t i = 0; i + 1 < t.params.size(); i += 2) {
      const auto x = parseNumber(t.params[i]);
      const auto y = parseNumber(t.params[i + 1]);
      if (!x || !y) return;
      x_ = relative_ ? x_ + *x : *x;
      y_ = relative_ ? y_ + *y : *y;
    }
  }

  bool label(std::size_t start) {
    std::size_t end = pos_;
    while (w_.has(end) && w_[end] != labelEnd_) {
      if (end - start >= kInstructionMost) return tooLong(start, "LB");
      ++end;
    }
    if (!w_.has(end)) {
      error(start, "label without its terminator " + hexByte(labelEnd_));
      return false;
    }
    const auto text = range(pos_, end);
    Token& t = add(TokenKind::Hpgl, start, "HPGL LB " + quoted(text));
    t.name = "LB";
    t.params.emplace_back(text.begin(), text.end());
    t.payload.assign(text.begin(), text.end());
    pos_ = end + 1;
    return true;
  }

  // PE: flags and coordinate pairs up to ";". Each pair is relative to the
  // pen position unless "=" precedes it; "<" lifts the pen for the next
  // pair only; "7" selects base-32 digits for the rest of the instruction;
  // ">" sets the fractional binary bits of the coordinates that follow.
  // A run of any length is read a point at a time.
  bool encodedPolyline(std::size_t start) {
    add(TokenKind::Hpgl, start, "HPGL PE").name = "PE";
    bool sevenBit = false;
    bool up = false;
    bool absolute = false;
    std::int64_t fraction = 0;
    for (;;) {
      commit();
      if (!more()) {
        error(start, "PE without its \";\"");
        return false;
      }
      const std::uint8_t c = w_[pos_];
      if (c == ';') {
        ++pos_;
        return true;
      }
      if (c == kEsc) {
        error(start, "PE without its \";\" before ESC");
        return true;
      }
      const std::size_t at = pos_;
      if (c == '<' || c == '=' || c == '7') {
        ++pos_;
        if (c == '<') up = true;
        if (c == '=') absolute = true;
        if (c == '7') {
          sevenBit = true;
          add(TokenKind::PeFlag, at, "PE 7bit").name = "7";
        }
        continue;
      }
      if (c == ':' || c == '>') {
        ++pos_;
        const auto v = peNumber(sevenBit);
        if (!v) return peResync(at, "PE flag value unreadable");
        if (c == '>' && (*v < -kMaxFractionBits || *v > kMaxFractionBits)) {
          return peResync(at, "PE fractional bits " + std::to_string(*v) + " out of range");
        }
        if (c == '>') fraction = *v;
        Token& t = add(TokenKind::PeFlag, at,
                       (c == ':' ? "PE pen " : "PE frac ") + std::to_string(*v));
        t.name = std::string(1, static_cast<char>(c));
        t.x = static_cast<double>(*v);
        continue;
      }
      if (c < 63) return peResync(at, "byte " + hexByte(c) + " in PE");
      const auto dx = peNumber(sevenBit);
      if (!dx) return peResync(at, "PE x coordinate unreadable");
      if (!more() || w_[pos_] < 63) return peResync(at, "PE point without its y");
      const auto dy = peNumber(sevenBit);
      if (!dy) return peResync(at, "PE y coordinate unreadable");
      const double fx = std::ldexp(static_cast<double>(*dx), static_cast<int>(-fraction));
      const double fy = std::ldexp(static_cast<double>(*dy), static_cast<int>(-fraction));
      x_ = absolute ? fx : x_ + fx;
      y_ = absolute ? fy : y_ + fy;
      Token& t = add(TokenKind::PePoint, at,
                     std::string("PE ") + (up ? "up " : "down ") + (absolute ? "=" : "") +
                         number(x_) + "," + number(y_));
      t.x = x_;
      t.y = y_;
      t.penUp = up;
      t.absolute = absolute;
      up = absolute = false;
    }
  }

  // After a broken PE: report it and read on after its ";".
  bool peResync(std::size_t at, const std::string& what) {
    error(at, what);
    while (more() && w_[pos_] != ';' && w_[pos_] != kEsc) {
      ++pos_;
      commit();
    }
    if (more() && w_[pos_] == ';') ++pos_;
    return true;
  }

  Window w_;
  TokenSink& out_;
  std::size_t pos_ = 0;
  Mode mode_ = Mode::Pjl;
  Token pending_;
  bool hasPending_ = false;
  bool ok_ = true;
  std::size_t hpglFrom_ = kNoHpgl;
  double x_ = 0, y_ = 0;
  bool relative_ = false;
  std::uint8_t labelEnd_ = kEtx;
};

// Collects what the reader hands on into a Result.
class Collect final : public TokenSink {
 public:
  explicit Collect(Result& r) : r_(r) {}
  void token(Token&& t) override { r_.tokens.push_back(std::move(t)); }
  void hpgl(std::span<const std::uint8_t> bytes) override {
    r_.hpgl.insert(r_.hpgl.end(), bytes.begin(), bytes.end());
  }

 private:
  Result& r_;
};

// Reads exactly into.size() bytes unless the stream ends first; the count read.
[[nodiscard]] std::size_t readFull(ByteSource& in, std::span<std::uint8_t> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    const std::size_t n = in.read(into.subspan(got));
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Reads and drops n bytes; false when the stream ends first.
[[nodiscard]] bool skip(ByteSource& in, std::size_t n) {
  std::array<std::uint8_t, 4096> scrap{};
  while (n > 0) {
    const std::size_t got = in.read(std::span(scrap).first(std::min(n, scrap.size())));
    if (got == 0) return false;
    n -= got;
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> decodePeNumber(std::span<const std::uint8_t> body, std::size_t& pos,
                                           bool sevenBit) {
  const unsigned bits = sevenBit ? 5 : 6;
  // Digits run from byte 63, terminating digits from 95 (7-bit form) or 191
  // (8-bit form), each range as long as the base.
  const unsigned base = 1u << bits;
  const unsigned lastFrom = sevenBit ? 95 : 191;
  std::uint64_t u = 0;
  unsigned shift = 0;
  std::size_t at = pos;
  for (;;) {
    if (at >= body.size()) return std::nullopt;
    const std::uint8_t c = body[at];
    std::uint64_t digit = 0;
    bool last = false;
    if (c >= 63 && c < 63 + base) {
      digit = c - 63u;
    } else if (c >= lastFrom && c < lastFrom + base) {
      digit = c - lastFrom;
      last = true;
    } else {
      return std::nullopt;
    }
    if (shift >= 64 || (shift != 0 && (digit >> (64 - shift)) != 0)) return std::nullopt;
    u |= digit << shift;
    shift += bits;
    ++at;
    if (last) break;
  }
  pos = at;
  const auto magnitude = static_cast<std::int64_t>(u >> 1);
  return (u & 1u) != 0 ? -magnitude : magnitude;
}

std::size_t SpanSource::read(std::span<std::uint8_t> into) {
  const std::size_t n = std::min(into.size(), bytes_.size());
  std::copy_n(bytes_.begin(), n, into.begin());
  bytes_ = bytes_.subspan(n);
  return n;
}

FileSource::FileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
    size_ = static_cast<std::size_t>(st.st_size);
}

std::optional<std::size_t> FileSource::left() const {
  if (!size_) return std::nullopt;
  return *size_ > read_ ? *size_ - read_ : 0;
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileSource::read(std::span<std::uint8_t> into) {
  if (fd_ < 0 || failed_) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, into.data(), into.size());
    if (n >= 0) {
      read_ += static_cast<std::size_t>(n);
      return static_cast<std::size_t>(n);
    }
    if (errno == EINTR) continue;
    failed_ = true;
    return 0;
  }
}

bool checkStream(ByteSource& in, TokenSink& out, StartMode start) {
  return Reader(in, out, start).run();
}

Result check(std::span<const std::uint8_t> stream, StartMode start) {
  Result r;
  SpanSource in(stream);
  Collect out(r);
  r.ok = checkStream(in, out, start);
  return r;
}

std::string render(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    out += t.line;
    out += '\n';
  }
  return out;
}

std::vector<std::string> tokenLines(std::string_view stream, StartMode start) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::vector<std::string> lines;
  for (Token& t : check({p, stream.size()}, start).tokens) lines.push_back(std::move(t.line));
  return lines;
}

std::optional<std::string> wrapFault(ByteSource& packets, std::size_t* dataBytes) {
  // A fault of the packet structure anywhere wins over a bad data packet
  // before it, as when the stream is split into packets first.
  std::optional<std::string> dataFault;
  std::size_t data = 0;
  std::size_t carried = 0;
  std::size_t offset = 0;
  std::array<std::uint8_t, jobattr_test::kPacketHead> head{};
  for (;;) {
    const std::size_t got = readFull(packets, head);
    if (got == 0) break;
    std::string error;
    const auto h = jobattr_test::readHead(std::span(head).first(got), offset, &error);
    if (!h) return error;
    std::size_t body = h->length;
    if (h->op == jobattr_test::kDataOp) {
      std::uint8_t lead = 0;
      const std::size_t leadGot = body == 0 ? 0 : readFull(packets, std::span(&lead, 1));
      if (leadGot < std::min<std::size_t>(body, 1)) return jobattr_test::bodyPastEnd(offset, h->length);
      if (!jobattr_test::dataPacketSound(h->flags, std::span(&lead, leadGot)) && !dataFault) {
        dataFault = "a data packet lacks its lead byte or has a bad flag";
      }
      body -= leadGot;
      carried += body;
      ++data;
    }
    if (!skip(packets, body)) return jobattr_test::bodyPastEnd(offset, h->length);
    offset += jobattr_test::kPacketHead + h->length;
  }
  if (packets.failed()) return std::string("the stream could not be read");
  if (dataFault) return dataFault;
  if (data == 0) return std::string("no data packet");
  if (dataBytes != nullptr) *dataBytes = carried;
  return std::nullopt;
}

std::size_t UnwrappedSource::read(std::span<std::uint8_t> into) {
  if (into.empty()) return 0;
  while (left_ == 0) {
    if (failed_) return 0;
    std::array<std::uint8_t, jobattr_test::kPacketHead> head{};
    const std::size_t got = readFull(packets_, head);
    if (got == 0) return 0;
    const auto h = jobattr_test::readHead(std::span(head).first(got), 0);
    if (!h) {
      failed_ = true;
      return 0;
    }
    if (h->op != jobattr_test::kDataOp) {
      failed_ = !skip(packets_, h->length);
      continue;
    }
    // The lead byte; wrapFault() has seen it and the flags.
    std::uint8_t lead = 0;
    if (h->length == 0 || readFull(packets_, std::span(&lead, 1)) != 1) {
      failed_ = true;
      return 0;
    }
    left_ = h->length - 1;
  }
  const std::size_t n = packets_.read(into.first(std::min(into.size(), left_)));
  if (n == 0) failed_ = true;
  left_ -= n;
  if (dataLeft_) *dataLeft_ -= std::min(n, *dataLeft_);
  return n;
}

std::optional<Bytes> unwrapJob(std::span<const std::uint8_t> stream, std::string* error) {
  SpanSource scan(stream);
  if (auto fault = wrapFault(scan)) {
    if (error != nullptr) *error = std::move(*fault);
    return std::nullopt;
  }
  SpanSource packets(stream);
  UnwrappedSource in(packets);
  Bytes out;
  std::array<std::uint8_t, 1 << 16> piece{};
  for (std::size_t n = in.read(piece); n != 0; n = in.read(piece)) {
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

bool looksWrapped(std::span<const std::uint8_t> stream) {
  SpanSource scan(stream);
  return !wrapFault(scan).has_value();
}

}  // namespace jobcheck
