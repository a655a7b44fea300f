// Property files (.DRC): parser, tree, iterator, compound texts, the
// capabilities loader and the writer.
#include "pm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>
#include <unordered_map>

#include "zvwin/control.h"
#include "zvwin/crt.h"

namespace {

// 16u << 20 is 16,777,216 bytes; the file, line, nesting and name limits below are all checked by
// the loader and parser.
constexpr std::size_t kMaxFileBytes = 16u << 20;
constexpr std::size_t kMaxLineBytes = 4096;
constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxNameBytes = 64;
constexpr char16_t kOrigin[] = u"PM_Object::load";
constexpr char16_t kRevision[] = u"$Workfile: pm $ $Revision: 1 $";

// Keeps what follows the last backslash or slash: a path ending in \dir\b.drc gives b.drc, and a
// path with neither is returned whole.
std::u16string file_name_part(const std::u16string& path) {
  const auto cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string make_item(const std::u16string& file, int line) {
  std::u16string item = file_name_part(file);
  if (line > 0) item += u"(" + zvwin::FromUtf8(std::to_string(line)) + u")";
  return item;
}

// Throws a pointer to a PM_Error made with new, so the handler receives a PM_Error* and must
// delete it.
[[noreturn]] void fail(int code, const std::u16string& file, int line, std::string message) {
  PM_Error* error = new PM_Error(code, file, line, std::move(message));
  if (!error) throw std::bad_alloc();
  throw error;
}

}  // namespace

// ---- PM_Error ---------------------------------------------------------------------

PM_Error::PM_Error(int code, std::u16string file, int line, std::string message)
    : HT_Error(nullptr, code, kOrigin, make_item(file, line).c_str(), kRevision),
      m_file(std::move(file)),
      m_line(line),
      m_message(std::move(message)) {
  m_what = zvwin::ToUtf8(m_file);
  if (m_line > 0) m_what += ":" + std::to_string(m_line);
  m_what += ": " + m_message;
}
PM_Error::PM_Error(const PM_Error& other) = default;
PM_Error::~PM_Error() = default;

// ---- tree -------------------------------------------------------------------------

struct PM_Property {
  // Compared exactly, case included, both for duplicate checks and lookups.
  std::u16string name;
  PM_Value_Type type = PM_Value_Type::Text;
  // Filled for every type, so size and raw-copy queries work whatever the type is.
  std::u16string text;  // the value as a wide text
  // The number for Int, 1 or 0 for Bool, unused otherwise.
  long int_value = 0;
  // Used only for Real.
  double real_value = 0;
  // Line in the file, starting at 1; 0 means no line.
  int line = 0;
};

struct PM_Node {
  std::u16string name;
  // 1 when the file gives no type clause, which is also the value the writer leaves unwritten.
  int type = 1;
  int line = 0;
  std::vector<std::unique_ptr<PM_Node>> children;
  std::vector<PM_Property> properties;
  // Children and properties by name (one name space): a node of many
  // entries is read and looked up without walking its list for each one.
  std::unordered_map<std::u16string, std::size_t> child_index;
  std::unordered_map<std::u16string, std::size_t> property_index;

  // Children and properties share one name space, so a name is taken if either index holds it.
  [[nodiscard]] bool has(const std::u16string& n) const {
    return child_index.contains(n) || property_index.contains(n);
  }
  // emplace keeps the first index for a name, so the parser checks has() before adding.
  void add_child(std::unique_ptr<PM_Node> c) {
    child_index.emplace(c->name, children.size());
    children.push_back(std::move(c));
  }
  void add_property(PM_Property p) {
    property_index.emplace(p.name, properties.size());
    properties.push_back(std::move(p));
  }
  const PM_Node* child(const std::u16string& n) const {
    const auto it = child_index.find(n);
    return it == child_index.end() ? nullptr : children[it->second].get();
  }
  const PM_Property* property(const std::u16string& n) const {
    const auto it = property_index.find(n);
    return it == property_index.end() ? nullptr : &properties[it->second];
  }
};

struct PM_Object::Tree {
  PM_Node root;
  std::u16string separator;
  std::u16string file;
};

namespace {

class Parser {
 public:
  Parser(const std::string& text, std::u16string file) : m_text(text), m_file(std::move(file)) {}

