#pragma once
// Our stand-in for the host framework's property-file libraries: property
// files (.DRC), their node iterator, the compound-text splitter and the
// capabilities loader that fills plotter capabilities from a .DRC.
//
// The .DRC text format (UTF-8, line by line, strict):
//
//   ZVDRC 1                               first line, always
//   # comment                             blank lines and comments anywhere
//   node NAME [type N] {                  opens a node (type 1 when not given)
//   }                                     closes the innermost node
//   int NAME = -12                        32-bit integer
//   real NAME = 2.5                       decimal number
//   bool NAME = true                      true or false
//   text NAME = "..."                     text; escapes \" \\ \n \t \uXXXX
//   compound NAME = "first", "second"     a two-part text
//
// NAME is 1 to 64 of A-Z a-z 0-9 _ - . ; names are unique within their node.
// Nodes nest at most 32 deep; a line holds at most 4096 bytes; a file at most
// 16 MiB. Anything else is an error naming the file and the line.
//
// Nodes and properties are addressed by paths of names joined by the
// separator given to load ("\" for every property file of the plug-in),
// starting with the separator: "\DPIA_directory\qRT480\descriptor".
// Every property answers its value as a wide text: numbers in "C" notation,
// booleans as "1"/"0", a compound text as "\"first\",\"second\"" (quotes and
// backslashes inside escaped with a backslash), which extract_compound_str_ex
// splits again.

#include <memory>
#include <string>
#include <vector>

#include "plotcfg.h"

enum class PM_Value_Type { Int, Real, Bool, Text, Compound };

// Thrown (as a pointer, by PM_Object::load and the caps loader) for a file
// that cannot be read or parsed; the catcher deletes it. Code 200: the file
// does not open; 201: a syntax or limit error; 202: a capability of the wrong
// type (caps loader). The item is "<file name>(<line>)".
class HT_API PM_Error : public HT_Error {
 public:
  PM_Error(int code, std::u16string file, int line, std::string message);
  PM_Error(const PM_Error& other);
  ~PM_Error() override;
  [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }
  [[nodiscard]] const std::u16string& file() const noexcept { return m_file; }
  [[nodiscard]] int line() const noexcept { return m_line; }
  [[nodiscard]] const std::string& message() const noexcept { return m_message; }

 private:
  std::u16string m_file;
  int m_line;
  std::string m_message;
  std::string m_what;
};

// One node and one property of a loaded file.
struct PM_Node;
struct PM_Property;

class PM_Iterator;

class HT_API PM_Object : public HT_Object {
 public:
  static constexpr int kDrcType = 5;

  explicit PM_Object(HT_Smart_Pointer<HT_Error_Handler> eh);
  ~PM_Object() override;
  PM_Object(const PM_Object&) = delete;
  PM_Object& operator=(const PM_Object&) = delete;

  // Reads the file (type 5 is the property-file type; others are refused)
  // and keeps its tree. Throws a PM_Error pointer when the file does not
  // open or does not parse; the object is then empty.
  void load(const char16_t* path, int type, const char16_t* separator);
  // Parses text already in memory (the file name only names it in errors).
  void load_text(const std::string& text, const char16_t* file_name,
                 const char16_t* separator);

  // An iterator over the children of the node at the path (host object, the
  // caller deletes it), or null when there is no such node. Mode 1 lists the
  // child nodes.
  [[nodiscard]] PM_Iterator* newIterator(const char16_t* path, int mode) const;
  // The size in bytes of the property's wide text without its terminator, or
  // -1 when there is no such property. The index is reserved (-1).
  [[nodiscard]] int getPropertySize(const char16_t* path, int index) const;
  // Copies the property's wide text: at most `bytes` bytes (whole
  // characters), terminated when there is room. False for no property.
  bool GetProperty(const char16_t* path, void* buffer, int bytes, int index) const;

