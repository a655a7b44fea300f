#pragma once
// Our stand-in for the host framework's graphics library: the object model
// (allocator, counted objects, the reference pool, smart pointers), strings,
// palettes, options and the renderer data that a device derives from.
//
// Ownership convention: a counted object starts with a count of 0; whoever
// keeps it takes a reference (HT_Smart_Pointer does), and the last release
// deletes it. Creators answer a new object with count 0, or null.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ht_api.h"

// ---- objects ----------------------------------------------------------------

// Root of every host object. Its storage comes from the host object allocator,
// which answers null when memory runs out (new then yields null and runs no
// constructor); a constructor that throws gives its memory back.
class HT_API HT_Object {
 public:
  HT_Object();
  HT_Object(const HT_Object& other);
  HT_Object& operator=(const HT_Object& other);
  virtual ~HT_Object();

  static void* operator new(std::size_t size) noexcept;
  static void* operator new[](std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
  // Placement forms for objects built in caller storage.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

 private:
  std::uint32_t m_object_flags;
};

// An object with an atomic reference count. Copies start uncounted.
class HT_API HT_Counted : public HT_Object {
 public:
  HT_Counted() : m_ref_count(0) {}
  HT_Counted(const HT_Counted& other) : HT_Object(other), m_ref_count(0) {}
  HT_Counted& operator=(const HT_Counted&) { return *this; }
  ~HT_Counted() override;

  long reference() const noexcept;
  // Drops one reference; the last one deletes the object. Answers the count
  // left.
  long release() const noexcept;
  [[nodiscard]] long ref_count() const noexcept { return m_ref_count.load(); }

 private:
  mutable std::atomic<long> m_ref_count;
};

// The reference pool: every counted reference the framework takes or drops
// goes through it.
class HT_API HT_Reference_Pool {
 public:
  void reference(const HT_Counted* object) noexcept;
  void release(const HT_Counted* object) noexcept;
};
HT_API HT_Reference_Pool* SPMP();

// Owning reference to a counted object.
template <class T>
class HT_Smart_Pointer {
 public:
  HT_Smart_Pointer() noexcept = default;
  HT_Smart_Pointer(std::nullptr_t) noexcept {}
  explicit HT_Smart_Pointer(T* object) noexcept : m_p(object) { take(); }
  HT_Smart_Pointer(const HT_Smart_Pointer& other) noexcept : m_p(other.m_p) { take(); }
  HT_Smart_Pointer(HT_Smart_Pointer&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  template <class U>
  HT_Smart_Pointer(const HT_Smart_Pointer<U>& other) noexcept : m_p(other.get()) {
    take();
  }
  ~HT_Smart_Pointer() { drop(); }

  HT_Smart_Pointer& operator=(const HT_Smart_Pointer& other) noexcept {
    reset(other.m_p);
    return *this;
  }
  HT_Smart_Pointer& operator=(HT_Smart_Pointer&& other) noexcept {
    if (this != &other) {
      drop();
      m_p = std::exchange(other.m_p, nullptr);
    }
    return *this;
  }
  void reset(T* object = nullptr) noexcept {
    T* old = m_p;
    m_p = object;
    take();
    if (old) SPMP()->release(old);
  }

  [[nodiscard]] T* get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  T& operator*() const noexcept { return *m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }

 private:
  void take() noexcept {
    if (m_p) SPMP()->reference(m_p);
  }
  void drop() noexcept {
    if (m_p) SPMP()->release(std::exchange(m_p, nullptr));
  }
  T* m_p = nullptr;
};

// A list of counted objects, each held by a counted reference.
template <class T>
class HT_Object_List {
 public:
  // The reference is taken first, so an object the list cannot keep (no
  // memory to grow) is released rather than lost.
  void append(T* object) {
    HT_Smart_Pointer<T> held(object);
    m_items.push_back(std::move(held));
  }
  [[nodiscard]] int count() const noexcept { return static_cast<int>(m_items.size()); }
  // Null outside the list.
  [[nodiscard]] T* at(int index) const noexcept {
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)].get()
                                         : nullptr;
  }
  void clear() noexcept { m_items.clear(); }
  auto begin() const noexcept { return m_items.begin(); }
  auto end() const noexcept { return m_items.end(); }

 private:
  std::vector<HT_Smart_Pointer<T>> m_items;
};

// ---- strings ----------------------------------------------------------------

// A wide (UTF-16) string. Format follows the platform's printf meaning: "%s"
// in the wide format is a wide string.
class HT_API HT_String {
 public:
  HT_String() = default;
  HT_String(const char16_t* text) { copy(text); }  // NOLINT: host strings convert freely
  HT_String(std::u16string text) : m_text(std::move(text)) {}

