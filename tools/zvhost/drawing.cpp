// The drawing file reader (format at the top of drawing.h).
#include "drawing.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

namespace zvhost {

namespace {

// One word of a physical line. `quoted` marks words written in quotes: keywords, numbers and
// option names refuse them even when the text matches. `line` feeds error messages.
struct Token {
  std::string text;
  bool quoted = false;
  int line = 0;
};

// Thrown inside the reader only; readDrawingText turns it into its answer.
struct Refusal {
  int line;
  std::string what;
  // Set only when a relative image name is not found beside the drawing, so a caller can tell that
  // case from other refusals.
  bool picture_missing = false;
};

// Never returns. Every refusal unwinds to readDrawingText, which turns it into a DrawingError.
[[noreturn]] void refuse(int line, std::string what) { throw Refusal{line, std::move(what)}; }

// Wraps text in double quotes for messages without escaping any quotes inside it.
std::string quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Splits one physical line into words. Throws for a quoted text that does not
// end, an unknown escape or a control character.
void splitLine(std::string_view text, int line, std::vector<Token>& out) {
  // The whole line is checked before splitting, so tab is the only control character allowed
  // anywhere, even inside quotes. For example, byte 0x1B is refused as "a control character (byte
  // 0x1B)".
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", u);
      refuse(line, std::string("a control character (byte ") + hex + ")");
    }
  }
  std::size_t i = 0;
  const auto blank = [&](std::size_t at) { return text[at] == ' ' || text[at] == '\t'; };
  while (i < text.size()) {
    if (blank(i)) {
      ++i;
      continue;
    }
    // A '#' at the start of a word ends the line as a comment. Inside a quoted text or in the
    // middle of a word it is kept.
    if (text[i] == '#') return;
    Token token;
    token.line = line;
    if (text[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (i >= text.size()) break;
          const char e = text[i++];
          if (e != '"' && e != '\\') refuse(line, std::string("unknown escape \"\\") + e + "\"");
          token.text += e;
        } else {
          token.text += c;
        }
      }
      if (!closed) refuse(line, "a quoted text does not end");
      // A closing quote must be followed by a blank or the line's end, so "ab"cd is refused
      // instead of being split.
      if (i < text.size() && !blank(i)) refuse(line, "a quoted text runs into the next word");
    } else {
      while (i < text.size() && !blank(i)) token.text += text[i++];
    }
    out.push_back(std::move(token));
  }
}

}  // namespace

// ---- values ---------------------------------------------------------------------

bool parseDrawingInteger(std::string_view text, long long& value) {
  // Accepts an optional leading minus, then an optional 0x or 0X prefix followed by at least one
  // hex digit. "-0x10" gives -16, while "+5", "--5" and "0x" alone return false.
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty() || digits.front() == '-' || digits.front() == '+') return false;
  unsigned long long magnitude = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (end != digits.data() + digits.size()) return false;
  constexpr unsigned long long kMax = 0x7FFFFFFFFFFFFFFFull;
  // Too-large magnitudes saturate instead of failing. "99999999999999999999" gives
  // 9223372036854775807, and with a minus it gives -9223372036854775807. Callers' range checks
  // then refuse them, quoting the text as written.
  if (ec == std::errc::result_out_of_range || magnitude > kMax)
    magnitude = kMax;
  else if (ec != std::errc())
    return false;
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

