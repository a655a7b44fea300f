#pragma once
// Our stand-in for the host framework's plotter-configuration library: the
// exception classes, the standard plotter class factory, definition,
// capabilities and configuration with their parts, custom items, meta
// capabilities, model and family, the shoebox with its job, the plotter port
// object and the plotter device base.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <windows.h>

#include "zenfa.h"

// ---- exceptions ---------------------------------------------------------------

// The plug-in builds its exceptions itself from these inline members; the
// host library supplies the destructor and `what`.
class HT_API HT_Exception : public std::exception, public HT_Object {
 public:
  static constexpr int kItemChars = 260;
  static constexpr int kMaxContexts = 32;

  HT_Exception(HMODULE module, int code, const char16_t* origin, const char16_t* item,
               const char16_t* revision)
      : m_narrow_origin(nullptr) {
    set_error_info(module, code, origin, item, revision);
  }
  HT_Exception(const HT_Exception& other)
      : std::exception(other), HT_Object(other), m_narrow_origin(nullptr) {
    set_error_info(other.m_module, other.m_code, other.m_origin, other.m_item,
                   other.m_revision);
    copy_contexts(other);
  }
  HT_Exception& operator=(const HT_Exception& other) {
    if (this != &other) {
      set_error_info(other.m_module, other.m_code, other.m_origin, other.m_item,
                     other.m_revision);
      copy_contexts(other);
    }
    return *this;
  }
  ~HT_Exception() override;
  [[nodiscard]] const char* what() const noexcept override;
  [[nodiscard]] virtual int severity() const { return 2; }

  void set_error_info(HMODULE module, int code, const char16_t* origin, const char16_t* item,
                      const char16_t* revision) {
    m_module = module;
    m_code = code;
    m_origin = origin;
    std::free(m_narrow_origin);
    m_narrow_origin = nullptr;
    if (origin) {
      // The code page answers the size itself: a UTF-8 ANSI code page takes
      // up to three bytes for one wide character.
      const int len = static_cast<int>(std::char_traits<char16_t>::length(origin));
      const int bytes =
          len == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, origin, len, nullptr, 0, nullptr, nullptr);
      m_narrow_origin =
          static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes > 0 ? bytes : 0) + 1));
      if (m_narrow_origin) {
        const int n = bytes > 0 ? WideCharToMultiByte(CP_ACP, 0, origin, len, m_narrow_origin,
                                                      bytes, nullptr, nullptr)
                                : 0;
        m_narrow_origin[n > 0 ? n : 0] = '\0';
      }
    }
    m_revision = revision;
    m_context_count = 0;
    int i = 0;
    if (item) {
      for (; i < kItemChars - 1 && item[i] != u'\0'; ++i) m_item[i] = item[i];
    }
    m_item[i] = u'\0';
    m_item[kItemChars - 1] = u'\0';
  }

  // Appends a class-member name on the way out; a full list stays as it is.
  // The text must outlive the exception (callers pass fixed texts).
  void add_context(const char16_t* context) noexcept {
    if (m_context_count < kMaxContexts) m_contexts[m_context_count++] = context;
  }

  [[nodiscard]] HMODULE module() const noexcept { return m_module; }
  [[nodiscard]] int code() const noexcept { return m_code; }
  [[nodiscard]] int context_count() const noexcept { return m_context_count; }
  [[nodiscard]] const char16_t* context(int i) const noexcept {
    // The count never exceeds the list; checking both keeps the read in
    // bounds whatever a caller asks for.
    if (i < 0 || i >= m_context_count || i >= kMaxContexts) return nullptr;
    return m_contexts[i];
  }
  [[nodiscard]] const char16_t* origin() const noexcept { return m_origin; }
  [[nodiscard]] const char* narrow_origin() const noexcept { return m_narrow_origin; }
  [[nodiscard]] const char16_t* item() const noexcept { return m_item; }
  [[nodiscard]] const char16_t* revision() const noexcept { return m_revision; }

 private:
  void copy_contexts(const HT_Exception& other) noexcept {
    m_context_count = other.m_context_count;
    for (int i = 0; i < m_context_count; ++i) m_contexts[i] = other.m_contexts[i];
  }

  HMODULE m_module = nullptr;
  int m_code = 0;
  int m_context_count = 0;
  const char16_t* m_origin = nullptr;
  char* m_narrow_origin;
  char16_t m_item[kItemChars] = {};
  const char16_t* m_revision = nullptr;
  const char16_t* m_contexts[kMaxContexts] = {};
};

class HT_API HT_Error : public HT_Exception {
 public:
  using HT_Exception::HT_Exception;
  HT_Error(const HT_Error&) = default;
  ~HT_Error() override;
  [[nodiscard]] int severity() const override { return 2; }
};

class HT_API HT_Severe_Error : public HT_Exception {
 public:
  using HT_Exception::HT_Exception;
  HT_Severe_Error(const HT_Severe_Error&) = default;
  ~HT_Severe_Error() override;
  [[nodiscard]] int severity() const override { return 4; }
};

// Message number, origin, item and contexts as one line of text (UTF-8), with
// the message text of the module's string table when the module carries one.
[[nodiscard]] HT_API std::string HT_Describe_Exception(const HT_Exception& e);

// Receives the errors a host component reports while it works; the host's
// own objects keep one.
class HT_API HT_Error_Handler : public HT_Counted {
 public:
  ~HT_Error_Handler() override;
  virtual void report(const HT_Exception& error);
  [[nodiscard]] int reported() const noexcept { return m_reported; }

 private:
  int m_reported = 0;
};

// ---- custom items ---------------------------------------------------------------

enum class HT_Custom_Kind { Long, Boolean, Double };

class HT_API HT_Custom_Data : public HT_Counted {
 public:
  [[nodiscard]] virtual HT_Custom_Kind kind() const = 0;
  // A new object of the same kind and value (count 0), or null.
  [[nodiscard]] virtual HT_Custom_Data* clone() const = 0;
};

