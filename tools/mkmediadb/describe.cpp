// Readable description of a media database: one statement per line.
//
//   cip <file name>                  main file; what follows describes it
//   med <file name> [headeroffset=N] [version=T] [headeroffsetfield=N]
//   header [format=T] [data=T] [release=T] [short=T] [revision=T] [code=N] [signature=T]
//   languages JA DE ...              section 19 of the current set
//   section <n> [count=N] [size=N] [head=N] [hex <bytes> | value <u32> | zeros <n> | text <rest>]
//   item <n> plain|lz [unpacked=N] [length=N] [reserved=N] <content>
//       content: text <n> | noise <n> <seed> | gradient <n> <seed> | hex <bytes>
//                | colour <family> <seed>              (colour-table container)
//                | string <rest> | tokens <token>...   (L:xx M:len,dist X:len,dist E B:value,n Y:xx)
//   entry <15|16> [result=N] [value=N] [bytes=hex] [word16=N] [byte20=N]
//   media <id> [status= type= class= attributes= filtermark= support=a,b aux=a,b auxvalue= s11= group=
//               auxword= modecount= optmask= optmask2= selected= length= lengthword=]
//   name <code or index> <text>      name of the last media ("\xNN" escapes)
//   mode <2|4> [quality=N] [default=a,b,c] [methodmask=N] [s7=a,b,c]
//   method <1|2|4> [resmask=N]
//   res <1|2|4|8> [params=a,..,f] [flags=] [word6=] [word22=] [resoparam=] [ed=] [s10=] [preproc=]
//                 [csc1hint=] [hints=a,..,e] [tableset=] [word6i=] [s15=] [s16=] [csc1=] [csc2=]
//                 [word16=] [word18=] [outgamma=] [index=] [s12=]
//   tail <id> [length=N]             a tail record; section, item, entry and languages
//                                    statements now fill its set
//   trailer hex <bytes> | truncate <n>
// Numbers take a 0x prefix for hexadecimal. "#" starts a comment line.
#include <algorithm>
#include <map>
#include <sstream>

#include "zv/mkmediadb.h"

namespace zv::mkmediadb {

namespace {

// One statement of the description, split once by Parser::run. The first word is the keyword. Each
// later word with an '=' after its first character goes into keys, and the other words stay in
// order in words. raw keeps the untouched text after the keyword for statements that read free
// text. A repeated key keeps its last value.
struct Line {
  int number = 0;
  std::string keyword;
  std::vector<std::string> words;           // positional words
  std::map<std::string, std::string> keys;  // key=value words
  std::string raw;                          // the line after the keyword
};

[[noreturn]] void fail(const Line& l, const std::string& what) {
  throw DescriptionError("line " + std::to_string(l.number) + ": " + what);
}

// Base 0 is passed to stoull, so "0x1F" is hexadecimal, "017" octal and "17" decimal. The whole
// word must be used and the value must fit 32 bits, so "12a" and "0x100000000" fail. stoull's own
// invalid_argument and out_of_range errors derive from logic_error and are reported the same way.
uint32_t number(const Line& l, const std::string& s) {
  try {
    size_t used = 0;
    const unsigned long long v = std::stoull(s, &used, 0);
    if (used != s.size() || v > 0xFFFFFFFFull) fail(l, "bad number '" + s + "'");
    return static_cast<uint32_t>(v);
  } catch (const std::logic_error&) {
    fail(l, "bad number '" + s + "'");
  }
}

// Splits a comma list such as "1,2,3". An empty word gives no values, and an empty middle piece as
// in "1,,2" fails in number.
std::vector<uint32_t> numbers(const Line& l, const std::string& s) {
  std::vector<uint32_t> out;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, ',')) out.push_back(number(l, part));
  return out;
}