  // The stack holds the open nodes with the root at the bottom; lines are split on \n with a
  // trailing \r removed, so CRLF and LF files read the same.
  void parse(PM_Node& root) {
    std::vector<PM_Node*> stack{&root};
    std::size_t pos = 0;
    int line_no = 0;
    bool header = false;
    while (pos < m_text.size()) {
      std::size_t end = m_text.find('\n', pos);
      if (end == std::string::npos) end = m_text.size();
      std::string_view line(m_text.data() + pos, end - pos);
      pos = end + 1;
      ++line_no;
      m_line = line_no;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Length is checked before NUL, so an over-long line reports its length.
      if (line.size() > kMaxLineBytes) error("line longer than 4096 bytes");
      if (line.find('\0') != std::string_view::npos) error("NUL byte in the file");
      m_rest = line;
      skip_space();
      // The first line, after leading spaces and tabs, must be exactly the header with nothing
      // after it; blank and comment lines are not allowed before it.
      if (!header) {
        if (m_rest != "ZVDRC 1") error("the first line must be \"ZVDRC 1\"");
        header = true;
        continue;
      }
      // Blank and # lines are skipped once the header has been seen.
      if (m_rest.empty() || m_rest.front() == '#') continue;
      // A keyword runs to the next space or tab, so "node{" is read as one unknown keyword.
      const std::string_view keyword = word();
      if (keyword == "node") {
        auto node = std::make_unique<PM_Node>();
        node->name = name();
        node->line = line_no;
        skip_space();
        // The optional type clause, as in node Pens type 3 {, needs whitespace or the line end
        // after the word, so a node named typeX stays an error rather than a type.
        if (m_rest.substr(0, 4) == "type" && (m_rest.size() == 4 || m_rest[4] == ' ' || m_rest[4] == '\t')) {
          m_rest.remove_prefix(4);
          skip_space();
          node->type = static_cast<int>(integer());
          skip_space();
        }
        expect('{');
        end_of_line();
        PM_Node* parent = stack.back();
        // A node may not share a name with a sibling node or property of its parent.
        if (parent->has(node->name))
          error("duplicate name \"" + zvwin::ToUtf8(node->name) + "\"");
        // Stack size counts the root, so at size 33 (32 open nodes) a further node fails: at most
        // 32 nodes nest.
        if (static_cast<int>(stack.size()) > kMaxDepth) error("nodes nested deeper than 32");
        parent->add_child(std::move(node));
        stack.push_back(parent->children.back().get());
      } else if (keyword == "}") {
        end_of_line();
        if (stack.size() == 1) error("\"}\" without an open node");
        stack.pop_back();
      } else {
        // A property line reads kind name = value, for example int Pens = 8.
        PM_Property p;
        p.line = line_no;
        if (keyword == "int") {
          p.type = PM_Value_Type::Int;
        } else if (keyword == "real") {
          p.type = PM_Value_Type::Real;
        } else if (keyword == "bool") {
          p.type = PM_Value_Type::Bool;
        } else if (keyword == "text") {
          p.type = PM_Value_Type::Text;
        } else if (keyword == "compound") {
          p.type = PM_Value_Type::Compound;
        } else {
          error("unknown keyword \"" + std::string(keyword) + "\"");
        }
        p.name = name();
        skip_space();
        expect('=');
        skip_space();
        value(p);
        end_of_line();
        PM_Node* node = stack.back();
        if (node->has(p.name)) error("duplicate name \"" + zvwin::ToUtf8(p.name) + "\"");
        node->add_property(std::move(p));
      }
    }
    // A file with no lines, or only a blank one, is reported with no line number.
    if (!header) {
      m_line = 0;
      error("empty file (no \"ZVDRC 1\" line)");
    }
    // An unclosed node is reported at the line that opened it, naming the innermost such node.
    if (stack.size() != 1) {
      m_line = stack.back()->line;
      error("node \"" + zvwin::ToUtf8(stack.back()->name) + "\" is not closed");
    }
  }

 private:
  // Every syntax error is code 201 at the current line.
  [[noreturn]] void error(const std::string& message) { fail(201, m_file, m_line, message); }