  // Typed look-ups for the host's own readers.
  [[nodiscard]] bool has_node(const char16_t* path) const;
  [[nodiscard]] bool get_type(const char16_t* path, PM_Value_Type& type) const;
  [[nodiscard]] bool get_text(const char16_t* path, std::u16string& value) const;
  [[nodiscard]] bool get_int(const char16_t* path, long& value) const;
  [[nodiscard]] bool get_real(const char16_t* path, double& value) const;
  // Names of the child nodes and of the properties of a node, in file order.
  [[nodiscard]] std::vector<std::u16string> child_nodes(const char16_t* path) const;
  [[nodiscard]] std::vector<std::u16string> property_names(const char16_t* path) const;
  // The line of the property in its file (0 when unknown) and the file's name.
  [[nodiscard]] int property_line(const char16_t* path) const;
  // The line that opens the node (0 when there is none, and for the root).
  [[nodiscard]] int node_line(const char16_t* path) const;
  [[nodiscard]] const std::u16string& file() const noexcept;

 private:
  struct Tree;
  const PM_Node* find_node(const char16_t* path) const;
  const PM_Property* find_property(const char16_t* path) const;
  HT_Smart_Pointer<HT_Error_Handler> m_error_handler;
  std::unique_ptr<Tree> m_tree;
};

class HT_API PM_Iterator : public HT_Object {
 public:
  ~PM_Iterator() override;
  // The next child node: its name and type. False after the last one.
  bool nextNode(HT_String& name, int& type);

 private:
  friend class PM_Object;
  PM_Iterator() = default;
  std::vector<std::pair<std::u16string, int>> m_nodes;
  std::size_t m_next = 0;
};

// Splits a compound text ("\"first\",\"second\"") into its two parts; false
// (parts untouched) for any other text.
HT_API bool extract_compound_str_ex(const char16_t* text, HT_String& first, HT_String& second);
// The compound text of two parts, as extract_compound_str_ex reads it.
[[nodiscard]] HT_API std::u16string make_compound_str(const std::u16string& first,
                                                      const std::u16string& second);

// Fills capabilities from a property file.
class HT_API HT_Caps_Loader : public HT_Counted {
 public:
  virtual bool load_capabilities(const char16_t* path, HT_Plotter_Capabilities* caps) = 0;
};

// Reads the "\Capabilities" node of a .DRC into the parts that the
// capabilities already hold (a missing part or node is left alone):
//   Media\<any>:        text name, real width, real height,
//                       real x_from, x_to, y_from, y_to  (mm)
//   Sources\<any>:      text name, text second_name, bool feeds_across
//                       (true when not given), int option (1 when not given)
//                       -- the media sources, kept by the media part
//   Ports\<any>:        text name
//   int Pens            physical pens
//   bool Raster         raster support
//   int Linetypes       hardware line types
//   ResColorMem\<any>:  text name, int kind, int colors, real x_res, real y_res,
//                       bool kind_fixed (false when not given)
//   text Init, text Term
//   Custom:             every property becomes a custom item of that name:
//                       int -> long, bool -> boolean, real -> double data
// False when the capabilities are null; throws a PM_Error pointer for a file
// that does not load or a value of the wrong type.
class HT_API PM_DRC_Caps_Loader : public HT_Caps_Loader {
 public:
  explicit PM_DRC_Caps_Loader(HT_Smart_Pointer<HT_Error_Handler> eh);
  ~PM_DRC_Caps_Loader() override;
  bool load_capabilities(const char16_t* path, HT_Plotter_Capabilities* caps) override;

 private:
  HT_Smart_Pointer<HT_Error_Handler> m_error_handler;
};

// Writes .DRC files (tests, tools). Texts are UTF-16, written as UTF-8.
class HT_API PM_Drc_Writer {
 public:
  PM_Drc_Writer();
  PM_Drc_Writer& begin_node(const std::string& name, int type = 1);
  PM_Drc_Writer& end_node();
  PM_Drc_Writer& int_property(const std::string& name, long value);
  PM_Drc_Writer& real_property(const std::string& name, double value);
  PM_Drc_Writer& bool_property(const std::string& name, bool value);
  PM_Drc_Writer& text_property(const std::string& name, const std::u16string& value);
  PM_Drc_Writer& compound_property(const std::string& name, const std::u16string& first,
                                   const std::u16string& second);
  PM_Drc_Writer& raw_line(const std::string& line);
  [[nodiscard]] const std::string& text() const noexcept { return m_text; }
  bool save(const std::string& path) const;

 private:
  std::string m_text;
  int m_depth = 0;
};