class HT_API HT_Std_Long_Custom_Data : public HT_Custom_Data {
 public:
  explicit HT_Std_Long_Custom_Data(long value = 0) : m_value(value) {}
  [[nodiscard]] HT_Custom_Kind kind() const override { return HT_Custom_Kind::Long; }
  [[nodiscard]] HT_Custom_Data* clone() const override;
  [[nodiscard]] long get_value() const noexcept { return m_value; }
  void set_value(long value) noexcept { m_value = value; }

 private:
  long m_value;
};

class HT_API HT_Std_Boolean_Custom_Data : public HT_Custom_Data {
 public:
  explicit HT_Std_Boolean_Custom_Data(bool value = false) : m_value(value) {}
  [[nodiscard]] HT_Custom_Kind kind() const override { return HT_Custom_Kind::Boolean; }
  [[nodiscard]] HT_Custom_Data* clone() const override;
  [[nodiscard]] bool get_value() const noexcept { return m_value; }
  void set_value(bool value) noexcept { m_value = value; }

 private:
  bool m_value;
};

class HT_API HT_Std_Double_Custom_Data : public HT_Custom_Data {
 public:
  explicit HT_Std_Double_Custom_Data(double value = 0.0) : m_value(value) {}
  [[nodiscard]] HT_Custom_Kind kind() const override { return HT_Custom_Kind::Double; }
  [[nodiscard]] HT_Custom_Data* clone() const override;
  [[nodiscard]] double get_value() const noexcept { return m_value; }
  void set_value(double value) noexcept { m_value = value; }

 private:
  double m_value;
};

// A named custom item: a data object and two further settings.
class HT_API HT_Custom_Config_Item : public HT_Counted {
 public:
  virtual void set_name(const HT_String& name) = 0;
  [[nodiscard]] virtual const HT_String& get_name() const = 0;
  // Keeps its own copy of the data (the caller keeps its object); false when
  // the copy cannot be made (the old data stays).
  virtual bool set_data(const HT_Custom_Data* data) = 0;
  [[nodiscard]] virtual HT_Custom_Data* get_data() const = 0;
  virtual void set_flags(int flags) = 0;
  virtual void set_access(int access) = 0;
  [[nodiscard]] virtual int get_flags() const = 0;
  [[nodiscard]] virtual int get_access() const = 0;
  [[nodiscard]] virtual HT_Custom_Config_Item* clone() const = 0;
};

class HT_API HT_Std_Custom_Config_Item : public HT_Custom_Config_Item {
 public:
  HT_Std_Custom_Config_Item() = default;
  HT_Std_Custom_Config_Item(const HT_Std_Custom_Config_Item& other);
  void set_name(const HT_String& name) override { m_name.copy(name); }
  [[nodiscard]] const HT_String& get_name() const override { return m_name; }
  bool set_data(const HT_Custom_Data* data) override;
  [[nodiscard]] HT_Custom_Data* get_data() const override { return m_data.get(); }
  void set_flags(int flags) override { m_flags = flags; }
  void set_access(int access) override { m_access = access; }
  [[nodiscard]] int get_flags() const override { return m_flags; }
  [[nodiscard]] int get_access() const override { return m_access; }
  [[nodiscard]] HT_Custom_Config_Item* clone() const override;

 private:
  HT_String m_name;
  HT_Smart_Pointer<HT_Custom_Data> m_data;
  int m_flags = 0;
  int m_access = 0;
};

class HT_API HT_Custom_Config_Item_List : public HT_Object_List<HT_Custom_Config_Item> {
 public:
  // The first item of that name, or null.
  [[nodiscard]] HT_Custom_Config_Item* find(const char16_t* name) const noexcept;
};

// ---- capability parts -----------------------------------------------------------

// Every part can copy itself (count 0, or null when memory runs out).
class HT_API HT_Plotter_Part : public HT_Counted {
 public:
  [[nodiscard]] virtual HT_Plotter_Part* clone_part() const = 0;
};

#define HT_PART_CLONE(Class)                                                   \
  [[nodiscard]] HT_Plotter_Part* clone_part() const override { return clone(); } \
  [[nodiscard]] Class* clone() const

struct HT_Media_Size {
  HT_String name;
  float width_mm = 0;
  float height_mm = 0;
  float printable[4] = {};  // x from, x to, y from, y to (mm)
};

// The settings of a media source: a yes/no setting (false: the source takes
// the page turned, so the driver rotates it) and an option integer (0: the
// source's media option is off).
struct HT_Media_Source_Settings {
  bool feeds_across = true;
  int option = 1;
};

// A media source the printer offers ("P0" ...), with its second name (the
// roll it holds, "Roll_Standard1") and its settings.
struct HT_Media_Source {
  HT_String name;
  HT_String second_name;
  HT_Media_Source_Settings settings;
};

class HT_API HT_Media_Capabilities : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_Media_Capabilities);
  void add_media(const HT_Media_Size& media) { m_media.push_back(media); }
  [[nodiscard]] int media_count() const noexcept { return static_cast<int>(m_media.size()); }
  [[nodiscard]] const HT_Media_Size* media(int i) const noexcept {
    return i >= 0 && i < media_count() ? &m_media[static_cast<std::size_t>(i)] : nullptr;
  }
  // The first size of exactly that name, or null (also for a null name).
  [[nodiscard]] const HT_Media_Size* find_media(const char16_t* name) const noexcept;

  void add_source(const HT_Media_Source& source) { m_sources.push_back(source); }
  [[nodiscard]] const std::vector<HT_Media_Source>& sources() const noexcept { return m_sources; }
  // The first source of exactly that name, or null.
  [[nodiscard]] const HT_Media_Source* find_source(const char16_t* name) const noexcept;

 private:
  std::vector<HT_Media_Size> m_media;
  std::vector<HT_Media_Source> m_sources;
};