  void skip_space() {
    while (!m_rest.empty() && (m_rest.front() == ' ' || m_rest.front() == '\t')) m_rest.remove_prefix(1);
  }
  std::string_view word() {
    std::size_t n = 0;
    while (n < m_rest.size() && m_rest[n] != ' ' && m_rest[n] != '\t') ++n;
    std::string_view w = m_rest.substr(0, n);
    m_rest.remove_prefix(n);
    return w;
  }
  static bool name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.';
  }
  // Names are ASCII only, so each byte widens to one char16_t unchanged; the length check follows
  // the scan, so a run of 65 name characters fails as too long.
  std::u16string name() {
    skip_space();
    std::size_t n = 0;
    while (n < m_rest.size() && name_char(m_rest[n])) ++n;
    if (n == 0) error("a name is expected");
    if (n > kMaxNameBytes) error("name longer than 64 characters");
    std::u16string result(m_rest.begin(), m_rest.begin() + static_cast<std::ptrdiff_t>(n));
    m_rest.remove_prefix(n);
    return result;
  }
  void expect(char c) {
    if (m_rest.empty() || m_rest.front() != c) error(std::string("\"") + c + "\" expected");
    m_rest.remove_prefix(1);
  }
  void end_of_line() {
    skip_space();
    if (!m_rest.empty()) error("unexpected \"" + std::string(m_rest) + "\" at the end of the line");
  }
  // An optional minus then digits, read into 32 bits: 2147483648 fails, a lone "-" fails, and in
  // 5x only the 5 is taken, leaving end_of_line to reject the x.
  long integer() {
    std::size_t n = 0;
    if (n < m_rest.size() && m_rest[n] == '-') ++n;
    while (n < m_rest.size() && m_rest[n] >= '0' && m_rest[n] <= '9') ++n;
    std::int32_t v = 0;
    const auto r = std::from_chars(m_rest.data(), m_rest.data() + n, v);
    if (n == 0 || r.ec != std::errc() || r.ptr != m_rest.data() + n) error("a 32-bit integer is expected");
    m_rest.remove_prefix(n);
    return v;
  }
  // Takes the whole word in fixed format: 1e5 fails because parsing stops at the e, an
  // out-of-range value fails through ec, and inf or nan fail the finiteness test.
  double real() {
    std::size_t n = 0;
    while (n < m_rest.size() && m_rest[n] != ' ' && m_rest[n] != '\t') ++n;
    double v = 0;
    const auto r = std::from_chars(m_rest.data(), m_rest.data() + n, v, std::chars_format::fixed);
    if (n == 0 || r.ec != std::errc() || r.ptr != m_rest.data() + n || !std::isfinite(v))
      error("a decimal number is expected");
    m_rest.remove_prefix(n);
    return v;
  }
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Plain bytes are collected in raw and converted together, so a multi-byte UTF-8 character is
  // never split; raw is flushed before each escape to keep order. Bytes below 0x20, a literal tab
  // included, must be written as escapes.
  std::u16string quoted() {
    expect('"');
    std::u16string out;
    std::string raw;  // UTF-8 bytes not yet converted
    auto flush = [&] {
      out += zvwin::FromUtf8(raw);
      raw.clear();
    };
    while (true) {
      if (m_rest.empty()) error("text without its closing quote");
      const char c = m_rest.front();
      m_rest.remove_prefix(1);
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) error("control character in a text");
      if (c != '\\') {
        raw += c;
        continue;
      }
      if (m_rest.empty()) error("text without its closing quote");
      const char e = m_rest.front();
      m_rest.remove_prefix(1);
      flush();
      switch (e) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'u': {
          if (m_rest.size() < 4) error("\\u needs four hexadecimal digits");
          int v = 0;
          for (int i = 0; i < 4; ++i) {
            const int h = hex(m_rest[static_cast<std::size_t>(i)]);
            if (h < 0) error("\\u needs four hexadecimal digits");
            v = v * 16 + h;
          }
          // Values are passed on through c_str(), where a 0 unit would end them early.
          if (v == 0) error("\\u0000 is not allowed in a text");
          m_rest.remove_prefix(4);
          out += static_cast<char16_t>(v);
          break;
        }
        default:
          error(std::string("unknown escape \\") + e);
      }
    }
    flush();
    return out;
  }
  // The text form is rebuilt from the parsed value rather than copied from the file: int -007
  // becomes -7, bool becomes 1 or 0, and a real takes its shortest form, which can differ from the
  // file.
  void value(PM_Property& p) {
    switch (p.type) {
      case PM_Value_Type::Int:
        p.int_value = integer();
        p.text = zvwin::FromUtf8(std::to_string(p.int_value));
        break;
      case PM_Value_Type::Real: {
        p.real_value = real();
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, p.real_value);
        p.text = zvwin::FromUtf8(std::string(buf, r.ptr));
        break;
      }
      case PM_Value_Type::Bool: {
        const std::string_view w = word();
        if (w == "true") {
          p.int_value = 1;
        } else if (w == "false") {
          p.int_value = 0;
        } else {
          error("true or false is expected");
        }
        p.text = p.int_value ? u"1" : u"0";
        break;
      }
      case PM_Value_Type::Text:
        p.text = quoted();
        break;
      // A compound is two quoted texts separated by a comma, kept in the form make_compound_str
      // produces, so extract_compound_str_ex can split it again.
      case PM_Value_Type::Compound: {
        const std::u16string first = quoted();
        skip_space();
        expect(',');
        skip_space();
        const std::u16string second = quoted();
        p.text = make_compound_str(first, second);
        break;
      }
    }
  }

  // Only a reference is held: the text must outlive the parser, which load_text's single
  // expression guarantees.
  const std::string& m_text;
  std::u16string m_file;
  int m_line = 0;
  std::string_view m_rest;
};

}  // namespace