  // Replaces the content (a null text empties it).
  void copy(const char16_t* text);
  void copy(const HT_String& other) { m_text = other.m_text; }
  void concatenate(const char16_t* text);
  void concatenate(const HT_String& other) { m_text += other.m_text; }
  // Replaces the content with the formatted text.
  void Format(const char16_t* format, ...);

  [[nodiscard]] const char16_t* text() const noexcept { return m_text.c_str(); }
  operator const char16_t*() const noexcept { return m_text.c_str(); }  // NOLINT
  [[nodiscard]] int length() const noexcept { return static_cast<int>(m_text.size()); }
  [[nodiscard]] bool empty() const noexcept { return m_text.empty(); }
  [[nodiscard]] const std::u16string& str() const noexcept { return m_text; }
  friend bool operator==(const HT_String& a, const HT_String& b) { return a.m_text == b.m_text; }

 private:
  std::u16string m_text;
};

// ---- framework memory ---------------------------------------------------------

// A block of framework memory, or null. The heap argument is reserved (null).
HT_API void* HD_AllocateMemory(std::size_t size, void* heap);
HT_API void HD_ReleaseMemory(void* block);

// ---- geometry and colours -------------------------------------------------------

struct HT_Int_XY {
  int x = 0;
  int y = 0;
};

struct HT_Window_Extent {
  int left = 0;
  int right = 0;
  int bottom = 0;
  int top = 0;
};

// A colour as the framework stores it: blue, green, red, fourth byte.
struct HT_RGB32 {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
  std::uint8_t a = 0;
  friend bool operator==(const HT_RGB32&, const HT_RGB32&) = default;
};

// ---- palettes -------------------------------------------------------------------

struct HT_Palette_Entry {
  HT_RGB32 color;
  int count = 0;  // use count; 0 = free
};

class HT_Gray_Ramp;
class HT_Color_Cube;

// 256 entries, shared between copies until one of them writes: reads go to
// the entries directly, a write first asks entry_helper for a private copy.
class HT_API HT_Palette : public HT_Counted {
 public:
  static constexpr int kEntries = 256;

  HT_Palette();
  HT_Palette(const HT_Palette& other);
  HT_Palette& operator=(const HT_Palette& other);
  ~HT_Palette() override;

  // Entry for reading; index taken modulo nothing: callers keep to 0..255
  // (an index outside answers a free, black entry).
  [[nodiscard]] const HT_Palette_Entry& entry(int index) const noexcept;
  // Entry for writing: gives this palette its own copy of the entries when
  // they are shared, then answers the entry (null outside 0..255).
  HT_Palette_Entry* entry_helper(int index);

  // Copies another palette's entries. A ramp or a cube writes only its own
  // entries, from its first entry; false, nothing written, when it does not
  // validate.
  bool install(const HT_Palette& other);
  bool install(const HT_Gray_Ramp& ramp);
  bool install(const HT_Color_Cube& cube);

  // Index of the used entry nearest to the colour (exact match first), or -1
  // when no entry is used. With exact_only, only an exact match counts.
  [[nodiscard]] int closest_match(HT_RGB32 color, bool exact_only) const noexcept;

  // True when the two palettes share one entry block (a test of the copy on
  // write).
  [[nodiscard]] bool shares_entries_with(const HT_Palette& other) const noexcept;

 private:
  struct Block;
  void unshare();
  Block* m_block;
};

// A grey ramp of `levels` entries from black to white placed from its first
// entry; the host's constructor takes the level count, a gamma and the
// first entry.
class HT_API HT_Gray_Ramp {
 public:
  explicit HT_Gray_Ramp(int levels, float gamma = 1.0f, int first = 0)
      : m_levels(levels), m_gamma(gamma), m_first(first) {}
  void set_count(int levels) noexcept { m_levels = levels; }
  void set_first_entry(int first) noexcept { m_first = first; }
  // At least two levels, all within the palette's 256 entries.
  [[nodiscard]] bool validate() const noexcept {
    return m_levels >= 2 && m_first >= 0 && m_first <= HT_Palette::kEntries - m_levels;
  }
  [[nodiscard]] int levels() const noexcept { return m_levels; }
  [[nodiscard]] float gamma() const noexcept { return m_gamma; }
  [[nodiscard]] int first_entry() const noexcept { return m_first; }

 private:
  int m_levels;
  float m_gamma;
  int m_first;
};