// Assigns only when the key is present, so the field otherwise keeps its default. static_cast
// keeps the low bits, so "status=0x10000" into a uint16_t field stores 0.
template <typename T>
void key(const Line& l, const char* name, T& out) {
  auto it = l.keys.find(name);
  if (it != l.keys.end()) out = static_cast<T>(number(l, it->second));
}
// A present key engages the optional, so the builder can tell "given as zero" from "not given".
template <typename T>
void key(const Line& l, const char* name, std::optional<T>& out) {
  auto it = l.keys.find(name);
  if (it != l.keys.end()) out = static_cast<T>(number(l, it->second));
}
// Fills the array from the front. Slots beyond the listed values keep what they held, so
// "default=1,2" into a three-slot array sets only slots 0 and 1.
template <typename T, size_t N>
void keyList(const Line& l, const char* name, std::array<T, N>& out) {
  auto it = l.keys.find(name);
  if (it == l.keys.end()) return;
  const auto v = numbers(l, it->second);
  if (v.size() > N) fail(l, std::string("too many values for ") + name);
  for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<T>(v[i]);
}

// Joins the words from `from` on before pairing digits, so "hex 01 02ab" and "hex 0102ab" give the
// same three bytes. Each pair is parsed with a 0x prefix, so a non-hex digit fails with the line's
// number.
Bytes hexBytes(const Line& l, const std::vector<std::string>& words, size_t from) {
  std::string hex;
  for (size_t i = from; i < words.size(); ++i) hex += words[i];
  if (hex.size() % 2) fail(l, "odd number of hex digits");
  Bytes b;
  for (size_t i = 0; i < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(number(l, "0x" + hex.substr(i, 2))));
  return b;
}