// ---- PM_Object ------------------------------------------------------------------------

PM_Object::PM_Object(HT_Smart_Pointer<HT_Error_Handler> eh) : m_error_handler(std::move(eh)) {}
PM_Object::~PM_Object() = default;

// The old tree is dropped first, so after a failed load the object holds nothing and lookups
// answer null.
void PM_Object::load(const char16_t* path, int type, const char16_t* separator) {
  m_tree.reset();
  const std::u16string file = path ? path : u"";
  // A wrong type or an oversized file is code 201; a file that will not open or read is code 200.
  if (type != kDrcType) fail(201, file, 0, "not a property file type (" + std::to_string(type) + ")");
  std::FILE* f = path ? _wfopen(path, u"rb") : nullptr;
  if (!f) fail(200, file, 0, "the property file does not open");
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // Checked before appending, so no more than 16 MiB is ever held.
    if (text.size() + n > kMaxFileBytes) {
      std::fclose(f);
      fail(201, file, 0, "the property file is larger than 16 MiB");
    }
    text.append(buf, n);
  }
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) fail(200, file, 0, "the property file cannot be read");
  load_text(text, path, separator);
}

void PM_Object::load_text(const std::string& text, const char16_t* file_name,
                          const char16_t* separator) {
  m_tree.reset();
  const std::u16string file = file_name ? file_name : u"";
  // An empty separator could not split paths, so it is refused before parsing.
  if (!separator || !*separator) fail(201, file, 0, "empty path separator");
  auto tree = std::make_unique<Tree>();
  tree->separator = separator;
  tree->file = file;
  Parser(text, file).parse(tree->root);
  // The tree is installed only after a parse that did not throw.
  m_tree = std::move(tree);
}

// With separator \, the path \Capabilities\Media walks root, Capabilities, Media; the separator
// alone names the root, and a path without the leading separator finds nothing.
const PM_Node* PM_Object::find_node(const char16_t* path) const {
  if (!m_tree || !path) return nullptr;
  const std::u16string p = path;
  const std::u16string& sep = m_tree->separator;
  if (p.compare(0, sep.size(), sep) != 0) return nullptr;
  const PM_Node* node = &m_tree->root;
  std::size_t pos = sep.size();
  while (pos < p.size()) {
    std::size_t next = p.find(sep, pos);
    if (next == std::u16string::npos) next = p.size();
    // \a\\b has an empty part and finds nothing.
    if (next == pos) return nullptr;  // empty component
    node = node->child(p.substr(pos, next - pos));
    if (!node) return nullptr;
    pos = next == p.size() ? next : next + sep.size();
    if (next != p.size() && pos == p.size()) return nullptr;  // trailing separator
  }
  return node;
}

// The last separator splits node path and property name: \Capabilities\Pens looks up Pens in
// \Capabilities, and \Pens, cut at 0, looks in the root; no separator or nothing after it finds
// nothing.
const PM_Property* PM_Object::find_property(const char16_t* path) const {
  if (!m_tree || !path) return nullptr;
  const std::u16string p = path;
  const std::u16string& sep = m_tree->separator;
  const std::size_t cut = p.rfind(sep);
  if (cut == std::u16string::npos || cut + sep.size() >= p.size()) return nullptr;
  const std::u16string node_path = cut == 0 ? sep : p.substr(0, cut);
  const PM_Node* node = find_node(node_path.c_str());
  return node ? node->property(p.substr(cut + sep.size())) : nullptr;
}

