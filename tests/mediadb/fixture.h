// Media databases written into a temporary folder for one test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zv/clip3.h"
#include "zv/mkmediadb.h"

namespace mdbtest {

namespace mk = zv::mkmediadb;

// The media fetchers that take a table selector.
using Fetcher = uint32_t (*)(const void*, uint16_t, const Clip3TableSelector*, void*, uint32_t);

// A folder of its own, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zvmdbXXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Number of file descriptors open in this process.
inline int openDescriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// Both passes of the load; empty when either fails or they disagree.
inline std::vector<uint8_t> loadImage(const std::string& path) {
  const uint32_t size = clip3Load(path.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::vector<uint8_t> image(size, 0);
  if (clip3Load(path.c_str(), image.data(), size) != size) return {};
  return image;
}

// Print mode in slot `res` with the given resolution code and items.
inline mk::PrintMode printMode(uint16_t res, uint16_t code, uint16_t item = 1) {
  mk::PrintMode p;
  p.resolution = res;
  p.params = {code, static_cast<uint16_t>(res + 10), 3, 4, 5, 6};
  p.flags = 0x100;
  p.resoParamItem = item;
  p.edItem = item;
  p.section10Item = item;
  p.preprocHint = 0x1000u + res;
  p.csc1Hint = 0x2000u + res;
  p.extraHints = {0x31, 0x32, 0x33, 0x34, 0x35};
  p.tableSet = 1;
  p.section15Item = 1;
  p.section16Item = 1;
  p.csc1Item = item;
  p.csc2Item = item;
  p.outGammaItem = item;
  p.indexItem = item;
  p.section12Item = item;
  p.indexWord16 = 0x16;
  p.indexWord18 = 0x18;
  p.word22 = 0x22;
  return p;
}

// A media with one mode entry per optimisation mode given, methods 2 and 4,
// resolution entries 1 (300 dpi) and 2 (600 dpi).
inline mk::Media media(uint16_t id, std::vector<uint32_t> modes = {2}, const std::string& name = "") {
  mk::Media m;
  m.id = id;
  m.type = static_cast<uint8_t>(id & 0xFF);
  m.mediaClass = static_cast<uint16_t>(id >> 8);
  m.supportMask0 = 0x0F00;
  m.supportMask1 = 0x1180;
  m.auxMask0 = 0xA0;
  m.auxMask1 = 0xA1;
  m.auxValue = 0xA2;
  m.auxWord = 0xA3;
  m.section11Item = 1;
  m.optModeMask2 = 0x6;
  m.names[0] = name.empty() ? "media " + std::to_string(id) : name;
  m.names[1] = "de " + std::to_string(id);
  for (uint32_t mode : modes) {
    mk::ModeEntry e;
    e.optMode = mode;
    e.qualityFlags = 0x10 + mode;
    e.defaultPrintMode = {static_cast<uint16_t>(mode), 2, 0};
    e.section7Item = {1, 1, 1};
    for (uint16_t method : {uint16_t{2}, uint16_t{4}}) {
      mk::MethodBlock b;
      b.method = method;
      b.modes = {printMode(1, 1), printMode(2, 2)};
      e.methods.push_back(b);
    }
    m.modes.push_back(e);
  }
  return m;
}

// Main set with languages, the small sections and one item in each item
// section: item n of section s holds the bytes "s<s>i<n>" repeated.
inline mk::Bytes itemData(int section, int item, size_t n = 40) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "s%di%d;", section, item);
  const std::string tag = buf;
  mk::Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(tag[i % tag.size()]);
  return b;
}

inline void fillTables(mk::SectionSet& set, int tag = 0, bool compressed = false) {
  mk::setLanguages(set, {"JA", "DE", "EN"});
  set.sections[1].raw = {1, 2, 3, 4, 5};
  set.sections[13].raw = mk::section13(0x1313 + tag);
  set.sections[13].count = 1;
  set.sections[15].raw = mk::entrySection({{static_cast<uint32_t>(150 + tag), 151, {1, 2, 3, 4, 5, 6, 7, 8}, 152, 153}});
  set.sections[15].count = 1;
  set.sections[16].raw = mk::entrySection({{static_cast<uint32_t>(160 + tag), 161, {8, 7, 6, 5, 4, 3, 2, 1}, 162, 163}});
  set.sections[16].count = 1;
  set.sections[17].raw = {17, 17};
  set.sections[18].raw = {18, 18, 18};
  for (int s : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}) {
    mk::Item item;
    item.data = itemData(s + tag, 1);
    item.compressed = compressed;
    mk::addItem(set, s, item);
  }
}

inline mk::Database database(std::vector<mk::Media> media) {
  mk::Database db;
  db.header.dataVersion = "7.1";
  db.header.release = "20261201";
  db.header.shortText = "AM";
  db.header.revision = "A01";
  db.header.code = 0x0701;
  fillTables(db.main);
  db.main.media = std::move(media);
  return db;
}

}  // namespace mdbtest