class HT_API HT_Plotter_IO_Capabilities : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_Plotter_IO_Capabilities);
  void add_port(const HT_String& name) { m_ports.push_back(name); }
  [[nodiscard]] const std::vector<HT_String>& ports() const noexcept { return m_ports; }

 private:
  std::vector<HT_String> m_ports;
};

class HT_API HT_Pen_Capabilities : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_Pen_Capabilities);
  void set_pen_count(int pens) noexcept { m_pens = pens; }
  // The number of physical pens, at most `limit`.
  [[nodiscard]] int count(int limit) const noexcept { return m_pens < limit ? m_pens : limit; }

 private:
  int m_pens = 0;
};

class HT_API HT_Raster_Capabilities : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_Raster_Capabilities);
  void set_supports_raster(bool on) noexcept { m_raster = on; }
  [[nodiscard]] bool supports_raster() const noexcept { return m_raster; }

 private:
  bool m_raster = false;
};

class HT_API HT_Linetype_Capabilities : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_Linetype_Capabilities);
  void set_linetype_count(int count) noexcept { m_count = count; }
  [[nodiscard]] int linetype_count() const noexcept { return m_count; }

 private:
  int m_count = 0;
};

// One resolution/colour/memory entry of the capabilities. `kind_fixed` is the
// host's yes/no test beside the kind: while it answers false, the kind tells
// the driver how colours are output.
struct HT_ResColorMem {
  HT_String name;
  int kind = 0;
  int color_count = 0;
  float x_res = 0;
  float y_res = 0;
  bool kind_fixed = false;
};

class HT_API HT_ResColorMem_Capabilities : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_ResColorMem_Capabilities);
  void add_entry(const HT_ResColorMem& entry) { m_entries.push_back(entry); }
  // The number of entries of that kind; 0 asks for all of them.
  [[nodiscard]] int count(int kind) const noexcept;
  [[nodiscard]] const std::vector<HT_ResColorMem>& entries() const noexcept { return m_entries; }
  // The first entry of exactly that name (a configured entry finds its
  // capability entry so), or null.
  [[nodiscard]] const HT_ResColorMem* find(const char16_t* name) const noexcept;

 private:
  std::vector<HT_ResColorMem> m_entries;
};

// The printer's init and term strings: what the capabilities offer and what
// the configuration chose hold the same.
class HT_API HT_InitTerm_Part : public HT_Plotter_Part {
 public:
  void set_init(const HT_String& text) { m_init.copy(text); }
  void set_term(const HT_String& text) { m_term.copy(text); }
  [[nodiscard]] const HT_String& init() const noexcept { return m_init; }
  [[nodiscard]] const HT_String& term() const noexcept { return m_term; }

 private:
  HT_String m_init, m_term;
};

// A list of custom items; a copy copies every item (and its data).
class HT_API HT_Custom_Items_Part : public HT_Plotter_Part {
 public:
  HT_Custom_Items_Part() = default;
  // Throws std::bad_alloc when an item cannot be copied.
  HT_Custom_Items_Part(const HT_Custom_Items_Part& other);
  [[nodiscard]] HT_Custom_Config_Item_List& get_item_list() noexcept { return m_items; }
  [[nodiscard]] const HT_Custom_Config_Item_List& get_item_list() const noexcept { return m_items; }

 private:
  HT_Custom_Config_Item_List m_items;
};

class HT_API HT_InitTerm_Capabilities : public HT_InitTerm_Part {
 public:
  HT_PART_CLONE(HT_InitTerm_Capabilities);
};

class HT_API HT_Custom_Capabilities : public HT_Custom_Items_Part {
 public:
  HT_PART_CLONE(HT_Custom_Capabilities);
};

// ---- configuration parts -----------------------------------------------------

class HT_API HT_Media_Configuration : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_Media_Configuration);
  void set_source_name(const HT_String& s) { m_source.copy(s); }
  void set_size_name(const HT_String& s) { m_size.copy(s); }
  void set_printable_area(float x_from, float x_to, float y_from, float y_to) noexcept {
    m_area[0] = x_from, m_area[1] = x_to, m_area[2] = y_from, m_area[3] = y_to;
  }
  void set_count(int count) noexcept { m_count = count; }
  void set_second_name(const HT_String& s) { m_second.copy(s); }
  void set_source_settings(const HT_Media_Source_Settings& settings) noexcept {
    m_source_settings = settings;
  }
  [[nodiscard]] const HT_String& source_name() const noexcept { return m_source; }
  [[nodiscard]] const HT_String& size_name() const noexcept { return m_size; }
  [[nodiscard]] const float* printable_area() const noexcept { return m_area; }
  [[nodiscard]] int count() const noexcept { return m_count; }
  // The second name of the configured source (the roll it holds).
  [[nodiscard]] const HT_String& second_name() const noexcept { return m_second; }
  [[nodiscard]] const HT_Media_Source_Settings& source_settings() const noexcept {
    return m_source_settings;
  }

 private:
  HT_String m_source, m_size, m_second;
  HT_Media_Source_Settings m_source_settings;
  float m_area[4] = {};
  int m_count = 1;
};

class HT_API HT_Plotter_IO_Configuration : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_Plotter_IO_Configuration);
  void set_kind(int kind) noexcept { m_kind = kind; }
  void set_port_name(const HT_String& name) { m_port.copy(name); }
  [[nodiscard]] int kind() const noexcept { return m_kind; }
  [[nodiscard]] const HT_String& port_name() const noexcept { return m_port; }

 private:
  int m_kind = 0;
  HT_String m_port;
};

// One physical pen of the configuration: its name (the pen number as
// text), colour and width; the list ends at an entry without data.
struct HT_Physical_Pen {
  HT_String name;
  HT_RGB32 color{};
  int width = 0;  // tenths of a millimetre
  bool has_data = false;
};