// Only mode 1 is served; the iterator copies the child names and types at creation, so a later
// load does not change what it returns.
PM_Iterator* PM_Object::newIterator(const char16_t* path, int mode) const {
  const PM_Node* node = find_node(path);
  if (!node || mode != 1) return nullptr;
  PM_Iterator* it = new PM_Iterator;
  if (!it) return nullptr;
  try {
    for (const auto& c : node->children) it->m_nodes.emplace_back(c->name, c->type);
  } catch (const std::bad_alloc&) {
    delete it;
    return nullptr;
  }
  return it;
}

// The size in bytes without a terminator: text abc gives 6, and a missing property gives -1.
int PM_Object::getPropertySize(const char16_t* path, int) const {
  const PM_Property* p = find_property(path);
  return p ? static_cast<int>(p->text.size() * sizeof(char16_t)) : -1;
}

// Copies whole units that fit and adds a terminator only when room is left: for abc, 6 or 7 bytes
// give abc unterminated and 8 bytes give abc with its terminator.
bool PM_Object::GetProperty(const char16_t* path, void* buffer, int bytes, int) const {
  const PM_Property* p = find_property(path);
  if (!p || !buffer || bytes < 0) return false;
  const std::size_t room = static_cast<std::size_t>(bytes) / sizeof(char16_t);
  const std::size_t n = std::min(room, p->text.size());
  auto* out = static_cast<char16_t*>(buffer);
  std::copy_n(p->text.data(), n, out);
  if (n < room) out[n] = u'\0';
  return true;
}

bool PM_Object::has_node(const char16_t* path) const { return find_node(path) != nullptr; }

bool PM_Object::get_type(const char16_t* path, PM_Value_Type& type) const {
  const PM_Property* p = find_property(path);
  if (p) type = p->type;
  return p != nullptr;
}

bool PM_Object::get_text(const char16_t* path, std::u16string& value) const {
  const PM_Property* p = find_property(path);
  if (!p || (p->type != PM_Value_Type::Text && p->type != PM_Value_Type::Compound)) return false;
  value = p->text;
  return true;
}

bool PM_Object::get_int(const char16_t* path, long& value) const {
  const PM_Property* p = find_property(path);
  // Bool reads as 1 or 0 here.
  if (!p || (p->type != PM_Value_Type::Int && p->type != PM_Value_Type::Bool)) return false;
  value = p->int_value;
  return true;
}

// Int is widened to double; bool, text and compound are refused.
bool PM_Object::get_real(const char16_t* path, double& value) const {
  const PM_Property* p = find_property(path);
  if (!p) return false;
  if (p->type == PM_Value_Type::Real) {
    value = p->real_value;
  } else if (p->type == PM_Value_Type::Int) {
    value = static_cast<double>(p->int_value);
  } else {
    return false;
  }
  return true;
}

// 0 also means not found, since file lines start at 1.
int PM_Object::property_line(const char16_t* path) const {
  const PM_Property* p = find_property(path);
  return p ? p->line : 0;
}

int PM_Object::node_line(const char16_t* path) const {
  const PM_Node* n = find_node(path);
  return n ? n->line : 0;
}

std::vector<std::u16string> PM_Object::child_nodes(const char16_t* path) const {
  std::vector<std::u16string> names;
  if (const PM_Node* node = find_node(path))
    for (const auto& c : node->children) names.push_back(c->name);
  return names;
}

std::vector<std::u16string> PM_Object::property_names(const char16_t* path) const {
  std::vector<std::u16string> names;
  if (const PM_Node* node = find_node(path))
    for (const auto& p : node->properties) names.push_back(p.name);
  return names;
}

// Empty when nothing is loaded.
const std::u16string& PM_Object::file() const noexcept {
  static const std::u16string kNone;
  return m_tree ? m_tree->file : kNone;
}

// ---- iterator ---------------------------------------------------------------------------

PM_Iterator::~PM_Iterator() = default;

// Each child is returned once, in file order, then false.
bool PM_Iterator::nextNode(HT_String& name, int& type) {
  if (m_next >= m_nodes.size()) return false;
  name.copy(m_nodes[m_next].first.c_str());
  type = m_nodes[m_next].second;
  ++m_next;
  return true;
}

// ---- compound texts ------------------------------------------------------------------------

