// Build-time generator of the translated table texts.
//
// Reads one UTF-8 master file per language (<lang>.txt, lines of the form
//   key = "text"
// with \" and \\ as the only escapes, '#' comments and blank lines), checks
// that every build has exactly the keys its tables need, converts each text
// through the platform's code-page helper (narrow texts into the build's ANSI
// code page, wide texts into UTF-16), checks that the conversion is exact
// (no replacement, decodes back to the master) and that the text fits its
// field, and writes the data as C++ in the layout of text_storage.h, for
// texts.cpp and texts_master.cpp.
//
// Any problem is reported with file and line and ends the program with a
// non-zero status, which fails the build.
//
// Usage: zv_generate_texts <master dir> <texts out> <master out>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zv/build.h"
#include "zv/table_data.h"

namespace {

using zv::tables::RowKeys;
using zv::tables::TextEncoding;

struct MasterText {
  std::string utf8;
  int line = 0;
  bool used = false;
};

struct MasterFile {
  std::string path;
  std::map<std::string, MasterText> texts;
};

int g_errors = 0;

void Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "%s: error: %s\n", where.c_str(), what.c_str());
  ++g_errors;
}

std::string LanguageOf(const zv::BuildConstants& b) {
  // "zvplot_ja10" -> "ja"
  std::string id = b.id;
  std::string lang = id.substr(id.find('_') + 1);
  while (!lang.empty() && lang.back() >= '0' && lang.back() <= '9') lang.pop_back();
  return lang;
}

bool ReadMaster(const std::string& path, MasterFile& out) {
  out.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail(path, "cannot open master file");
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') {
      Fail(where, "carriage return in master file");
      continue;
    }
    std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] == '#') continue;
    const std::size_t eq = line.find('=', p);
    if (eq == std::string::npos) {
      Fail(where, "expected: key = \"text\"");
      continue;
    }
    std::string key = line.substr(p, eq - p);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    std::size_t q = line.find_first_not_of(" \t", eq + 1);
    if (key.empty() || q == std::string::npos || line[q] != '"') {
      Fail(where, "expected: key = \"text\"");
      continue;
    }
    std::string text;
    bool closed = false;
    std::size_t i = q + 1;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\\') {
        if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          text += line[++i];
          continue;
        }
        Fail(where, "unknown escape (only \\\" and \\\\ exist)");
        break;
      }
      if (c == '"') {
        closed = true;
        break;
      }
      text += c;
    }
    if (!closed) {
      Fail(where, "unterminated text");
      continue;
    }
    if (line.find_first_not_of(" \t", i + 1) != std::string::npos) {
      Fail(where, "text after the closing quote");
      continue;
    }
    if (out.texts.count(key) != 0) {
      Fail(where, "duplicate key " + key + " (first on line " +
                      std::to_string(out.texts[key].line) + ")");
      continue;
    }
    out.texts[key] = MasterText{std::move(text), number, false};
  }
  return true;
}

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Keys of a group's rows, in row order, for one build.
std::vector<std::string> RowKeysOf(const zv::BuildConstants& b,
                                   const zv::tables::TextGroupSpec& g) {
  std::vector<std::string> keys;
  const std::string prefix = std::string(g.key) + ".";
  switch (g.rowKeys) {
    case RowKeys::Number:
      for (int r = 0; r < g.rows; ++r) keys.push_back(prefix + std::to_string(r));
      break;
    case RowKeys::MediaId:
      for (const auto& row : zv::tables::kFallbackMedia) keys.push_back(prefix + Hex(row.mediaId));
      break;
    case RowKeys::PaperKey:
      for (const std::uint8_t i : zv::tables::paperRowsOfHost(b.hostVersion)) {
        std::string k;
        for (char16_t c : zv::tables::kPaperSizes[i].key) k += static_cast<char>(c);
        keys.push_back(prefix + k);
      }
      break;
  }
  return keys;
}

bool Utf8ToUtf16(const std::string& s, std::u16string& out) {
  out.clear();
  if (s.empty()) return true;
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(),
                                    static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()),
                             out.data(), n) == n;
}

bool Utf16ToCodePage(unsigned cp, const std::u16string& w, std::string& out) {
  out.clear();
  if (w.empty()) return true;
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                                    nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return false;
  out.resize(static_cast<std::size_t>(n));
  usedDefault = FALSE;
  if (WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                          out.data(), n, nullptr, &usedDefault) != n ||
      usedDefault) {
    return false;
  }
  // Decoding must give the text back: no best-fit substitutions.
  std::u16string back(w.size() + 1, u'\0');
  const int m = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, out.data(), n, back.data(),
                                    static_cast<int>(back.size()));
  if (m <= 0) return false;
  back.resize(static_cast<std::size_t>(m));
  return back == w;
}

// Bytes as a C++ narrow literal: printable ASCII as is, the rest as
// three-digit octal escapes (which, unlike \x, never swallow what follows).
std::string NarrowLiteral(const std::string& bytes) {
  std::string s = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      s += buf;
    }
  }
  return s + "\"";
}