// Fixed notation only. "2.5" and "-3" parse, but "1e3" leaves "e3" unread and fails, and a leading
// '+' fails too. The isfinite check rejects infinity and NaN.
bool parseDrawingNumber(std::string_view text, double& value) {
  if (text.empty() || text.front() == '+') return false;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

namespace {

// A quoted token is never an integer, even "5" in quotes. The bounds are inclusive.
long long integer(const Token& t, long long min, long long max, std::string_view what) {
  long long v = 0;
  if (t.quoted || !parseDrawingInteger(t.text, v))
    refuse(t.line, quote(t.text) + " is not an integer");
  if (v < min || v > max)
    refuse(t.line, std::string(what) + " " + t.text + " is out of range " + std::to_string(min) +
                       ".." + std::to_string(max));
  return v;
}

// The range message prints the bounds cast to whole numbers, so callers pass whole bounds.
double real(const Token& t, double min, double max, std::string_view what) {
  double v = 0;
  if (t.quoted || !parseDrawingNumber(t.text, v))
    refuse(t.line, quote(t.text) + " is not a number");
  if (v < min || v > max)
    refuse(t.line, std::string(what) + " " + t.text + " is out of range " +
                       std::to_string(static_cast<long long>(min)) + ".." +
                       std::to_string(static_cast<long long>(max)));
  return v;
}

// The comma-separated parts of a word ("1,2" -> "1", "2"); `count` exactly.
[[nodiscard]] std::vector<Token> tokenParts(const Token& t, std::size_t count) {
  std::vector<Token> parts;
  if (t.quoted) return parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = t.text.find(',', from);
    parts.push_back(
        {t.text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), false,
         t.line});
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (parts.size() != count) parts.clear();
  return parts;
}

// Both coordinates must lie within plus or minus kMaxDrawingCoordinate.
IntPoint integerPoint(const Token& t) {
  const auto parts = tokenParts(t, 2);
  if (parts.empty()) refuse(t.line, quote(t.text) + " is not a point X,Y");
  return {static_cast<int>(
              integer(parts[0], -kMaxDrawingCoordinate, kMaxDrawingCoordinate, "coordinate")),
          static_cast<int>(
              integer(parts[1], -kMaxDrawingCoordinate, kMaxDrawingCoordinate, "coordinate"))};
}

RealPoint decimalPoint(const Token& t) {
  const auto parts = tokenParts(t, 2);
  if (parts.empty()) refuse(t.line, quote(t.text) + " is not a point X,Y");
  return {real(parts[0], -kMaxDrawingCoordinate, kMaxDrawingCoordinate, "coordinate"),
          real(parts[1], -kMaxDrawingCoordinate, kMaxDrawingCoordinate, "coordinate")};
}

// Both dimensions run from 1 to kMaxDrawingCoordinate, so a zero-width size is refused.
IntPoint extent(const Token& t, std::string_view what) {
  const auto parts = tokenParts(t, 2);
  if (parts.empty()) refuse(t.line, quote(t.text) + " is not a size W,H");
  return {static_cast<int>(integer(parts[0], 1, kMaxDrawingCoordinate, what)),
          static_cast<int>(integer(parts[1], 1, kMaxDrawingCoordinate, what))};
}

// Three parts, each 0..255, for example "255,128,0".
Rgb colour(const Token& t) {
  const auto parts = tokenParts(t, 3);
  if (parts.empty()) refuse(t.line, quote(t.text) + " is not a colour R,G,B");
  return {static_cast<std::uint8_t>(integer(parts[0], 0, 255, "colour value")),
          static_cast<std::uint8_t>(integer(parts[1], 0, 255, "colour value")),
          static_cast<std::uint8_t>(integer(parts[2], 0, 255, "colour value"))};
}

// Only the unquoted lowercase words are accepted; "True" is refused.
bool boolean(const Token& t) {
  if (!t.quoted && t.text == "true") return true;
  if (!t.quoted && t.text == "false") return false;
  refuse(t.line, quote(t.text) + " is not true or false");
}

// ---- lines ----------------------------------------------------------------------

struct Line {
  // One logical line after its continuations are joined. `line` is the number of its first
  // physical line, and `keyword` is its first word, removed from `args`.
  int line = 0;
  std::string keyword;
  std::vector<Token> args;
};

// An option's word and the count of values that must follow it.
struct Option {
  const char* name;
  std::size_t values;
};

// Named options after the positional words: each at most once, with its
// values (empty when absent). `syntax` is the line's form for the message.
std::vector<std::vector<Token>> lineOptions(const Line& l, std::size_t from,
                                        std::span<const Option> known, const char* syntax) {
  // `found` is indexed like `known`, and options may come in any order. With known
  // {source,1},{settings,2} and args "A4 settings true 3" read from index 1, found[0] stays empty
  // and found[1] holds "true","3". An unknown or quoted word, or too few values, gives the syntax
  // message.
  std::vector<std::vector<Token>> found(known.size());
  std::vector<bool> seen(known.size(), false);
  std::size_t i = from;
  while (i < l.args.size()) {
    const Token& name = l.args[i];
    std::size_t k = 0;
    while (k < known.size() && (name.quoted || name.text != known[k].name)) ++k;
    if (k == known.size() || i + 1 + known[k].values > l.args.size())
      refuse(name.line, std::string("expected: ") + syntax);
    if (seen[k]) refuse(name.line, quote(name.text) + " is given twice");
    seen[k] = true;
    found[k].assign(l.args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                    l.args.begin() + static_cast<std::ptrdiff_t>(i + 1 + known[k].values));
    i += 1 + known[k].values;
  }
  return found;
}

// Builds `m_out` line by line. dispatch sets `m_syntax` before each handler runs, and
// `m_pixels_left` is one pixel budget passed to every image line of a single read.
class Reader {
 public:
  Reader(std::string folder, Drawing& out, ImagePixels pixels)
      : m_folder(std::move(folder)), m_out(out), m_pixels(pixels) {}

  // The size is checked before any line is read, so an oversized file is refused without parsing.
  void read(std::string_view text) {
    if (text.size() > kMaxDrawingBytes) {
      // Name the line where the limit is passed.
      const auto lines = std::count(text.begin(), text.begin() + kMaxDrawingBytes, '\n');
      refuse(static_cast<int>(lines) + 1,
             "the file is larger than " + std::to_string(kMaxDrawingBytes) + " bytes");
    }
    int number = 0;
    std::size_t at = 0;
    Line pending;
    bool continues = false;
    bool first = true;
    // Splits on '\n'. The trailing '\r' is removed only after the length check, so in CRLF files
    // it counts toward the line limit.
    while (at < text.size()) {
      const std::size_t nl = text.find('\n', at);
      std::string_view physical =
          text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
      at = nl == std::string_view::npos ? text.size() : nl + 1;
      ++number;
      if (physical.size() > kMaxDrawingLineBytes)
        refuse(number,
               "the line is longer than " + std::to_string(kMaxDrawingLineBytes) + " bytes");
      if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
      std::vector<Token> words;
      splitLine(physical, number, words);
      // The very first physical line must be exactly the two unquoted words ZVDRAW and 1. A blank
      // or comment-only first line is refused too.
      if (first) {
        first = false;
        if (words.size() != 2 || words[0].quoted || words[0].text != "ZVDRAW" || words[1].quoted ||
            words[1].text != "1")
          refuse(number, "the first line must be \"ZVDRAW 1\"");
        continue;
      }
      // A blank or comment-only line is skipped between logical lines. After a continuation it
      // instead has no words, which ends the pending line and dispatches it.
      if (!continues) {
        if (words.empty()) continue;
        pending = Line{number, words[0].text, {}};
        if (words[0].quoted) refuse(number, "a line starts with a keyword, not a quoted text");
        words.erase(words.begin());
      }
      // Only a final unquoted "\" continues the line; a quoted "\\" is ordinary text.
      continues = !words.empty() && !words.back().quoted && words.back().text == "\\";
      if (continues) words.pop_back();
      pending.args.insert(pending.args.end(), std::make_move_iterator(words.begin()),
                          std::make_move_iterator(words.end()));
      // Point lists grow over continued lines; stop them as soon as they
      // pass the limit rather than at the end of the list.
      if (pending.args.size() > kMaxDrawingPoints + 1)
        refuse(number, "more than " + std::to_string(kMaxDrawingPoints) + " points");
      if (!continues) dispatch(pending);
    }
    if (first) refuse(1, "the first line must be \"ZVDRAW 1\"");
    if (continues) refuse(number, "the last line goes on with \"\\\" into nothing");
  }

 private:
  // Maps a keyword to its member-function handler and the syntax shown by "expected:" messages.
  struct Keyword {
    const char* name;
    void (Reader::*handle)(const Line&);
    const char* syntax;
  };

  static const Keyword kKeywords[];

  void dispatch(const Line& l);

  // Uses the syntax of the keyword now being handled, which dispatch sets.
  [[noreturn]] void syntax(const Line& l) const {
    refuse(l.line, std::string("expected: ") + m_syntax);
  }
  void count(const Line& l, std::size_t n) const {
    if (l.args.size() != n) syntax(l);
  }
  template <class T>
  void once(const std::optional<Lined<T>>& slot, const Line& l) const {
    if (slot)
      refuse(l.line, "a second " + quote(l.keyword) + " line (the first is line " +
                         std::to_string(slot->line) + ")");
  }

  // ---- job lines ----

  void document(const Line& l) {
    // Exactly one argument. It may be quoted, so the document name can contain blanks.
    once(m_out.document, l);
    count(l, 1);
    m_out.document = Lined<std::string>{l.line, l.args[0].text};
  }

  void media(const Line& l) {
    once(m_out.media, l);
    if (l.args.empty()) syntax(l);
    // The size comes first; settings takes a boolean and an integer in the 32-bit signed range.
    static constexpr Option kOptions[] = {{"source", 1}, {"settings", 2}};
    const auto options = lineOptions(l, 1, kOptions, m_syntax);
    MediaChoice media;
    media.size = l.args[0].text;
    if (!options[0].empty()) media.source = options[0][0].text;
    if (!options[1].empty())
      media.settings = SourceSettings{
          boolean(options[1][0]),
          static_cast<int>(integer(options[1][1], INT32_MIN, INT32_MAX, "source option"))};
    m_out.media = Lined<MediaChoice>{l.line, std::move(media)};
  }

  void resolution(const Line& l) {
    once(m_out.resolution, l);
    if (l.args.empty()) syntax(l);
    // "images" takes three values: two image kinds in 0..255 and a raster quality in 0..100,
    // stored in image_values in that order.
    static constexpr Option kOptions[] = {{"images", 3}};
    const auto options = lineOptions(l, 1, kOptions, m_syntax);
    m_out.resolution = Lined<std::string>{l.line, l.args[0].text};
    if (!options[0].empty()) {
      m_out.image_values[0] = static_cast<int>(integer(options[0][0], 0, 255, "image kind"));
      m_out.image_values[1] = static_cast<int>(integer(options[0][1], 0, 255, "image kind"));
      m_out.image_values[2] = static_cast<int>(integer(options[0][2], 0, 100, "raster quality"));
    }
  }

  void port(const Line& l) {
    once(m_out.port, l);
    if (l.args.empty()) syntax(l);
    static constexpr Option kOptions[] = {{"kind", 1}};
    const auto options = lineOptions(l, 1, kOptions, m_syntax);
    PortChoice port{l.args[0].text, std::nullopt};
    if (!options[0].empty())
      port.kind = static_cast<int>(integer(options[0][0], 0, 255, "port kind"));
    m_out.port = Lined<PortChoice>{l.line, std::move(port)};
  }

  // Unlike the job lines above, "set" may repeat and is kept in file order. Both words are stored
  // as text and are not checked here.
  void set(const Line& l) {
    count(l, 2);
    m_out.settings.push_back({l.line, l.args[0].text, l.args[1].text});
  }

  void cancelAfter(const Line& l) {
    once(m_out.cancel_after, l);
    count(l, 1);
    m_out.cancel_after =
        Lined<long>{l.line, static_cast<long>(integer(l.args[0], 1, 1000000000, "query count"))};
  }

  // ---- drawing lines ----

  void renditionLine(const Line& l) {
    // At least one word is required, and every word must be an option, since lineOptions starts at
    // index 0. Options not given stay unset in the Rendition.
    if (l.args.empty()) syntax(l);
    static constexpr Option kOptions[] = {{"line", 1},    {"fill", 1},     {"pen", 1},
                                          {"width", 1},   {"cap", 1},      {"join", 1},
                                          {"pattern", 1}, {"fill-kind", 1}, {"scale", 1},
                                          {"adaptive", 1}};
    const auto o = lineOptions(l, 0, kOptions, m_syntax);
    Rendition r;
    if (!o[0].empty()) r.line_colour = colour(o[0][0]);
    if (!o[1].empty()) r.fill_colour = colour(o[1][0]);
    const auto number = [&](std::size_t i, long long max, const char* what,
                            std::optional<int>& slot) {
      if (!o[i].empty()) slot = static_cast<int>(integer(o[i][0], 0, max, what));
    };
    number(2, 255, "pen", r.pen);
    number(3, 65535, "width", r.width);
    number(4, 3, "cap", r.cap);
    number(5, 3, "join", r.join);
    number(6, 20, "pattern", r.pattern);
    number(7, 255, "fill kind", r.fill_kind);
    if (!o[8].empty()) r.scale = real(o[8][0], 0, 1000, "pattern scale");
    if (!o[9].empty()) r.adaptive = boolean(o[9][0]);
    m_out.items.push_back({l.line, r});
  }

  // With formWord, the first word must be "dci" (integer points) or "dc" (decimal points). Without
  // it, as for polytriangle, the points are always integers.
  void points(const Line& l, Shape shape, bool formWord, std::size_t minimum) {
    std::size_t first = 0;
    bool dc = false;
    if (formWord) {
      if (l.args.empty() || l.args[0].quoted || (l.args[0].text != "dci" && l.args[0].text != "dc"))
        syntax(l);
      dc = l.args[0].text == "dc";
      first = 1;
    }
    // Cannot underflow: with formWord, args were checked to be non-empty above.
    const std::size_t count = l.args.size() - first;
    // The message names the line of the first point past the limit, which can be a continuation
    // line.
    if (count > kMaxDrawingPoints)
      refuse(l.args[first + kMaxDrawingPoints].line,
             "more than " + std::to_string(kMaxDrawingPoints) + " points");
    if (count < minimum)
      refuse(l.line, l.keyword + " needs at least " + std::to_string(minimum) + " points");
    PointList list;
    list.shape = shape;
    for (std::size_t i = first; i < l.args.size(); ++i) {
      if (dc)
        list.dc.push_back(decimalPoint(l.args[i]));
      else
        list.dci.push_back(integerPoint(l.args[i]));
    }
    m_out.items.push_back({l.line, std::move(list)});
  }
  void polyline(const Line& l) { points(l, Shape::Polyline, true, 2); }
  void polygon(const Line& l) { points(l, Shape::Polygon, true, 3); }
  void polytriangle(const Line& l) { points(l, Shape::Polytriangle, false, 3); }

  void dotLine(const Line& l) {
    count(l, 1);
    m_out.items.push_back({l.line, Dot{integerPoint(l.args[0])}});
  }

  // Four positional words: centre, half axes of at least 1 each, and start and end angles within
  // plus or minus 720 degrees. A rotation is optional.
  void arcLine(const Line& l) {
    if (l.args.size() < 4) syntax(l);
    static constexpr Option kOptions[] = {{"rotation", 1}};
    const auto o = lineOptions(l, 4, kOptions, m_syntax);
    Arc arc;
    arc.centre = integerPoint(l.args[0]);
    arc.axes = extent(l.args[1], "half axis");
    arc.start_degrees = real(l.args[2], -720, 720, "angle");
    arc.end_degrees = real(l.args[3], -720, 720, "angle");
    if (!o[0].empty()) arc.rotation_degrees = real(o[0][0], -720, 720, "angle");
    m_out.items.push_back({l.line, arc});
  }

  // "clip none" adds a Clip with an empty contour. Otherwise the line needs 3 to kMaxDrawingPoints
  // decimal points.
  void clipLine(const Line& l) {
    if (l.args.size() == 1 && !l.args[0].quoted && l.args[0].text == "none") {
      m_out.items.push_back({l.line, Clip{}});
      return;
    }
    if (l.args.size() > kMaxDrawingPoints)
      refuse(l.args[kMaxDrawingPoints].line,
             "more than " + std::to_string(kMaxDrawingPoints) + " points");
    if (l.args.size() < 3) refuse(l.line, "clip needs at least 3 points or none");
    Clip clip;
    for (const Token& t : l.args) clip.contour.push_back(decimalPoint(t));
    m_out.items.push_back({l.line, std::move(clip)});
  }

  void imageLine(const Line& l) {
    if (l.args.size() < 2) syntax(l);
    struct KindName {
      const char* name;
      ImageKind kind;
    };
    static constexpr KindName kKinds[] = {
        {"rgb", ImageKind::Rgb32}, {"index", ImageKind::Index8}, {"bitonal", ImageKind::Bitonal}};
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) {
      return !l.args[0].quoted && l.args[0].text == k.name;
    });
    if (kind == std::end(kKinds)) syntax(l);
    // "image" and "shared" share this handler; only "shared" allows format and transparent, and
    // both require "at".
    const bool shared = l.keyword == "shared";
    static constexpr Option kOptions[] = {{"at", 1}, {"size", 1}, {"format", 1}, {"transparent", 1}};
    const auto o = lineOptions(l, 2, kOptions, m_syntax);
    if (o[0].empty() || (!shared && (!o[2].empty() || !o[3].empty()))) syntax(l);
    Image image;
    const IntPoint at = integerPoint(o[0][0]);
    const std::optional<IntPoint> size =
        o[1].empty() ? std::nullopt : std::optional<IntPoint>(extent(o[1][0], "size"));
    const std::string& file = l.args[1].text;
    if (file.empty()) refuse(l.line, "the image file name is empty");
    const std::filesystem::path given(file);
    // Relative names are resolved against the drawing's folder.
    const std::string path =
        given.is_absolute() ? file : (std::filesystem::path(m_folder) / given).string();
    std::string why;
    // In deferred mode the PNG is only checked; otherwise its pixels are read. Both calls get the
    // remaining pixel budget.
    const bool read = m_pixels == ImagePixels::Deferred
                          ? checkPngImage(path, kind->kind, m_pixels_left, image, why)
                          : readPngImage(path, kind->kind, m_pixels_left, image, why);
    if (!read) {
      // A relative name that is not there: the reader looked beside the
      // drawing, which the line says (a caller may say where such pictures are).
      std::error_code ec;
      // A missing relative file is refused with picture_missing set. Any other failure is an
      // ordinary refusal.
      if (!given.is_absolute() &&
          std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found)
        throw Refusal{l.line, imageRefusal(file, why + "; pictures are looked for beside the drawing"),
                      true};
      refuse(l.line, imageRefusal(file, why));
    }
    if (m_pixels == ImagePixels::Deferred) image.picture = pictureOf(path, kind->kind, l.line, file);
    image.at = at;
    // Without "size", the image is drawn at its own pixel width and height.
    image.size = size ? *size : IntPoint{image.width, image.height};
    image.shared = shared;
    if (!o[2].empty()) image.format_code = static_cast<int>(integer(o[2][0], 0, 255, "format"));
    if (!o[3].empty()) image.transparent = boolean(o[3][0]);
    m_out.items.push_back({l.line, std::move(image)});
  }

  // The drawing's picture of this file and kind, one more line drawing it.
  int pictureOf(const std::string& path, ImageKind kind, int line, const std::string& file) {
    // Searches linearly for a picture with the same resolved path and kind. A match counts one
    // more use and keeps the line and name of its first use.
    for (std::size_t i = 0; i < m_out.pictures.size(); ++i) {
      Picture& p = m_out.pictures[i];
      if (p.path == path && p.kind == kind) {
        ++p.uses;
        return static_cast<int>(i);
      }
    }
    m_out.pictures.push_back({path, kind, line, file, 1});
    return static_cast<int>(m_out.pictures.size() - 1);
  }

  std::string m_folder;
  Drawing& m_out;
  ImagePixels m_pixels;
  const char* m_syntax = "";
  std::uint64_t m_pixels_left = kMaxDrawingImagePixels;
};