namespace {
// Only quotes and backslashes are escaped; every other unit is copied as it is.
void quote_into(std::u16string& out, const std::u16string& part) {
  out += u'"';
  for (char16_t c : part) {
    if (c == u'"' || c == u'\\') out += u'\\';
    out += c;
  }
  out += u'"';
}

// Reads one quoted part at pos; false when there is none.
bool unquote(const std::u16string& text, std::size_t& pos, std::u16string& part) {
  if (pos >= text.size() || text[pos] != u'"') return false;
  ++pos;
  part.clear();
  while (pos < text.size()) {
    char16_t c = text[pos++];
    if (c == u'"') return true;
    if (c == u'\\') {
      if (pos >= text.size()) return false;
      c = text[pos++];
      // Only the two escapes quote_into writes are accepted.
      if (c != u'"' && c != u'\\') return false;
    }
    part += c;
  }
  return false;
}
}  // namespace

// make_compound_str(u"A4", u"x\"y") gives "A4","x\"y", with the inner quote escaped.
std::u16string make_compound_str(const std::u16string& first, const std::u16string& second) {
  std::u16string out;
  quote_into(out, first);
  out += u',';
  quote_into(out, second);
  return out;
}

// The whole text must be one quoted part, a comma and a second quoted part; on false both outputs
// are left untouched because they are set only at the end.
bool extract_compound_str_ex(const char16_t* text, HT_String& first, HT_String& second) {
  if (!text) return false;
  const std::u16string t = text;
  std::size_t pos = 0;
  std::u16string a, b;
  if (!unquote(t, pos, a)) return false;
  if (pos >= t.size() || t[pos] != u',') return false;
  ++pos;
  if (!unquote(t, pos, b) || pos != t.size()) return false;
  first.copy(a.c_str());
  second.copy(b.c_str());
  return true;
}

// ---- capabilities loader --------------------------------------------------------------------

PM_DRC_Caps_Loader::PM_DRC_Caps_Loader(HT_Smart_Pointer<HT_Error_Handler> eh)
    : m_error_handler(std::move(eh)) {}
PM_DRC_Caps_Loader::~PM_DRC_Caps_Loader() = default;

namespace {

// Reads typed values by paths built with the backslash separator that load_capabilities loads
// with; a missing property gives its fallback, but one of the wrong type is error 202.
class CapsReader {
 public:
  explicit CapsReader(const PM_Object& pm) : m_pm(pm) {}

  // path({u"a", u"b"}) gives \a\b.
  std::u16string path(std::initializer_list<std::u16string> parts) const {
    std::u16string p;
    for (const auto& s : parts) p += u"\\" + s;
    return p;
  }
  // Error 202 at the property's line, or with no line when it is missing.
  [[noreturn]] void wrong(const std::u16string& p, const char* expected) const {
    fail(202, m_pm.file(), m_pm.property_line(p.c_str()),
         "\"" + zvwin::ToUtf8(p) + "\" must be " + expected);
  }
  bool present(const std::u16string& p) const {
    PM_Value_Type t;
    return m_pm.get_type(p.c_str(), t);
  }
  // A compound passes as text, in its quoted form.
  std::u16string text(const std::u16string& p, const std::u16string& fallback = u"") const {
    if (!present(p)) return fallback;
    std::u16string v;
    if (!m_pm.get_text(p.c_str(), v)) wrong(p, "a text");
    return v;
  }
  long integer(const std::u16string& p, long fallback) const {
    return whole(p, fallback, PM_Value_Type::Int, "an int");
  }
  bool boolean(const std::u16string& p, bool fallback) const {
    return whole(p, fallback ? 1 : 0, PM_Value_Type::Bool, "a bool") != 0;
  }
  // An int is also accepted; magnitudes above 1e9 are refused before narrowing to float.
  float real(const std::u16string& p, float fallback) const {
    if (!present(p)) return fallback;
    double v = 0;
    if (!m_pm.get_real(p.c_str(), v)) wrong(p, "a number");
    if (std::fabs(v) > 1e9) wrong(p, "a number of at most 1e9");
    return static_cast<float>(v);
  }

 private:
  // An int or bool property of exactly that type, or the fallback when the
  // property is not there.
  long whole(const std::u16string& p, long fallback, PM_Value_Type type,
             const char* expected) const {
    PM_Value_Type t;
    if (!m_pm.get_type(p.c_str(), t)) return fallback;
    long v = 0;
    // The stored type must match exactly: a bool where an int is wanted fails, although get_int
    // could read it.
    if (t != type || !m_pm.get_int(p.c_str(), v)) wrong(p, expected);
    return v;
  }

  const PM_Object& m_pm;
};

}  // namespace