// A colour cube of r x g x b entries placed from its first entry, red the
// slowest axis, blue the fastest; constructed as the host does with the
// three dimensions, a gamma and the first entry.
class HT_API HT_Color_Cube {
 public:
  HT_Color_Cube(int r, int g, int b, float gamma = 1.0f, int first = 0)
      : m_r(r), m_g(g), m_b(b), m_gamma(gamma), m_first(first) {}
  void set_dimensions(int r, int g, int b) noexcept { m_r = r, m_g = g, m_b = b; }
  void set_first_entry(int first) noexcept { m_first = first; }
  // Every axis at least two steps, all entries within the palette's 256.
  [[nodiscard]] bool validate() const noexcept {
    constexpr int n = HT_Palette::kEntries;
    if (m_r < 2 || m_g < 2 || m_b < 2 || m_r > n || m_g > n || m_b > n) return false;
    const long size = static_cast<long>(m_r) * m_g * m_b;
    return m_first >= 0 && m_first <= n && size <= n - m_first;
  }
  [[nodiscard]] int r() const noexcept { return m_r; }
  [[nodiscard]] int g() const noexcept { return m_g; }
  [[nodiscard]] int b() const noexcept { return m_b; }
  [[nodiscard]] float gamma() const noexcept { return m_gamma; }
  [[nodiscard]] int first_entry() const noexcept { return m_first; }

 private:
  int m_r, m_g, m_b;
  float m_gamma;
  int m_first;
};

// ---- options --------------------------------------------------------------------

class HT_API HT_Option : public HT_Object {
 public:
  HT_Option(const HT_String& name, int scope, bool value);
  [[nodiscard]] const HT_String& name() const noexcept { return m_name; }
  [[nodiscard]] int scope() const noexcept { return m_scope; }
  // The option's value bytes; the first is the flag given at construction.
  [[nodiscard]] const unsigned char* value() const noexcept { return m_value; }
  void set_value(bool value) noexcept { m_value[0] = value ? 1 : 0; }

 private:
  HT_String m_name;
  int m_scope;
  unsigned char m_value[8] = {};
};

// A table of named options. add answers the table's own option of that name:
// the one given (which the table now owns), or the one already present (the
// given one is then deleted). Null when the table cannot keep it.
class HT_API HT_Option_Table {
 public:
  HT_Option_Table() = default;
  HT_Option_Table(const HT_Option_Table&) = delete;
  HT_Option_Table& operator=(const HT_Option_Table&) = delete;
  ~HT_Option_Table();

  HT_Option* add(HT_Option* option);
  [[nodiscard]] HT_Option* find(const char16_t* name) const noexcept;
  [[nodiscard]] int count() const noexcept { return static_cast<int>(m_options.size()); }

 private:
  std::vector<HT_Option*> m_options;
};

// ---- renderer ---------------------------------------------------------------------

// Colour systems of the renderer options: colours as indices into the
// palette, as RGB values, or two colours (ink and paper).
inline constexpr int HT_COLOR_SYSTEM_INDEXED = 0;
inline constexpr int HT_COLOR_SYSTEM_RGB = 1;
inline constexpr int HT_COLOR_SYSTEM_BITONAL = 2;

class HT_API HT_Renderer_Options {
 public:
  HT_Renderer_Options();
  HT_Renderer_Options(const HT_Renderer_Options& other);
  HT_Renderer_Options& operator=(const HT_Renderer_Options& other);
  ~HT_Renderer_Options();

  void set_buffer_depth(int depth) noexcept { m_buffer_depth = depth; }
  void set_pixel_aspect(float aspect) noexcept { m_pixel_aspect = aspect; }
  void set_window_origin(HT_Int_XY origin) noexcept { m_window_origin = origin; }
  void set_window_size(HT_Int_XY size) noexcept { m_window_size = size; }
  void set_color_system(int system) noexcept { m_color_system = system; }
  void set_bitonal_format(int format) noexcept { m_bitonal_format = format; }
  void set_pattern_scale(float scale) noexcept { m_pattern_scale = scale; }
  // Keeps a counted reference (null clears it).
  void set_palette(HT_Palette* palette) noexcept { m_palette.reset(palette); }