// Names are unique, so order does not matter. The two image keywords map to one handler, which
// tells them apart by keyword.
const Reader::Keyword Reader::kKeywords[] = {
    {"document", &Reader::document, "document TEXT"},
    {"media", &Reader::media, "media SIZE [source NAME] [settings BOOL N]"},
    {"resolution", &Reader::resolution, "resolution NAME [images K C Q]"},
    {"port", &Reader::port, "port NAME [kind N]"},
    {"set", &Reader::set, "set KEY VALUE"},
    {"cancel-after", &Reader::cancelAfter, "cancel-after N"},
    {"rendition", &Reader::renditionLine,
     "rendition [line R,G,B] [fill R,G,B] [pen N] [width N] [cap N] [join N] [pattern N] "
     "[fill-kind N] [scale F] [adaptive BOOL]"},
    {"clip", &Reader::clipLine, "clip X,Y X,Y X,Y ... | clip none"},
    {"polyline", &Reader::polyline, "polyline dci|dc X,Y X,Y ..."},
    {"polygon", &Reader::polygon, "polygon dci|dc X,Y X,Y X,Y ..."},
    {"polytriangle", &Reader::polytriangle, "polytriangle X,Y X,Y X,Y ..."},
    {"dot", &Reader::dotLine, "dot X,Y"},
    {"arc", &Reader::arcLine, "arc X,Y RX,RY START END [rotation R]"},
    {"image", &Reader::imageLine, "image rgb|index|bitonal FILE at X,Y [size W,H]"},
    {"shared", &Reader::imageLine,
     "shared rgb|index|bitonal FILE at X,Y [size W,H] [format N] [transparent BOOL]"},
};