std::string WideLiteral(const std::u16string& text) {
  std::string s = "u\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != u'?') {
      s += static_cast<char>(c);
    } else {
      // \u cannot name a surrogate; texts that hold one were refused before
      // (WideLiteralPossible).
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      s += buf;
    }
  }
  return s + "\"";
}

bool WideLiteralPossible(const std::u16string& text) {
  for (char16_t c : text)
    if (c >= 0xD800 && c <= 0xDFFF) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <master dir> <texts out> <master out>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::ostringstream data;    // converted texts
  std::ostringstream master;  // UTF-8 masters
  data << "// Generated from the master files in resources/texts; do not edit.\n";
  master << "// Generated from the master files in resources/texts; do not edit.\n";

  std::ostringstream dataTable, masterTable;
  dataTable << "constexpr GroupTexts kTexts[" << zv::kBuildCount << "]["
            << zv::tables::kTextGroupCount << "] = {\n";
  masterTable << "constexpr GroupTexts kMasters[" << zv::kBuildCount << "]["
              << zv::tables::kTextGroupCount << "] = {\n";

  for (int bi = 0; bi < zv::kBuildCount; ++bi) {
    const zv::BuildConstants& b = zv::kBuilds[static_cast<std::size_t>(bi)];
    MasterFile file;
    if (!ReadMaster(dir + "/" + LanguageOf(b) + ".txt", file)) continue;
    dataTable << "  {\n";
    masterTable << "  {\n";
    for (int gi = 0; gi < zv::tables::kTextGroupCount; ++gi) {
      const auto& g = zv::tables::kTextGroups[static_cast<std::size_t>(gi)];
      const std::vector<std::string> keys = RowKeysOf(b, g);
      const std::string name = "b" + std::to_string(bi) + "g" + std::to_string(gi);
      const bool narrow = g.encoding == TextEncoding::Narrow;
      data << "constexpr " << (narrow ? "NarrowText" : "WideText") << " k" << name << "[] = {\n";
      master << "constexpr NarrowText k" << name << "[] = {\n";
      for (const std::string& key : keys) {
        auto it = file.texts.find(key);
        if (it == file.texts.end()) {
          Fail(file.path, "missing key " + key);
          continue;
        }
        it->second.used = true;
        const std::string where = file.path + ":" + std::to_string(it->second.line);
        const std::string& utf8 = it->second.utf8;
        std::u16string wide;
        if (!Utf8ToUtf16(utf8, wide)) {
          Fail(where, key + ": not valid UTF-8");
          continue;
        }
        master << "  {" << NarrowLiteral(utf8) << ", " << utf8.size() << "},\n";
        if (narrow) {
          std::string bytes;
          if (!Utf16ToCodePage(b.ansiCodePage, wide, bytes)) {
            Fail(where, key + ": does not convert exactly to code page " +
                            std::to_string(b.ansiCodePage));
            continue;
          }
          if (g.field != 0 && bytes.size() + 1 > g.field) {
            Fail(where, key + ": " + std::to_string(bytes.size()) + " bytes in code page " +
                            std::to_string(b.ansiCodePage) + " do not fit the field of " +
                            std::to_string(g.field) + " bytes with its NUL");
            continue;
          }
          data << "  {" << NarrowLiteral(bytes) << ", " << bytes.size() << "},\n";
        } else {
          if (g.field != 0 && wide.size() + 1 > g.field) {
            Fail(where, key + ": " + std::to_string(wide.size()) +
                            " UTF-16 units do not fit the field of " + std::to_string(g.field) +
                            " with its NUL");
            continue;
          }
          if (!WideLiteralPossible(wide)) {
            Fail(where, key + ": characters outside the basic plane are not supported");
            continue;
          }
          data << "  {" << WideLiteral(wide) << ", " << wide.size() << "},\n";
        }
      }
      data << "};\n";
      master << "};\n";
      const std::string rows = std::to_string(keys.size());
      if (narrow)
        dataTable << "    {k" << name << ", nullptr, " << rows << "},\n";
      else
        dataTable << "    {nullptr, k" << name << ", " << rows << "},\n";
      masterTable << "    {k" << name << ", nullptr, " << rows << "},\n";
    }
    dataTable << "  },\n";
    masterTable << "  },\n";
    for (const auto& [key, text] : file.texts)
      if (!text.used) Fail(file.path + ":" + std::to_string(text.line), "unknown key " + key);
  }
  dataTable << "};\n";
  masterTable << "};\n";

  if (g_errors != 0) {
    std::fprintf(stderr, "%d error(s) in the master texts\n", g_errors);
    return 1;
  }
  data << dataTable.str();
  master << masterTable.str();

  // Write only when the content changed, so that an unchanged master does not
  // rebuild everything that includes the data.
  auto write = [](const std::string& path, const std::string& content) {
    std::ifstream old(path, std::ios::binary);
    if (old) {
      std::ostringstream s;
      s << old.rdbuf();
      if (s.str() == content) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
  };
  if (!write(argv[2], data.str()) || !write(argv[3], master.str())) {
    std::fprintf(stderr, "cannot write the generated files\n");
    return 1;
  }
  return 0;
}