// A parse error leaves here as a thrown PM_Error*; a file without a \Capabilities node succeeds
// and leaves caps unchanged, and each part is filled only when caps has one.
bool PM_DRC_Caps_Loader::load_capabilities(const char16_t* path, HT_Plotter_Capabilities* caps) {
  if (!caps) return false;
  PM_Object pm(m_error_handler);
  pm.load(path, PM_Object::kDrcType, u"\\");
  const std::u16string root = u"\\Capabilities";
  if (!pm.has_node(root.c_str())) return true;
  CapsReader r(pm);

  if (HT_Media_Capabilities* media = caps->get_media_capabilities()) {
    // Each child of Media is one size named after its node unless a name is given; the printable
    // area defaults to the whole sheet, so width 210 and height 297 alone give {0, 210, 0, 297}.
    for (const auto& n : pm.child_nodes(r.path({u"Capabilities", u"Media"}).c_str())) {
      auto at = [&](const char16_t* k) { return r.path({u"Capabilities", u"Media", n, k}); };
      HT_Media_Size m;
      m.name.copy(r.text(at(u"name"), n).c_str());
      m.width_mm = r.real(at(u"width"), 0);
      m.height_mm = r.real(at(u"height"), 0);
      m.printable[0] = r.real(at(u"x_from"), 0);
      m.printable[1] = r.real(at(u"x_to"), m.width_mm);
      m.printable[2] = r.real(at(u"y_from"), 0);
      m.printable[3] = r.real(at(u"y_to"), m.height_mm);
      media->add_media(m);
    }
    const std::u16string sources = r.path({u"Capabilities", u"Sources"});
    for (const auto& n : pm.child_nodes(sources.c_str())) {
      auto at = [&](const char16_t* k) { return r.path({u"Capabilities", u"Sources", n, k}); };
      HT_Media_Source source;
      source.name.copy(r.text(at(u"name"), n).c_str());
      source.second_name.copy(r.text(at(u"second_name")).c_str());
      // A source feeds across unless told otherwise and defaults to option 1.
      source.settings.feeds_across = r.boolean(at(u"feeds_across"), true);
      source.settings.option = static_cast<int>(r.integer(at(u"option"), 1));
      media->add_source(source);
    }
  }
  if (HT_Plotter_IO_Capabilities* io = caps->get_io_capabilities()) {
    // Each child of Ports adds one port, named after its node unless it has a name property.
    for (const auto& n : pm.child_nodes(r.path({u"Capabilities", u"Ports"}).c_str()))
      io->add_port(HT_String(r.text(r.path({u"Capabilities", u"Ports", n, u"name"}), n)));
  }
  // A missing Pens, Linetypes or Raster property gives 0 or false.
  if (HT_Pen_Capabilities* pens = caps->get_phys_pen_capabilities())
    pens->set_pen_count(static_cast<int>(r.integer(r.path({u"Capabilities", u"Pens"}), 0)));
  if (HT_Raster_Capabilities* raster = caps->get_raster_capabilities())
    raster->set_supports_raster(r.boolean(r.path({u"Capabilities", u"Raster"}), false));
  if (HT_Linetype_Capabilities* lt = caps->get_linetype_capabilities())
    lt->set_linetype_count(static_cast<int>(r.integer(r.path({u"Capabilities", u"Linetypes"}), 0)));
  if (HT_ResColorMem_Capabilities* rcm = caps->get_res_color_mem_capabilities()) {
    for (const auto& n : pm.child_nodes(r.path({u"Capabilities", u"ResColorMem"}).c_str())) {
      auto at = [&](const char16_t* k) { return r.path({u"Capabilities", u"ResColorMem", n, k}); };
      HT_ResColorMem e;
      e.name.copy(r.text(at(u"name"), n).c_str());
      // Kind and colour count default to 0, resolutions to 0.0, and kind_fixed to false.
      e.kind = static_cast<int>(r.integer(at(u"kind"), 0));
      e.color_count = static_cast<int>(r.integer(at(u"colors"), 0));
      e.x_res = r.real(at(u"x_res"), 0);
      e.y_res = r.real(at(u"y_res"), 0);
      e.kind_fixed = r.boolean(at(u"kind_fixed"), false);
      rcm->add_entry(e);
    }
  }
  if (HT_InitTerm_Capabilities* it = caps->get_init_term_capabilities()) {
    // Missing Init or Term texts become empty strings.
    it->set_init(HT_String(r.text(r.path({u"Capabilities", u"Init"}))));
    it->set_term(HT_String(r.text(r.path({u"Capabilities", u"Term"}))));
  }
  if (HT_Custom_Capabilities* custom = caps->get_custom_capabilities()) {
    const std::u16string node = r.path({u"Capabilities", u"Custom"});
    // Each property under Custom becomes an item named after it, with long, boolean or double data
    // by its type; a text or compound property is error 202.
    for (const auto& n : pm.property_names(node.c_str())) {
      const std::u16string p = node + u"\\" + n;
      PM_Value_Type t = PM_Value_Type::Text;
      (void)pm.get_type(p.c_str(), t);
      HT_Smart_Pointer<HT_Custom_Data> data;
      if (t == PM_Value_Type::Int) {
        data.reset(new HT_Std_Long_Custom_Data(r.integer(p, 0)));
      } else if (t == PM_Value_Type::Bool) {
        data.reset(new HT_Std_Boolean_Custom_Data(r.boolean(p, false)));
      } else if (t == PM_Value_Type::Real) {
        double v = 0;
        (void)pm.get_real(p.c_str(), v);
        data.reset(new HT_Std_Double_Custom_Data(v));
      } else {
        r.wrong(p, "an int, a bool or a real");
      }
      HT_Smart_Pointer<HT_Custom_Config_Item> item(new HT_Std_Custom_Config_Item);
      // set_data stores its own copy of the data.
      if (!data || !item || !item->set_data(data.get())) throw std::bad_alloc();
      item->set_name(HT_String(n));
      custom->get_item_list().append(item.get());
    }
  }
  return true;
}

