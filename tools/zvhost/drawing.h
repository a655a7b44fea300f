#pragma once
// The test host's drawing file: what one plot holds (the job's set-up and
// the primitives to draw), read from a small text format of our own, and its
// checks against the capabilities of a loaded plotter definition.
//
// The drawing text format (UTF-8, line by line, strict):
//
//   ZVDRAW 1                              first line, always
//   # comment                             blank lines and comments anywhere;
//                                         "#" starts a comment where a word
//                                         could start
//
// Words are separated by spaces or tabs. A word holding spaces is quoted:
// "600 x 600 dpi, colour", with the escapes \" and \\ inside. A line whose
// last word is a lone \ goes on with the next line (for long point lists).
//
// Job lines, each at most once except "set":
//
//   document TEXT                          the document (job) name
//   media SIZE [source NAME] [settings BOOL N]
//                                          a media size of the capabilities,
//                                          the media source ("P0".."P3") and
//                                          the source settings: a boolean
//                                          (true/false) and an integer
//   resolution NAME [images K C Q]         a resolution/colour/memory entry
//                                          of the capabilities, with the
//                                          image values of its plot set-up:
//                                          the raster image kind of images
//                                          (K) and of one-colour images (C),
//                                          0..255 (the device draws shared
//                                          images of kinds 1..6), and the
//                                          raster quality Q, 0..100; without
//                                          them 0, 0 and 50
//   port NAME [kind N]                     the plotter port and its kind
//                                          (0..255)
//   set KEY VALUE                          a custom item that the custom
//                                          capabilities declare; VALUE as
//                                          the declared kind: an integer
//                                          (decimal or 0x hex, 32 bits),
//                                          true/false, or a decimal number
//   cancel-after N                         the job reports a cancel at its
//                                          N-th status query (1..1000000000)
//
// Drawing lines, in drawing order. Coordinates are device dots of the
// established window; X,Y is one point written without spaces.
//
//   rendition [line R,G,B] [fill R,G,B] [pen N] [width N] [cap N] [join N]
//             [pattern N] [fill-kind N] [scale F] [adaptive BOOL]
//                                          changes the named attributes of
//                                          the current rendition (the others
//                                          stay): colours 0..255 a channel,
//                                          pen 0..255, width 0..65535 dots,
//                                          cap and join 0..3, line pattern
//                                          kind 0..20 (the printer draws 0
//                                          to 16), fill kind 0..255, pattern
//                                          scale 0..1000 (0: none), adaptive
//                                          pattern true/false
//   clip X,Y X,Y X,Y ...                   adds a contour (3 or more decimal
//                                          points) to the current rendition's
//                                          clip; the contours of a clip count
//                                          even-odd
//   clip none                              the current rendition's clip goes
//   polyline dci|dc X,Y X,Y ...            2 or more points
//   polygon dci|dc X,Y X,Y X,Y ...         3 or more points
//   polytriangle X,Y X,Y X,Y ...           a triangle strip, 3 or more points
//   dot X,Y
//   arc X,Y RX,RY START END [rotation R]   centre, the two half axes (1 or
//                                          more), start and end angles and
//                                          the axes' rotation in degrees
//                                          (-720..720)
//   image rgb|index|bitonal FILE at X,Y [size W,H]
//                                          a PNG placed with its first row's
//                                          first pixel at X,Y, drawn W by H
//                                          dots (default: its own size),
//                                          handed to the device as a direct
//                                          image
//   shared rgb|index|bitonal FILE at X,Y [size W,H] [format N]
//          [transparent BOOL]              the same as a shared image, whose
//                                          rows the device asks for: "rgb"
//                                          a direct-colour source (a pixel
//                                          of alpha 0 is transparent),
//                                          "index" a palette source,
//                                          "bitonal" a two-colour source
//                                          drawn in the rendition's line
//                                          colour; the current clip applies;
//                                          N is the image's format code
//                                          (0..255, default 8, the one a
//                                          device reads; another leaves the
//                                          image to the host); a transparent
//                                          palette or two-colour source
//                                          leaves entry 0 (paper) unprinted;
//                                          a palette of two entries is a
//                                          two-colour source whose colour
//                                          is its entry 1 (the ink)
//
// "dci" points are integers, "dc" points decimal numbers; every coordinate
// lies within -1000000..1000000. A point list holds at most 4096 points.
//
// Images: "index" takes a palette PNG (its indices as bytes, with its
// palette), "bitonal" a greyscale PNG of 1 bit (rows of packed bits, the
// first pixel in the high bit, a set bit white as in the PNG), "rgb" an RGB
// or RGBA PNG (4 bytes a pixel in the host's colour order blue, green, red,
// alpha; alpha 255 when the PNG has none; 16-bit samples cut to 8). FILE is
// relative to the drawing's folder unless absolute. A PNG holds at most
// 16777216 pixels and 64 MiB of file; all images of a drawing together at
// most 67108864 pixels.
//
// A line holds at most 4096 bytes, a file at most 16 MiB. Anything else is
// an error naming the line.

#include <htplot.h>
#include <plotcfg.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zvhost {