class HT_API HT_Pen_Configuration : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_Pen_Configuration);
  void set_pen_widths(std::vector<float> widths) { m_widths = std::move(widths); }
  [[nodiscard]] const std::vector<float>& pen_widths() const noexcept { return m_widths; }

  // The pen list, as given (each entry marked as holding data) and then an
  // entry without data that ends it.
  void set_pens(std::vector<HT_Physical_Pen> pens) {
    for (HT_Physical_Pen& p : pens) p.has_data = true;
    pens.push_back(HT_Physical_Pen{});
    m_pens = std::move(pens);
  }
  // The first entry of the list (walk until an entry without data); null
  // when there is no list.
  [[nodiscard]] const HT_Physical_Pen* pen_list() const noexcept {
    return m_pens.empty() ? nullptr : m_pens.data();
  }
  // The pen in use: its entry, or null when none is (an index outside the
  // list's pens chooses none).
  void set_current_pen(int index) noexcept { m_current = index; }
  [[nodiscard]] const HT_Physical_Pen* current_pen() const noexcept {
    return m_current >= 0 && static_cast<std::size_t>(m_current) + 1 < m_pens.size()
               ? &m_pens[static_cast<std::size_t>(m_current)]
               : nullptr;
  }

 private:
  std::vector<float> m_widths;
  std::vector<HT_Physical_Pen> m_pens;
  int m_current = 0;
};

// The configured resolution/colour/memory entry.
struct HT_ResColorMem_Entry {
  int color_mode = 0;   // 1, 2 or another value
  // The colour value: 4 is colour output; the settings pages read any value
  // above 0 as colour, 0 or less as monochrome.
  int output_kind = 0;
  float x_res = 0;      // dots per inch
  float y_res = 0;
};

class HT_API HT_ResColorMem_Configuration : public HT_Plotter_Part {
 public:
  HT_PART_CLONE(HT_ResColorMem_Configuration);
  void set_name(const HT_String& name) { m_name.copy(name); }
  void set_entry(const HT_ResColorMem_Entry& entry) noexcept { m_entry = entry; }
  void set_values(int first, int second, int third) noexcept {
    m_values[0] = first, m_values[1] = second, m_values[2] = third;
  }
  [[nodiscard]] const HT_String& get_name() const noexcept { return m_name; }
  [[nodiscard]] const HT_ResColorMem_Entry& get_entry() const noexcept { return m_entry; }
  [[nodiscard]] int get_value(int i) const noexcept { return i >= 0 && i < 3 ? m_values[i] : 0; }
  // The user's answer to "merge overlapping colours?" of the plot set-up.
  void set_merge_control(bool merge) noexcept { m_merge = merge; }
  [[nodiscard]] virtual bool merge_control() const { return m_merge; }

 private:
  HT_String m_name;
  HT_ResColorMem_Entry m_entry;
  int m_values[3] = {};
  bool m_merge = false;
};

class HT_API HT_InitTerm_Configuration : public HT_InitTerm_Part {
 public:
  HT_PART_CLONE(HT_InitTerm_Configuration);
};

class HT_API HT_Custom_Configurations : public HT_Custom_Items_Part {
 public:
  HT_PART_CLONE(HT_Custom_Configurations);
};

#undef HT_PART_CLONE

// ---- capabilities and configuration ---------------------------------------------

class HT_API HT_Plotter_Capabilities : public HT_Counted {
 public:
  virtual HT_Media_Capabilities* get_media_capabilities() const = 0;
  virtual HT_Plotter_IO_Capabilities* get_io_capabilities() const = 0;
  virtual HT_Pen_Capabilities* get_phys_pen_capabilities() const = 0;
  virtual HT_Raster_Capabilities* get_raster_capabilities() const = 0;
  virtual HT_Linetype_Capabilities* get_linetype_capabilities() const = 0;
  virtual HT_ResColorMem_Capabilities* get_res_color_mem_capabilities() const = 0;
  virtual HT_InitTerm_Capabilities* get_init_term_capabilities() const = 0;
  virtual HT_Custom_Capabilities* get_custom_capabilities() const = 0;
  virtual void set_media_capabilities(HT_Media_Capabilities* part) = 0;
  virtual void set_io_capabilities(HT_Plotter_IO_Capabilities* part) = 0;
  virtual void set_phys_pen_capabilities(HT_Pen_Capabilities* part) = 0;
  virtual void set_raster_capabilities(HT_Raster_Capabilities* part) = 0;
  virtual void set_linetype_capabilities(HT_Linetype_Capabilities* part) = 0;
  virtual void set_res_color_mem_capabilities(HT_ResColorMem_Capabilities* part) = 0;
  virtual void set_init_term_capabilities(HT_InitTerm_Capabilities* part) = 0;
  virtual void set_custom_capabilities(HT_Custom_Capabilities* part) = 0;
  // A deep copy (count 0), or null.
  [[nodiscard]] virtual HT_Plotter_Capabilities* clone() const = 0;
};

// Holds each installed part by a counted reference.
class HT_API HT_Std_Plotter_Capabilities : public HT_Plotter_Capabilities {
 public:
  HT_Std_Plotter_Capabilities() = default;
  ~HT_Std_Plotter_Capabilities() override;
  HT_Media_Capabilities* get_media_capabilities() const override { return m_media.get(); }
  HT_Plotter_IO_Capabilities* get_io_capabilities() const override { return m_io.get(); }
  HT_Pen_Capabilities* get_phys_pen_capabilities() const override { return m_pen.get(); }
  HT_Raster_Capabilities* get_raster_capabilities() const override { return m_raster.get(); }
  HT_Linetype_Capabilities* get_linetype_capabilities() const override { return m_linetype.get(); }
  HT_ResColorMem_Capabilities* get_res_color_mem_capabilities() const override {
    return m_rcm.get();
  }
  HT_InitTerm_Capabilities* get_init_term_capabilities() const override { return m_initterm.get(); }
  HT_Custom_Capabilities* get_custom_capabilities() const override { return m_custom.get(); }
  void set_media_capabilities(HT_Media_Capabilities* part) override;
  void set_io_capabilities(HT_Plotter_IO_Capabilities* part) override;
  void set_phys_pen_capabilities(HT_Pen_Capabilities* part) override;
  void set_raster_capabilities(HT_Raster_Capabilities* part) override;
  void set_linetype_capabilities(HT_Linetype_Capabilities* part) override;
  void set_res_color_mem_capabilities(HT_ResColorMem_Capabilities* part) override;
  void set_init_term_capabilities(HT_InitTerm_Capabilities* part) override;
  void set_custom_capabilities(HT_Custom_Capabilities* part) override;
  [[nodiscard]] HT_Plotter_Capabilities* clone() const override;