// ---- writer ------------------------------------------------------------------------------------

PM_Drc_Writer::PM_Drc_Writer() : m_text("ZVDRC 1\n") {}

namespace {
std::string quote_utf8(const std::u16string& value) {
  std::string out = "\"";
  for (char16_t c : value) {
    if (c == u'"') {
      out += "\\\"";
    } else if (c == u'\\') {
      out += "\\\\";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\t') {
      out += "\\t";
    } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += zvwin::ToUtf8(std::u16string(1, c));
    }
  }
  return out + "\"";
}
}  // namespace

// Indents two spaces per open node and leaves out type 1, the parser's default; the name is
// written as given, without checks.
PM_Drc_Writer& PM_Drc_Writer::begin_node(const std::string& name, int type) {
  m_text += std::string(static_cast<std::size_t>(m_depth) * 2, ' ') + "node " + name;
  if (type != 1) m_text += " type " + std::to_string(type);
  m_text += " {\n";
  ++m_depth;
  return *this;
}

// Depth does not go below 0.
PM_Drc_Writer& PM_Drc_Writer::end_node() {
  if (m_depth > 0) --m_depth;
  m_text += std::string(static_cast<std::size_t>(m_depth) * 2, ' ') + "}\n";
  return *this;
}

// Writes one indented line, kind name = value, using the calling function's `name`, and returns
// the writer so calls can be chained.
#define ZV_PM_LINE(kind, value_text) \
  m_text += std::string(static_cast<std::size_t>(m_depth) * 2, ' ') + kind + " " + name + " = " + (value_text) + "\n"; \
  return *this

PM_Drc_Writer& PM_Drc_Writer::int_property(const std::string& name, long value) {
  ZV_PM_LINE("int", std::to_string(value));
}
PM_Drc_Writer& PM_Drc_Writer::real_property(const std::string& name, double value) {
  // The file has no exponent notation: the longest fixed form of a double
  // (the smallest subnormal) takes 326 characters.
  char buf[400];
  // Fixed form matches the parser, which reads reals only in fixed format.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  ZV_PM_LINE("real", r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("nan"));
}
PM_Drc_Writer& PM_Drc_Writer::bool_property(const std::string& name, bool value) {
  ZV_PM_LINE("bool", std::string(value ? "true" : "false"));
}
PM_Drc_Writer& PM_Drc_Writer::text_property(const std::string& name, const std::u16string& value) {
  ZV_PM_LINE("text", quote_utf8(value));
}
PM_Drc_Writer& PM_Drc_Writer::compound_property(const std::string& name,
                                                const std::u16string& first,
                                                const std::u16string& second) {
  ZV_PM_LINE("compound", quote_utf8(first) + ", " + quote_utf8(second));
}
#undef ZV_PM_LINE

// The line is written as given, without indentation or checks.
PM_Drc_Writer& PM_Drc_Writer::raw_line(const std::string& line) {
  m_text += line + "\n";
  return *this;
}

// Binary mode keeps each \n as it is; true when the stream is still good after the flush.
bool PM_Drc_Writer::save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  out << m_text;
  return static_cast<bool>(out.flush());
}