  [[nodiscard]] int buffer_depth() const noexcept { return m_buffer_depth; }
  [[nodiscard]] float pixel_aspect() const noexcept { return m_pixel_aspect; }
  [[nodiscard]] HT_Int_XY window_origin() const noexcept { return m_window_origin; }
  [[nodiscard]] HT_Int_XY window_size() const noexcept { return m_window_size; }
  // The window's first and last pixels: left, right, bottom, top. A device
  // mirrors x about the second, the right edge, so that the window's pixels
  // map onto themselves.
  [[nodiscard]] HT_Window_Extent window_extent() const noexcept {
    return {m_window_origin.x, m_window_origin.x + m_window_size.x - 1, m_window_origin.y,
            m_window_origin.y + m_window_size.y - 1};
  }
  [[nodiscard]] int color_system() const noexcept { return m_color_system; }
  [[nodiscard]] int bitonal_format() const noexcept { return m_bitonal_format; }
  [[nodiscard]] float pattern_scale() const noexcept { return m_pattern_scale; }
  [[nodiscard]] HT_Palette* palette() const noexcept { return m_palette.get(); }

 private:
  int m_buffer_depth = 24;
  float m_pixel_aspect = 1.0f;
  HT_Int_XY m_window_origin{};
  HT_Int_XY m_window_size{};
  int m_color_system = HT_COLOR_SYSTEM_BITONAL;
  int m_bitonal_format = 0;
  float m_pattern_scale = 1.0f;
  HT_Smart_Pointer<HT_Palette> m_palette;
};

class HT_Renderer_Data;
// The document a picture is printed for (plotcfg.h).
struct HT_Document_Info;

// One entry per primitive of the renderer's action table. The function's
// real type depends on the primitive (HT_Action_Of<N>); the renderer casts
// it back when it calls.
using HT_Action_Function = void (*)();
struct HT_Action_Entry {
  HT_Renderer_Data* device = nullptr;
  HT_Action_Function action = nullptr;
  void* data = nullptr;
  bool enabled = false;
};
// The function type of entry N (zenfa_actions.h gives each entry's).
template <int N>
struct HT_Action_Signature;
template <int N>
using HT_Action_Of = typename HT_Action_Signature<N>::type;

// Base of every device: renderer options (the device's and the current
// ones), the action table and two option tables. The standard drawing
// routines (HD_Standard_Draw_...), renditions and images are in
// zenfa_draw.h, zenfa_rendition.h and zenfa_image.h, the table's numbering
// in zenfa_actions.h.
class HT_API HT_Renderer_Data : public HT_Counted {
 public:
  static constexpr int kActionCount = 128;

  HT_Renderer_Data();
  ~HT_Renderer_Data() override;

  virtual void* host_query(int what);
  virtual HT_Renderer_Options& renderer_options();
  virtual const HT_Renderer_Options& renderer_options_const() const;
  virtual void optimize_current_options();
  virtual void optimize_current_renderer_options();
  virtual HT_Option_Table* option_table();
  virtual int establish();
  virtual int establish_all();
  // The host hands the document's information to the picture's start.
  virtual int begin_picture(const HT_Document_Info& info);
  virtual int begin_picture_all(const HT_Document_Info& info);
  virtual int end_picture();
  virtual int end_picture_all();
  virtual void update(void* what);
  virtual void update_all(void* what);

  // With false every action entry is cleared (disabled), so that only the
  // actions the device installs apply; with true the host's own defaults.
  void set_standard_actions(bool standard);
  // Derives the current options from the renderer options.
  void update_current_options();
  [[nodiscard]] HT_Renderer_Options& current_options() noexcept { return m_current; }

  // Sets entry N {device, function, data, enabled} with a function of that
  // entry's own type (a null function is set disabled): the table keeps it
  // under the common type until the renderer calls it.
  template <int N>
  bool set_action(HT_Renderer_Data* device, HT_Action_Of<N> function, void* data) {
    return set_action(N, device, reinterpret_cast<HT_Action_Function>(function), data);
  }
  [[nodiscard]] const HT_Action_Entry* action(int number) const noexcept;

  [[nodiscard]] HT_Option_Table& first_option_table() noexcept { return m_options_1; }
  [[nodiscard]] HT_Option_Table& second_option_table() noexcept { return m_options_2; }

 protected:
  HT_Renderer_Options m_renderer_options;
  HT_Renderer_Options m_current;

 private:
  // The entry by number under the common type; false for a number outside
  // the table. Only set_action<N> stores through it, so every entry holds a
  // function of its own type.
  bool set_action(int number, HT_Renderer_Data* device, HT_Action_Function function, void* data);

  HT_Action_Entry m_actions[kActionCount];
  HT_Option_Table m_options_1;
  HT_Option_Table m_options_2;
};

#include "zenfa_draw.h"
#include "zenfa_rendition.h"
#include "zenfa_image.h"
#include "zenfa_actions.h"