 protected:
  HT_Std_Plotter_Capabilities(const HT_Std_Plotter_Capabilities&) = default;

 private:
  HT_Smart_Pointer<HT_Media_Capabilities> m_media;
  HT_Smart_Pointer<HT_Plotter_IO_Capabilities> m_io;
  HT_Smart_Pointer<HT_Pen_Capabilities> m_pen;
  HT_Smart_Pointer<HT_Raster_Capabilities> m_raster;
  HT_Smart_Pointer<HT_Linetype_Capabilities> m_linetype;
  HT_Smart_Pointer<HT_ResColorMem_Capabilities> m_rcm;
  HT_Smart_Pointer<HT_InitTerm_Capabilities> m_initterm;
  HT_Smart_Pointer<HT_Custom_Capabilities> m_custom;
};

class HT_API HT_Plotter_Configuration : public HT_Counted {
 public:
  virtual HT_Media_Configuration* get_media_configuration() const = 0;
  virtual HT_Plotter_IO_Configuration* get_io_configuration() const = 0;
  virtual HT_ResColorMem_Configuration* get_res_color_mem_configuration() const = 0;
  virtual HT_InitTerm_Configuration* get_init_term_configuration() const = 0;
  virtual HT_Pen_Configuration* get_phys_pen_configuration() const = 0;
  virtual HT_Custom_Configurations* get_custom_configuration() const = 0;
  virtual bool get_validated() const = 0;
  virtual bool get_default() const = 0;
  virtual void set_media_configuration(HT_Media_Configuration* part) = 0;
  virtual void set_io_configuration(HT_Plotter_IO_Configuration* part) = 0;
  virtual void set_res_color_mem_configuration(HT_ResColorMem_Configuration* part) = 0;
  virtual void set_init_term_configuration(HT_InitTerm_Configuration* part) = 0;
  virtual void set_phys_pen_configuration(HT_Pen_Configuration* part) = 0;
  virtual void set_custom_configuration(HT_Custom_Configurations* part) = 0;
  [[nodiscard]] virtual HT_Plotter_Configuration* clone() const = 0;
};

class HT_API HT_Std_Plotter_Configuration : public HT_Plotter_Configuration {
 public:
  HT_Std_Plotter_Configuration() = default;
  ~HT_Std_Plotter_Configuration() override;
  HT_Media_Configuration* get_media_configuration() const override { return m_media.get(); }
  HT_Plotter_IO_Configuration* get_io_configuration() const override { return m_io.get(); }
  HT_ResColorMem_Configuration* get_res_color_mem_configuration() const override {
    return m_rcm.get();
  }
  HT_InitTerm_Configuration* get_init_term_configuration() const override {
    return m_initterm.get();
  }
  HT_Pen_Configuration* get_phys_pen_configuration() const override { return m_pen.get(); }
  HT_Custom_Configurations* get_custom_configuration() const override { return m_custom.get(); }
  bool get_validated() const override { return m_validated; }
  bool get_default() const override { return m_default; }
  void set_media_configuration(HT_Media_Configuration* part) override;
  void set_io_configuration(HT_Plotter_IO_Configuration* part) override;
  void set_res_color_mem_configuration(HT_ResColorMem_Configuration* part) override;
  void set_init_term_configuration(HT_InitTerm_Configuration* part) override;
  void set_phys_pen_configuration(HT_Pen_Configuration* part) override;
  void set_custom_configuration(HT_Custom_Configurations* part) override;
  [[nodiscard]] HT_Plotter_Configuration* clone() const override;

 protected:
  HT_Std_Plotter_Configuration(const HT_Std_Plotter_Configuration&) = default;

 private:
  HT_Smart_Pointer<HT_Media_Configuration> m_media;
  HT_Smart_Pointer<HT_Plotter_IO_Configuration> m_io;
  HT_Smart_Pointer<HT_ResColorMem_Configuration> m_rcm;
  HT_Smart_Pointer<HT_InitTerm_Configuration> m_initterm;
  HT_Smart_Pointer<HT_Pen_Configuration> m_pen;
  HT_Smart_Pointer<HT_Custom_Configurations> m_custom;
  bool m_validated = false;
  bool m_default = true;
};

// ---- meta capabilities, model, family ---------------------------------------------

class HT_API HT_Family : public HT_Counted {
 public:
  void set_family_id(int id) noexcept { m_id = id; }
  void set_descriptor(const HT_String& text) { m_descriptor.copy(text); }
  void set_info(const HT_String& text) { m_info.copy(text); }
  [[nodiscard]] int family_id() const noexcept { return m_id; }
  [[nodiscard]] const HT_String& descriptor() const noexcept { return m_descriptor; }
  [[nodiscard]] const HT_String& info() const noexcept { return m_info; }

 private:
  int m_id = -1;
  HT_String m_descriptor, m_info;
};

class HT_API HT_Model : public HT_Counted {
 public:
  static constexpr int kTexts = 6;
  void set_model_id(int id) noexcept { m_id = id; }
  void set_model_flags(int flags) noexcept { m_flags = flags; }
  // One of the six further texts (index 0..5; others are ignored).
  void set_text(int index, const HT_String& text);
  void set_os_text(const HT_String& text) { m_os.copy(text); }
  void set_locale_text(const HT_String& text) { m_locale.copy(text); }
  void set_features(int features) noexcept { m_features = features; }
  void add_capability(int value) { m_capabilities.push_back(value); }
  void set_descriptor(const HT_String& text) { m_descriptor.copy(text); }
  void set_info(const HT_String& text) { m_info.copy(text); }