inline constexpr std::size_t kMaxDrawingLineBytes = 4096;
inline constexpr std::size_t kMaxDrawingBytes = 16u << 20;
inline constexpr std::size_t kMaxDrawingPoints = 4096;
inline constexpr int kMaxDrawingCoordinate = 1000000;
inline constexpr std::uint64_t kMaxImagePixels = 16u << 20;
inline constexpr std::uint64_t kMaxDrawingImagePixels = 64u << 20;
inline constexpr std::uintmax_t kMaxPngFileBytes = 64u << 20;

// A value and the line that gave it.
template <class T>
struct Lined {
  int line = 0;
  T value{};
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct IntPoint {
  int x = 0, y = 0;
  friend bool operator==(const IntPoint&, const IntPoint&) = default;
};
struct RealPoint {
  double x = 0, y = 0;
  friend bool operator==(const RealPoint&, const RealPoint&) = default;
};

// ---- job lines ------------------------------------------------------------------

// The media source's settings: a yes/no setting (false: the source takes the
// page turned) and an option integer (0: the source's media option is off).
struct SourceSettings {
  bool feeds_across = true;
  int option = 1;
};

struct MediaChoice {
  std::string size;
  std::optional<std::string> source;
  std::optional<SourceSettings> settings;
};

struct PortChoice {
  std::string name;
  std::optional<int> kind;
};

struct SettingLine {
  int line = 0;
  std::string key;
  std::string value;  // as written; its kind is checked against the capabilities
};

// ---- drawing lines -------------------------------------------------------------

// Only the attributes the line names; the others keep their current value.
struct Rendition {
  std::optional<Rgb> line_colour, fill_colour;
  std::optional<int> pen, width, cap, join, pattern, fill_kind;
  std::optional<double> scale;
  std::optional<bool> adaptive;
};

// A contour added to the current rendition's clip, or (empty) the clip
// removed.
struct Clip {
  std::vector<RealPoint> contour;
};

enum class Shape { Polyline, Polygon, Polytriangle };

struct PointList {
  Shape shape = Shape::Polyline;
  // Integer points (DCI form), or decimal points (DC form) when `dc` holds
  // any; exactly one of the two lists is filled.
  std::vector<IntPoint> dci;
  std::vector<RealPoint> dc;
};

struct Dot {
  IntPoint at;
};

struct Arc {
  IntPoint centre;
  IntPoint axes;
  double start_degrees = 0;
  double end_degrees = 0;
  double rotation_degrees = 0;
};

enum class ImageKind { Rgb32, Index8, Bitonal };

struct Image {
  ImageKind kind = ImageKind::Rgb32;
  std::string path;  // as resolved against the drawing's folder
  IntPoint at;
  IntPoint size;  // in dots
  int width = 0;  // pixels
  int height = 0;
  std::size_t row_bytes = 0;
  std::vector<std::uint8_t> pixels;  // height rows of row_bytes
  std::vector<Rgb> palette;          // Index8 only
  bool shared = false;               // a shared image, else a direct one
  int format_code = 8;               // shared images only
  bool transparent = false;          // shared images only
  // Read without its pixels (ImagePixels::Deferred): its picture among the
  // drawing's `pictures`; the fields above but `pixels` hold its header.
  int picture = -1;
};

// A PNG of a drawing read without its pixels, as one or more image lines
// name it (the same file of the same kind is one picture): decoded when the
// plot reaches the first of them and kept until the last is drawn.
struct Picture {
  std::string path;  // as resolved against the drawing's folder
  ImageKind kind = ImageKind::Rgb32;
  int line = 0;      // the first line that draws it
  std::string file;  // as that line writes it
  int uses = 0;      // the image lines that draw it
};

struct DrawingItem {
  int line = 0;
  std::variant<Rendition, PointList, Dot, Arc, Image, Clip> what;
};

struct Drawing {
  std::optional<Lined<std::string>> document;
  std::optional<Lined<MediaChoice>> media;
  std::optional<Lined<std::string>> resolution;
  std::array<int, 3> image_values{0, 0, 50};
  std::optional<Lined<PortChoice>> port;
  std::optional<Lined<long>> cancel_after;
  std::vector<SettingLine> settings;
  std::vector<DrawingItem> items;
  std::vector<Picture> pictures;  // read with ImagePixels::Deferred only
};

// One problem: the line it is on (0: the file as a whole) and what it is.
struct DrawingError {
  int line = 0;
  std::string what;
  // A picture named relative to the drawing is not there (looked for
  // beside the drawing).
  bool picture_missing = false;
};

// "FILE:LINE: what" (or "FILE: what" for the file as a whole).
[[nodiscard]] std::string formatDrawingError(const std::string& file, const DrawingError& error);

// When the reader decodes the images' pixels. Decoded: every image line's
// Image holds them. Deferred: each PNG is checked whole without decoding its
// pixels (the header, kind and sizes, every chunk and its checksum; where
// anything there is wrong, the full decode gives its refusal), so that a
// plot refuses such a drawing before its job starts as it would with the
// pixels, yet holds no more of them than it draws (PictureFeed). Only
// compressed pixel data that is damaged under sound checksums shows later,
// when the picture is decoded.
enum class ImagePixels { Decoded, Deferred };

// Reads a drawing file. False with the first problem in `error`; `out` is
// then unspecified.
[[nodiscard]] bool readDrawing(const std::string& path, Drawing& out, DrawingError& error,
                               ImagePixels pixels = ImagePixels::Decoded);
// The same over text already in memory; image files are looked up relative
// to `folder`.
[[nodiscard]] bool readDrawingText(std::string_view text, const std::string& folder, Drawing& out,
                                   DrawingError& error, ImagePixels pixels = ImagePixels::Decoded);

// An image line's refusal: "the image "FILE" WHY".
[[nodiscard]] std::string imageRefusal(std::string_view file, std::string_view why);

// Decodes the PNG at `path` as the image kind asks; `pixel_budget` is what
// the drawing may still take and shrinks by the image's pixels. False with a
// readable reason (which names no file).
[[nodiscard]] bool readPngImage(const std::string& path, ImageKind kind,
                                std::uint64_t& pixel_budget, Image& out, std::string& why);
// How a PNG's pixels are decoded: the direct decode of 8-bit RGB and RGBA
// that is not interlaced (the image data inflated in one piece, libpng for
// whatever it does not take whole), or libpng alone (its plain reference).
enum class PngDecoder { Direct, Libpng };
// The same, ending between rows (false) once `stop` (may be null) is set.
[[nodiscard]] bool decodePngPixels(const std::string& path, ImageKind kind,
                                   std::uint64_t& pixel_budget, Image& out, std::string& why,
                                   const std::atomic<bool>* stop, PngDecoder decoder);
// The same refusals without keeping pixels (ImagePixels::Deferred): `out`
// gets the header (kind, sides, row bytes, palette, path) and no pixels.
[[nodiscard]] bool checkPngImage(const std::string& path, ImageKind kind,
                                 std::uint64_t& pixel_budget, Image& out, std::string& why);

// An image's pixels as the host draws them: scaled to its placed size
// (nearest pixel), in the image's own layout, rows of 4-byte multiples as
// the host keeps its image rows, first row first. `pixels` are the image's
// own decoded rows when it is drawn at its own size (valid while the image
// is), else `rows`. `storage` becomes `rows`: a caller placing picture
// after picture hands the last one's rows back, so that their pages are
// not mapped and cleared again for each.
struct PlacedImage {
  int width = 0, height = 0;
  int bits = 0;  // a pixel: 32, 8 or 1
  std::size_t row_bytes = 0;
  const std::uint8_t* pixels = nullptr;
  std::vector<std::uint8_t> rows;
};
[[nodiscard]] PlacedImage placeImage(const Image& image, std::vector<std::uint8_t> storage = {});
// The same pixels written into `rows` (height rows of `row_bytes`, each
// holding width pixels of the image's layout), for a caller that keeps
// the placed picture in a buffer of its own.
void placeImageInto(const Image& image, int width, int height, std::uint8_t* rows,
                    std::size_t row_bytes);

// Number words as the drawing writes them, in "C" notation whatever the
// process locale: an integer in decimal or 0x hex with an optional "-"
// (beyond 63 bits it saturates, so that a range check names it), and a
// finite decimal number without exponent.
[[nodiscard]] bool parseDrawingInteger(std::string_view text, long long& value);
[[nodiscard]] bool parseDrawingNumber(std::string_view text, double& value);

// ---- checks against the capabilities ----------------------------------------------

// A custom item's value, of the kind its capability declares.
struct CheckedSetting {
  std::u16string key;
  HT_Custom_Kind kind = HT_Custom_Kind::Long;
  long long_value = 0;
  bool bool_value = false;
  double double_value = 0;
};

// The value of a checked setting, as a plot's set-up takes it.
[[nodiscard]] htplot::CustomValue customValueOf(const CheckedSetting& setting);

// What is wrong with setting KEY to VALUE under these capabilities (empty
// when nothing is, and `out` then holds the typed value).
[[nodiscard]] std::string checkSetting(const HT_Plotter_Capabilities& caps, std::string_view key,
                                       std::string_view value, CheckedSetting& out);

// What the drawing's job lines choose among the capabilities: the media size
// and the resolution/colour/memory entry when the drawing names them, and
// its settings in file order.
struct JobChoice {
  std::optional<HT_Media_Size> media;
  std::optional<HT_ResColorMem> resolution;
  std::vector<CheckedSetting> settings;
};

// Checks the job lines against the capabilities: names they lack, keys no
// custom capability declares, values of the wrong kind. False with the first
// problem.
[[nodiscard]] bool checkDrawing(const Drawing& drawing, const HT_Plotter_Capabilities& caps,
                                JobChoice& out, DrawingError& error);

// The host's plot dialog for a checked drawing: its media size, source and
// source settings, entry and port with its kind (the capabilities' first of
// each it names none of), then its settings and `more` (the command line's),
// in that order.
[[nodiscard]] htplot::PlotSetup plotSetupOf(const Drawing& drawing, const JobChoice& choice,
                                            const std::vector<CheckedSetting>& more);

}  // namespace zvhost