// Text after the first `skip` words of the line, with "\xNN" escapes.
std::string restOf(const Line& l, size_t skip) {
  std::string s = l.raw;
  // Drops `skip` whitespace-separated words by hand, because the positional words lose the spacing
  // that free text must keep. key=value words count here too, so one placed before the text shifts
  // what is kept. For raw " 3 plain string a  b" with skip 3, the result is "a  b" with its double
  // space.
  for (size_t i = 0; i < skip; ++i) {
    const size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    const size_t end = s.find_first_of(" \t", start);
    s = end == std::string::npos ? std::string() : s.substr(end);
  }
  const size_t start = s.find_first_not_of(" \t");
  s = start == std::string::npos ? std::string() : s.substr(start);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Decodes "\xNN" only when both digit characters are present, so "\x41" becomes the single
    // byte 0x41. A bad digit pair fails, and a short "\x" at the end stays literal.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      out.push_back(static_cast<char>(number(l, "0x" + s.substr(i + 2, 2))));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

LzToken token(const Line& l, const std::string& w) {
  const std::string arg = w.size() > 2 ? w.substr(2) : std::string();
  // "E" is tested before the shape check because it is the only token without a colon.
  if (w == "E") return LzToken::end();
  if (w.size() < 3 || w[1] != ':') fail(l, "bad token '" + w + "'");
  // L and Y take two bare hex digits, as in "L:41"; "L:0x41" fails because a second prefix is
  // added. M, X and B take a comma pair in number syntax, decimal unless prefixed. X is an M token
  // with secondBitZero set.
  switch (w[0]) {
    case 'L': return LzToken::literal(static_cast<uint8_t>(number(l, "0x" + arg)));
    case 'Y': return LzToken::rawByte(static_cast<uint8_t>(number(l, "0x" + arg)));
    case 'M':
    case 'X': {
      const auto v = numbers(l, arg);
      if (v.size() != 2) fail(l, "match token needs length,distance");
      LzToken t = LzToken::match(v[0], v[1]);
      t.secondBitZero = w[0] == 'X';
      return t;
    }
    case 'B': {
      const auto v = numbers(l, arg);
      if (v.size() != 2) fail(l, "bit token needs value,count");
      return LzToken::bits(v[0], v[1]);
    }
    // fail never returns, so nothing is needed after the switch.
    default: fail(l, "bad token '" + w + "'");
  }
}

// Holds the description under construction and two cursors. db_ is the database of the last cip or
// med statement. set_ is the section set that section, item, entry and languages statements fill:
// that database's main set, or the latest tail's set after a tail statement. This makes statement
// order significant.
class Parser {
 public:
  // Lines are counted before blank and comment lines are skipped, so error numbers match the text,
  // and a trailing '\r' is dropped so CRLF text parses. d_ is moved out, so each Parser serves one
  // run.
  Description run(const std::string& text) {
    std::istringstream in(text);
    std::string s;
    int n = 0;
    while (std::getline(in, s)) {
      ++n;
      if (!s.empty() && s.back() == '\r') s.pop_back();
      const size_t start = s.find_first_not_of(" \t");
      // '#' starts a comment only as the first non-blank character; later on a line it is an
      // ordinary word.
      if (start == std::string::npos || s[start] == '#') continue;
      Line l;
      l.number = n;
      std::istringstream ws(s.substr(start));
      ws >> l.keyword;
      std::getline(ws, l.raw);
      std::istringstream rest(l.raw);
      std::string w;
      while (rest >> w) {
        const size_t eq = w.find('=');
        // Only the first '=' splits, so "bytes=a=b" gives key "bytes" with value "a=b". A word
        // starting with '=' stays positional.
        if (eq != std::string::npos && eq > 0)
          l.keys[w.substr(0, eq)] = w.substr(eq + 1);
        else
          l.words.push_back(w);
      }
      statement(l);
    }
    return std::move(d_);
  }

 private:
  void statement(const Line& l) {
    const std::string& k = l.keyword;
    // cip and med each move both cursors to their own database's main set, so statements after
    // "med" fill the companion until the next cip.
    if (k == "cip") {
      if (l.words.size() != 1) fail(l, "cip <file name>");
      d_.cipName = l.words[0];
      db_ = &d_.cip;
      set_ = &db_->main;
    } else if (k == "med") {
      if (l.words.size() != 1) fail(l, "med <file name>");
      d_.medName = l.words[0];
      // emplace replaces any earlier companion, so a second med statement starts from an empty
      // one.
      d_.med.emplace();
      key(l, "headeroffset", d_.med->headerOffset);
      key(l, "headeroffsetfield", d_.med->headerOffsetField);
      if (l.keys.count("version")) d_.med->version = l.keys.at("version");
      db_ = &d_.med->db;
      set_ = &db_->main;
    } else if (k == "header") {
      Header& h = needDb(l).header;
      if (l.keys.count("format")) h.formatVersion = l.keys.at("format");
      if (l.keys.count("data")) h.dataVersion = l.keys.at("data");
      if (l.keys.count("release")) h.release = l.keys.at("release");
      if (l.keys.count("short")) h.shortText = l.keys.at("short");
      if (l.keys.count("revision")) h.revision = l.keys.at("revision");
      if (l.keys.count("signature")) h.signature = l.keys.at("signature");
      key(l, "code", h.code);
    } else if (k == "languages") {
      setLanguages(needSet(l), l.words);
      // The codes are kept per database for name statements to look up. A later languages
      // statement replaces the list.
      languages_[db_] = l.words;
    } else if (k == "section") {
      sectionStatement(l);
    } else if (k == "item") {
      itemStatement(l);
    } else if (k == "entry") {
      if (l.words.size() != 1) fail(l, "entry <section>");
      const uint32_t n = number(l, l.words[0]);
      if (n != 15 && n != 16) fail(l, "entries belong to sections 15 and 16");
      // Only the first eight bytes of bytes= are copied. A shorter list leaves the remaining bytes
      // as Entry21 initialises them.
      Entry21 e;
      key(l, "result", e.result);
      key(l, "value", e.value);
      key(l, "word16", e.word16);
      key(l, "byte20", e.byte20);
      if (l.keys.count("bytes")) {
        const Bytes b = hexBytes(l, {l.keys.at("bytes")}, 0);
        std::copy_n(b.begin(), std::min<size_t>(8, b.size()), e.bytes.begin());
      }
      Section& s = needSet(l).sections[n];
      // Builds a one-entry section and appends it without its first four bytes, so repeated entry
      // statements gather behind a single four-byte start that is zero-filled on first use. count
      // assumes 21 bytes per entry: two entries give 4 + 42 = 46 bytes and a count of 2.
      const Bytes b = entrySection({e});
      if (s.raw.empty()) s.raw.assign(4, 0);
      s.raw.insert(s.raw.end(), b.begin() + 4, b.end());
      s.count = static_cast<uint16_t>((s.raw.size() - 4) / 21);
    } else if (k == "media") {
      mediaStatement(l);
    } else if (k == "name") {
      nameStatement(l);
    } else if (k == "mode") {
      // mode attaches to the last media record. method and res nest under the last mode and its
      // last method, so media, mode, method and res must come in that order.
      Media& m = needMedia(l);
      if (l.words.size() != 1) fail(l, "mode <optimisation mode>");
      ModeEntry e;
      e.optMode = number(l, l.words[0]);
      key(l, "quality", e.qualityFlags);
      key(l, "methodmask", e.printMethodMask);
      keyList(l, "default", e.defaultPrintMode);
      keyList(l, "s7", e.section7Item);
      m.modes.push_back(e);
    } else if (k == "method") {
      Media& m = needMedia(l);
      if (m.modes.empty() || l.words.size() != 1) fail(l, "method <1|2|4> after a mode");
      MethodBlock b;
      b.method = static_cast<uint16_t>(number(l, l.words[0]));
      key(l, "resmask", b.resolutionMask);
      m.modes.back().methods.push_back(b);
    } else if (k == "res") {
      resStatement(l);
    } else if (k == "tail") {
      if (l.words.size() != 1) fail(l, "tail <media id>");
      Database& db = needDb(l);
      db.tails.emplace_back();
      db.tails.back().id = static_cast<uint16_t>(number(l, l.words[0]));
      key(l, "length", db.tails.back().length);
      // set_ stays on this tail's set until the next cip or med, and mediaStatement refuses media
      // meanwhile.
      set_ = &db.tails.back().set;
    } else if (k == "trailer") {
      if (l.words.empty() || l.words[0] != "hex") fail(l, "trailer hex <bytes>");
      const Bytes b = hexBytes(l, l.words, 1);
      // Each trailer line appends, so several lines concatenate.
      needDb(l).trailer.insert(needDb(l).trailer.end(), b.begin(), b.end());
    } else if (k == "truncate") {
      if (l.words.size() != 1) fail(l, "truncate <size>");
      // truncate is a statement of its own here, taking one number.
      needDb(l).truncateTo = number(l, l.words[0]);
    } else {
      fail(l, "unknown statement '" + k + "'");
    }
  }

  void sectionStatement(const Line& l) {
    if (l.words.empty()) fail(l, "section <n> ...");
    const uint32_t n = number(l, l.words[0]);
    if (n < 1 || n > 28) fail(l, "section number 1 to 28");
    // The section is created on first mention. count, size and head may be given without content,
    // as in "section 5 count=3".
    Section& s = needSet(l).sections[n];
    key(l, "count", s.count);
    key(l, "size", s.size);
    key(l, "head", s.headWord);
    if (l.words.size() < 2) return;
    const std::string& how = l.words[1];
    if (how == "hex") {
      s.raw = hexBytes(l, l.words, 2);
    } else if (how == "value" && l.words.size() == 3) {
      s.raw = section13(number(l, l.words[2]));
    } else if (how == "zeros" && l.words.size() == 3) {
      s.raw.assign(number(l, l.words[2]), 0);
    } else if (how == "text") {
      const std::string t = restOf(l, 2);
      s.raw.assign(t.begin(), t.end());
    } else {
      fail(l, "section content: hex, value, zeros or text");
    }
  }

  void itemStatement(const Line& l) {
    if (l.words.size() < 3) fail(l, "item <section> plain|lz <content>");
    const uint32_t n = number(l, l.words[0]);
    // Items are accepted in sections 3 to 12 and 14 only.
    if (n < 3 || n > 14 || n == 13) fail(l, "items belong to sections 3 to 12 and 14");
    Item item;
    if (l.words[1] == "lz")
      item.compressed = true;
    else if (l.words[1] != "plain")
      fail(l, "item kind plain or lz");
    const std::string& how = l.words[2];
    // Fails when the word is absent, so "noise 100" without a seed stops with the line number
    // instead of reading past the words.
    auto arg = [&](size_t i) {
      if (l.words.size() <= i) fail(l, "missing argument");
      return number(l, l.words[i]);
    };
    if (how == "text") {
      item.data = textBytes(arg(3));
    } else if (how == "noise") {
      item.data = noiseBytes(arg(3), arg(4));
    } else if (how == "gradient") {
      item.data = gradientBytes(arg(3), arg(4));
    } else if (how == "hex") {
      item.data = hexBytes(l, l.words, 3);
    } else if (how == "colour") {
      if (l.words.size() < 5) fail(l, "colour <family> <seed>");
      // The family is a name, not a number. An unknown one throws from colourTableItem's lookup
      // with no line number.
      item.data = colourTableItem(l.words[3], arg(4));
    } else if (how == "string") {
      const std::string t = restOf(l, 3);
      item.data.assign(t.begin(), t.end());
    } else if (how == "tokens") {
      // Tokens go into item.tokens and leave item.data empty.
      if (!item.compressed) fail(l, "tokens belong to lz items");
      std::vector<LzToken> tokens;
      for (size_t i = 3; i < l.words.size(); ++i) tokens.push_back(token(l, l.words[i]));
      item.tokens = tokens;
    } else {
      fail(l, "item content: text, noise, gradient, hex, colour, string or tokens");
    }
    // These keys are read after any content kind, so they apply to every item.
    key(l, "unpacked", item.unpackedSize);
    key(l, "length", item.length);
    key(l, "reserved", item.reserved);
    addItem(needSet(l), static_cast<int>(n), std::move(item));
  }

  void mediaStatement(const Line& l) {
    if (l.words.size() != 1) fail(l, "media <id>");
    Database& db = needDb(l);
    // Media may only go into the main set, which is why set_ is compared with db.main.
    if (set_ != &db.main) fail(l, "media belong before the tail records");
    Media m;
    m.id = static_cast<uint16_t>(number(l, l.words[0]));
    key(l, "status", m.status);
    key(l, "type", m.type);
    key(l, "class", m.mediaClass);
    key(l, "attributes", m.attributes);
    key(l, "filtermark", m.filterMark);
    // support and aux hold at most two values, and a missing second one is 0, so "support=5" sets
    // masks 5 and 0. pair is cleared before aux so support's values do not carry over.
    std::array<uint16_t, 2> pair{};
    if (l.keys.count("support")) {
      keyList(l, "support", pair);
      m.supportMask0 = pair[0];
      m.supportMask1 = pair[1];
    }
    if (l.keys.count("aux")) {
      pair = {};
      keyList(l, "aux", pair);
      m.auxMask0 = pair[0];
      m.auxMask1 = pair[1];
    }
    key(l, "auxvalue", m.auxValue);
    key(l, "s11", m.section11Item);
    key(l, "group", m.groupValue);
    key(l, "auxword", m.auxWord);
    key(l, "modecount", m.modeCount);
    key(l, "optmask", m.optModeMask);
    key(l, "optmask2", m.optModeMask2);
    key(l, "selected", m.selectedOptMode);
    key(l, "length", m.recordLength);
    key(l, "lengthword", m.lengthWord);
    db.main.media.push_back(m);
  }

  void nameStatement(const Line& l) {
    Media& m = needMedia(l);
    if (l.words.empty()) fail(l, "name <language> <text>");
    const std::string& which = l.words[0];
    // 20 marks "not a listed code", and a listed code wins over a number. With "languages JA DE",
    // "name DE x" uses slot 1 and "name 3 x" uses slot 3. A code listed twice resolves to its last
    // position.
    size_t j = 20;
    const auto& codes = languages_[db_];
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == which) j = i;
    if (j == 20) {
      j = number(l, which);
      if (j >= 20) fail(l, "name index 0 to 19 or a listed language");
    }
    m.names[j] = restOf(l, 1);
    // The 64-byte limit is checked after escapes, so "\x41" counts as one byte.
    if (m.names[j].size() > 64) fail(l, "names hold at most 64 bytes");
  }

  void resStatement(const Line& l) {
    Media& m = needMedia(l);
    if (m.modes.empty() || m.modes.back().methods.empty() || l.words.size() != 1)
      fail(l, "res <1|2|4|8> after a method");
    PrintMode p;
    p.resolution = static_cast<uint16_t>(number(l, l.words[0]));
    key(l, "word6", p.word6);
    keyList(l, "params", p.params);
    key(l, "flags", p.flags);
    key(l, "word22", p.word22);
    key(l, "resoparam", p.resoParamItem);
    key(l, "ed", p.edItem);
    key(l, "s10", p.section10Item);
    key(l, "preproc", p.preprocHint);
    key(l, "csc1hint", p.csc1Hint);
    keyList(l, "hints", p.extraHints);
    key(l, "tableset", p.tableSet);
    key(l, "word6i", p.indexWord6);
    key(l, "s15", p.section15Item);
    key(l, "s16", p.section16Item);
    key(l, "csc1", p.csc1Item);
    key(l, "csc2", p.csc2Item);
    key(l, "word16", p.indexWord16);
    key(l, "word18", p.indexWord18);
    key(l, "outgamma", p.outGammaItem);
    key(l, "index", p.indexItem);
    key(l, "s12", p.section12Item);
    m.modes.back().methods.back().modes.push_back(p);
  }

  // cip and med always set db_ and set_ together, so checking db_ is enough for needSet too.
  Database& needDb(const Line& l) {
    if (db_ == nullptr) fail(l, "statement before 'cip' or 'med'");
    return *db_;
  }
  SectionSet& needSet(const Line& l) {
    needDb(l);
    return *set_;
  }
  Media& needMedia(const Line& l) {
    if (needDb(l).main.media.empty()) fail(l, "statement before any 'media'");
    // The last media of the main set is returned even while set_ points at a tail's set.
    return db_->main.media.back();
  }

  Description d_;
  Database* db_ = nullptr;
  SectionSet* set_ = nullptr;
  std::map<const Database*, std::vector<std::string>> languages_;
};

}  // namespace

Description parseDescription(const std::string& text) { return Parser().run(text); }

// The cip file is always written; the companion is written only after a med statement, falling
// back to "companion.med" without a name. An empty dir writes relative to the working directory.
// The paths come back in the order written.
std::vector<std::string> writeDescription(const Description& d, const std::string& dir) {
  std::vector<std::string> written;
  const std::string prefix = dir.empty() ? std::string() : dir + "/";
  writeFile(prefix + d.cipName, buildCip(d.cip));
  written.push_back(prefix + d.cipName);
  if (d.med) {
    const std::string name = d.medName.value_or("companion.med");
    writeFile(prefix + name, buildMed(*d.med));
    written.push_back(prefix + name);
  }
  return written;
}

}  // namespace zv::mkmediadb