  [[nodiscard]] int model_id() const noexcept { return m_id; }
  [[nodiscard]] int model_flags() const noexcept { return m_flags; }
  [[nodiscard]] const HT_String& text(int index) const noexcept;
  [[nodiscard]] const HT_String& os_text() const noexcept { return m_os; }
  [[nodiscard]] const HT_String& locale_text() const noexcept { return m_locale; }
  [[nodiscard]] int features() const noexcept { return m_features; }
  [[nodiscard]] const std::vector<int>& capabilities() const noexcept { return m_capabilities; }
  [[nodiscard]] const HT_String& descriptor() const noexcept { return m_descriptor; }
  [[nodiscard]] const HT_String& info() const noexcept { return m_info; }

 private:
  int m_id = -1, m_flags = -1, m_features = -1;
  HT_String m_texts[kTexts];
  HT_String m_os, m_locale, m_descriptor, m_info;
  std::vector<int> m_capabilities;
};

class HT_API HT_Meta_Capabilities : public HT_Counted {
 public:
  HT_Meta_Capabilities() = default;
  HT_Meta_Capabilities(const HT_Meta_Capabilities&) = default;
  void set_version_text(const HT_String& text) { m_version.copy(text); }
  void set_version_number(int number) noexcept { m_version_number = number; }
  void set_driver_path(const HT_String& path) { m_driver_path.copy(path); }
  void set_family(HT_Family* family) noexcept { m_family.reset(family); }
  void set_model(HT_Model* model) noexcept { m_model.reset(model); }
  [[nodiscard]] const HT_String& version_text() const noexcept { return m_version; }
  [[nodiscard]] int version_number() const noexcept { return m_version_number; }
  [[nodiscard]] const HT_String& driver_path() const noexcept { return m_driver_path; }
  [[nodiscard]] HT_Family* family() const noexcept { return m_family.get(); }
  [[nodiscard]] HT_Model* model() const noexcept { return m_model.get(); }
  // A copy sharing the model and family (count 0), or null.
  [[nodiscard]] HT_Meta_Capabilities* clone() const;

 private:
  HT_String m_version, m_driver_path;
  int m_version_number = -1;
  HT_Smart_Pointer<HT_Family> m_family;
  HT_Smart_Pointer<HT_Model> m_model;
};

// ---- shoebox, job context, job -----------------------------------------------

// The job of one plot. The host's user interface cancels it; the driver asks.
class HT_API HT_Job : public HT_Counted {
 public:
  // 0: non-zero when the user cancelled; 2: aborts the job (answers 0);
  // 1: non-zero when the job was aborted. Other queries answer 0.
  int status(int query);
  void cancel() noexcept { m_cancelled = true; }
  // A user who cancels while the job runs: the n-th query 0 from now, and
  // every one after it, reports a cancel (n <= 0: none does).
  void cancel_at_query(long n) noexcept {
    m_cancel_at = n;
    m_queries = 0;
  }
  [[nodiscard]] bool aborted() const noexcept { return m_aborted; }
  // True once a status query reported the cancel to the driver.
  [[nodiscard]] bool cancelled() const noexcept { return m_cancelled; }

 private:
  bool m_cancelled = false;
  bool m_aborted = false;
  long m_cancel_at = 0;
  long m_queries = 0;
};

class HT_API HT_Job_Context : public HT_Counted {
 public:
  // The job, made on first request (null when memory runs out).
  HT_Job* get_job();

 private:
  HT_Smart_Pointer<HT_Job> m_job;
};

// The application shoebox: where the application keeps its files.
class HT_API HT_Dravik_Shoebox : public HT_Counted {
 public:
  void set_path(const HT_String& path) { m_path.copy(path); }
  [[nodiscard]] const HT_String& get_path() const noexcept { return m_path; }

 private:
  HT_String m_path;
};

class HT_API HT_Shoebox : public HT_Counted {
 public:
  void set_app_shoebox(HT_Dravik_Shoebox* box) noexcept { m_app.reset(box); }
  [[nodiscard]] HT_Dravik_Shoebox* get_app_shoebox() const noexcept { return m_app.get(); }
  // The job context, made on first request (null when memory runs out).
  HT_Job_Context* get_job_context();

 private:
  HT_Smart_Pointer<HT_Dravik_Shoebox> m_app;
  HT_Smart_Pointer<HT_Job_Context> m_context;
};

// ---- plotter port ---------------------------------------------------------------

class HT_Plotter_Definition;

struct HT_Document_Info {
  HT_String document_name;
  HT_String output_name;  // empty: the port's own destination
};

// The port a job goes to. Ours writes to a file: the document information's
// output name, or the process-wide destination (htctl.h).
class HT_API HT_Plotter_IO : public HT_Counted {
 public:
  ~HT_Plotter_IO() override;
  // Keeps a counted reference to the definition (null lets it go), so the
  // port never points at a definition its device has given up.
  virtual void set_definition(HT_Plotter_Definition* definition);
  virtual void open(const HT_Document_Info& info);
  // 0 when the port refused to open.
  [[nodiscard]] virtual int is_open() const;
  // The number of bytes written.
  virtual unsigned long write(const void* data, unsigned long bytes);
  // May be called more than once. Throws nothing: what the port-close hook
  // throws is kept (htctl::SetPortCloseHook).
  virtual void close();

  [[nodiscard]] HT_Plotter_Definition* definition() const noexcept { return m_definition.get(); }

 private:
  void close_file() noexcept;
  HT_Smart_Pointer<HT_Plotter_Definition> m_definition;
  std::FILE* m_file = nullptr;
};

// ---- class factory -----------------------------------------------------------------