// An unknown keyword is refused with the number of its logical line's first physical line.
void Reader::dispatch(const Line& l) {
  for (const Keyword& k : kKeywords) {
    if (l.keyword == k.name) {
      m_syntax = k.syntax;
      (this->*k.handle)(l);
      return;
    }
  }
  refuse(l.line, "unknown keyword " + quote(l.keyword));
}

// The whole file, at most one byte past the limit (so that the reader can
// tell a file that is too large); false with the system's reason.
[[nodiscard]] bool slurp(const std::string& path, std::string& text, std::string& why) {
  // Reads at most kMaxDrawingBytes + 1 bytes, so the reader can still see that a file is too large
  // without loading all of it.
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    why = std::strerror(errno);
    return false;
  }
  text.clear();
  char chunk[65536];
  // Each read asks for the smaller of the chunk size and what remains to that limit. A short read
  // ends the loop, and ferror then tells an error from end of file.
  while (text.size() <= kMaxDrawingBytes) {
    const std::size_t want = std::min(sizeof chunk, kMaxDrawingBytes + 1 - text.size());
    const std::size_t got = std::fread(chunk, 1, want, file.get());
    text.append(chunk, got);
    if (got < want) break;
  }
  if (std::ferror(file.get())) {
    // A failed read may leave errno at 0; EIO stands in so the reason is never "Success".
    why = std::strerror(errno ? errno : EIO);
    return false;
  }
  return true;
}

}  // namespace