class HT_Caps_Loader;

class HT_API HT_Plotter_Class_Factory : public HT_Counted {
 public:
  virtual HT_Caps_Loader* HD_Create_Caps_Loader(HT_Smart_Pointer<HT_Error_Handler> eh) const = 0;
  virtual HT_Plotter_Capabilities* HD_Create_Plotter_Capabilities(
      const char16_t* a, const char16_t* b, const char16_t* c) const = 0;
  virtual HT_Plotter_Configuration* HD_Create_Plotter_Configuration(
      const char16_t* a, const char16_t* b, const char16_t* c) const = 0;
  virtual HT_Plotter_Definition* HD_Create_Plotter_Definition(
      HT_Smart_Pointer<HT_Error_Handler> eh) const = 0;

  virtual HT_Media_Capabilities* HD_Create_Media_Capabilities() const = 0;
  virtual HT_Plotter_IO_Capabilities* HD_Create_Plotter_IO_Capabilities() const = 0;
  virtual HT_Pen_Capabilities* HD_Create_Pen_Capabilities() const = 0;
  virtual HT_Raster_Capabilities* HD_Create_Raster_Capabilities() const = 0;
  virtual HT_Linetype_Capabilities* HD_Create_Linetype_Capabilities() const = 0;
  virtual HT_ResColorMem_Capabilities* HD_Create_ResColorMem_Capabilities() const = 0;
  virtual HT_InitTerm_Capabilities* HD_Create_InitTerm_Capabilities() const = 0;
  virtual HT_Custom_Capabilities* HD_Create_Custom_Capabilities() const = 0;

  virtual HT_Media_Configuration* HD_Create_Media_Configuration() const = 0;
  virtual HT_Plotter_IO_Configuration* HD_Create_Plotter_IO_Configuration() const = 0;
  virtual HT_Pen_Configuration* HD_Create_Pen_Configuration() const = 0;
  virtual HT_ResColorMem_Configuration* HD_Create_ResColorMem_Configuration() const = 0;
  virtual HT_InitTerm_Configuration* HD_Create_InitTerm_Configuration() const = 0;
  virtual HT_Custom_Configurations* HD_Create_Custom_Configurations() const = 0;

  virtual HT_Custom_Config_Item* HD_Create_Custom_Config_Item() const = 0;
  virtual HT_Meta_Capabilities* HD_Create_Meta_Capabilities() const = 0;
  virtual HT_Model* HD_Create_Model() const = 0;
  virtual HT_Family* HD_Create_Family() const = 0;
  virtual HT_Dravik_Shoebox* HD_Create_Dravik_Shoebox() const = 0;
  virtual HT_Shoebox* HD_Create_Shoebox() const = 0;
  virtual HT_Plotter_IO* HD_Create_Plotter_IO(HT_Smart_Pointer<HT_Error_Handler> eh) const = 0;
};

// Every creator answers a new object from the host object allocator (count
// 0) or null.
class HT_API HT_Std_Plotter_Class_Factory : public HT_Plotter_Class_Factory {
 public:
  ~HT_Std_Plotter_Class_Factory() override;
  HT_Caps_Loader* HD_Create_Caps_Loader(HT_Smart_Pointer<HT_Error_Handler> eh) const override;
  HT_Plotter_Capabilities* HD_Create_Plotter_Capabilities(const char16_t* a, const char16_t* b,
                                                          const char16_t* c) const override;
  HT_Plotter_Configuration* HD_Create_Plotter_Configuration(const char16_t* a, const char16_t* b,
                                                            const char16_t* c) const override;
  HT_Plotter_Definition* HD_Create_Plotter_Definition(
      HT_Smart_Pointer<HT_Error_Handler> eh) const override;

  HT_Media_Capabilities* HD_Create_Media_Capabilities() const override;
  HT_Plotter_IO_Capabilities* HD_Create_Plotter_IO_Capabilities() const override;
  HT_Pen_Capabilities* HD_Create_Pen_Capabilities() const override;
  HT_Raster_Capabilities* HD_Create_Raster_Capabilities() const override;
  HT_Linetype_Capabilities* HD_Create_Linetype_Capabilities() const override;
  HT_ResColorMem_Capabilities* HD_Create_ResColorMem_Capabilities() const override;
  HT_InitTerm_Capabilities* HD_Create_InitTerm_Capabilities() const override;
  HT_Custom_Capabilities* HD_Create_Custom_Capabilities() const override;

  HT_Media_Configuration* HD_Create_Media_Configuration() const override;
  HT_Plotter_IO_Configuration* HD_Create_Plotter_IO_Configuration() const override;
  HT_Pen_Configuration* HD_Create_Pen_Configuration() const override;
  HT_ResColorMem_Configuration* HD_Create_ResColorMem_Configuration() const override;
  HT_InitTerm_Configuration* HD_Create_InitTerm_Configuration() const override;
  HT_Custom_Configurations* HD_Create_Custom_Configurations() const override;

  HT_Custom_Config_Item* HD_Create_Custom_Config_Item() const override;
  HT_Meta_Capabilities* HD_Create_Meta_Capabilities() const override;
  HT_Model* HD_Create_Model() const override;
  HT_Family* HD_Create_Family() const override;
  HT_Dravik_Shoebox* HD_Create_Dravik_Shoebox() const override;
  HT_Shoebox* HD_Create_Shoebox() const override;
  HT_Plotter_IO* HD_Create_Plotter_IO(HT_Smart_Pointer<HT_Error_Handler> eh) const override;
};

// ---- plotter definition ---------------------------------------------------------------

class HT_Palette;
class HT_Validator;

class HT_API HT_Plotter_Definition : public HT_Counted {
 public:
  virtual HT_Meta_Capabilities* get_meta_capabilities() const = 0;
  virtual HT_Plotter_Capabilities* get_plotter_capabilities() const = 0;
  virtual HT_Plotter_Capabilities* get_bidi_capabilities() const = 0;
  virtual HT_Plotter_Configuration* get_plotter_configuration() const = 0;
  virtual HT_Plotter_Configuration* get_bidi_configuration() const = 0;
  virtual HT_Validator* get_plotter_validator() const = 0;
  virtual HT_Plotter_Class_Factory* get_class_factory() const = 0;
  virtual HT_Shoebox* get_shoebox() const = 0;
  virtual HT_Error_Handler* get_error_handler() const = 0;
  virtual void set_meta_capabilities(HT_Meta_Capabilities* meta) = 0;
  virtual void set_plotter_capabilities(HT_Plotter_Capabilities* caps) = 0;
  virtual void set_plotter_configuration(HT_Plotter_Configuration* config) = 0;
  virtual void set_shoebox(HT_Shoebox* shoebox) = 0;
  virtual bool DevmodeConfigure(HWND parent) = 0;
  virtual bool Custom_Config_UI_Available() = 0;
  virtual bool CustomConfigure(HWND parent) = 0;
  virtual bool Longplot_UI_Available() = 0;
  virtual bool LongplotUI(HWND parent) = 0;
  virtual bool get_driver_hints_helpfile(HT_String& file, HT_String& topic) = 0;
  virtual bool get_true_device_colors(HT_Smart_Pointer<HT_Palette> palette) const = 0;
};

// The host's standard definition: keeps what the setters installed, each by a
// counted reference, and the error handler it was built with.
class HT_API HT_Std_Plotter_Definition : public HT_Plotter_Definition {
 public:
  explicit HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler> eh);
  ~HT_Std_Plotter_Definition() override;

  HT_Meta_Capabilities* get_meta_capabilities() const override { return m_meta.get(); }
  HT_Plotter_Capabilities* get_plotter_capabilities() const override { return m_caps.get(); }
  HT_Plotter_Capabilities* get_bidi_capabilities() const override { return nullptr; }
  HT_Plotter_Configuration* get_plotter_configuration() const override { return m_config.get(); }
  HT_Plotter_Configuration* get_bidi_configuration() const override { return nullptr; }
  HT_Validator* get_plotter_validator() const override { return nullptr; }
  HT_Plotter_Class_Factory* get_class_factory() const override { return m_cf.get(); }
  HT_Shoebox* get_shoebox() const override { return m_shoebox.get(); }
  HT_Error_Handler* get_error_handler() const override { return m_error_handler.get(); }
  void set_meta_capabilities(HT_Meta_Capabilities* meta) override { m_meta.reset(meta); }
  void set_plotter_capabilities(HT_Plotter_Capabilities* caps) override { m_caps.reset(caps); }
  void set_plotter_configuration(HT_Plotter_Configuration* config) override {
    m_config.reset(config);
  }
  void set_shoebox(HT_Shoebox* shoebox) override { m_shoebox.reset(shoebox); }
  bool DevmodeConfigure(HWND parent) override;
  bool Custom_Config_UI_Available() override;
  bool CustomConfigure(HWND parent) override;
  bool Longplot_UI_Available() override;
  bool LongplotUI(HWND parent) override;
  bool get_driver_hints_helpfile(HT_String& file, HT_String& topic) override;
  bool get_true_device_colors(HT_Smart_Pointer<HT_Palette> palette) const override;

 protected:
  HT_Smart_Pointer<HT_Plotter_Class_Factory> m_cf;

 private:
  HT_Smart_Pointer<HT_Error_Handler> m_error_handler;
  HT_Smart_Pointer<HT_Meta_Capabilities> m_meta;
  HT_Smart_Pointer<HT_Plotter_Capabilities> m_caps;
  HT_Smart_Pointer<HT_Plotter_Configuration> m_config;
  HT_Smart_Pointer<HT_Shoebox> m_shoebox;
};

// ---- plotter device ---------------------------------------------------------------------

struct HT_Band_Rect {
  int x_from = 0, x_to = 0, y_from = 0, y_to = 0;
};

class HT_API HT_Plotter_Options {
 public:
  void set_true_arcs(int mode) noexcept { m_true_arcs = mode; }
  [[nodiscard]] int true_arcs() const noexcept { return m_true_arcs; }

 private:
  int m_true_arcs = 0;
};

class HT_API HT_Device_Data : public HT_Renderer_Data {
 public:
  ~HT_Device_Data() override;
  HT_Option_Table* option_table() override { return &m_device_options; }

  virtual bool uses_pen_index_colors();
  virtual int set_plotter_definition(HT_Plotter_Definition* definition);
  virtual void set_error_handler(HT_Smart_Pointer<HT_Error_Handler> eh);
  virtual HT_Plotter_Definition* create_plotter_definition();
  virtual int start_banding(int a, int b, void* c);
  virtual bool next_band(const HT_Band_Rect* previous, HT_Band_Rect* next, void* c);
  virtual bool is_preplot_pass();
  virtual void* truetype_text_info(void* request);
  virtual void set_true_bounds(const HT_Band_Rect* bounds);
  virtual void set_current_viewport_bounds(const HT_Band_Rect* bounds);
  virtual bool uses_banding();

 private:
  HT_Option_Table m_device_options;
};

// Base of a plotter device: its own plotter definition (owned by the
// device), the error handler and the plotter options.
class HT_API HT_Plotter_Device_Data : public HT_Device_Data {
 public:
  HT_Plotter_Device_Data() = default;
  ~HT_Plotter_Device_Data() override;
  int set_plotter_definition(HT_Plotter_Definition* definition) override;
  void set_error_handler(HT_Smart_Pointer<HT_Error_Handler> eh) override;
  [[nodiscard]] HT_Plotter_Options& plotter_options() noexcept { return m_plotter_options; }

 protected:
  HT_Plotter_Definition* m_plotter_def = nullptr;
  HT_Smart_Pointer<HT_Error_Handler> m_error_handler;

 private:
  HT_Plotter_Options m_plotter_options;
};