std::string formatDrawingError(const std::string& file, const DrawingError& error) {
  return error.line > 0 ? file + ":" + std::to_string(error.line) + ": " + error.what
                        : file + ": " + error.what;
}

std::string imageRefusal(std::string_view file, std::string_view why) {
  return "the image " + quote(file) + " " + std::string(why);
}

bool readDrawingText(std::string_view text, const std::string& folder, Drawing& out,
                     DrawingError& error, ImagePixels pixels) {
  // `out` is reset first. A refused read leaves only what was read before the refusal, and `error`
  // says where it stopped.
  out = Drawing{};
  try {
    Reader(folder, out, pixels).read(text);
    return true;
  } catch (const Refusal& r) {
    error = {r.line, r.what, r.picture_missing};
  } catch (const std::bad_alloc&) {
    error = {0, "not enough memory to read it"};
  }
  return false;
}

bool readDrawing(const std::string& path, Drawing& out, DrawingError& error, ImagePixels pixels) {
  std::string text, why;
  // errno is cleared so that slurp reports the reason of this open or read, not an earlier one.
  errno = 0;
  if (!slurp(path, text, why)) {
    error = {0, "cannot be read (" + why + ")"};
    return false;
  }
  // Images are looked for beside the drawing; a bare file name uses "." as its folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return readDrawingText(text, folder.empty() ? "." : folder, out, error, pixels);
}

}  // namespace zvhost
