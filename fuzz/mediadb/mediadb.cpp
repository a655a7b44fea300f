// Fuzz target: clip3Load followed by every query and fetcher.
//
// The input either patches a sound database pair written by the writer
// (first byte even: a list of {offset u24, value u8} patches and a cut), or
// is taken as raw files (first byte odd: u16 length of the main file, the
// main file, then the companion).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zv/clip3.h"
#include "zv/mkmediadb.h"

namespace {

namespace mk = zv::mkmediadb;

// The temporary folder made by LLVMFuzzerInitialize; both database files are placed in it and it
// is removed at exit.
std::string gDir;
// Built once at start-up; an input with an even first byte patches copies of these, so the seeds
// themselves never change.
mk::Bytes gSeedCip;
mk::Bytes gSeedMed;

// The database files of the run. They live in a memory file system when
// there is one and are rewritten only when an input changes them: the time
// goes into the reader, not into writing files.
class KeptFile {
 public:
  // Must be called before write or remove; the path stays fixed for the whole run.
  void set(const std::string& path) { path_ = path; }
  void write(const mk::Bytes& bytes) {
    // content_ mirrors what is on disk while present_ is set, so an input that leaves the bytes as
    // they were costs no file write.
    if (present_ && bytes == content_) return;
    mk::writeFile(path_, bytes);
    content_ = bytes;
    present_ = true;
  }
  void remove() {
    // Clearing present_ makes the next write reach the disk even if the bytes match the kept
    // content.
    if (!present_) return;
    std::filesystem::remove(path_);
    present_ = false;
  }

 private:
  std::string path_;
  mk::Bytes content_;
  bool present_ = false;
};
KeptFile gCip;
KeptFile gMed;

// Each opt mode gets methods 2 and 4, each with resolutions 1 and 2, so the print modes (2,1) and
// (4,2) exist for every mode a media has; the resolution-dependent items take the resolution as
// their item number.
mk::Media media(uint16_t id, std::vector<uint32_t> modes, uint32_t attributes) {
  mk::Media m;
  m.id = id;
  m.attributes = attributes;
  m.names[0] = "name";
  m.names[1] = std::string(64, 'L');
  // 0x100 and 0x400 give group 0, 0x300 and 0xD001 give 3 and 1.
  m.groupValue = id & 3;
  for (uint32_t mode : modes) {
    mk::ModeEntry e;
    e.optMode = mode;
    e.section7Item = {1, 1, 1};
    for (uint16_t method : {uint16_t{2}, uint16_t{4}}) {
      mk::MethodBlock b;
      b.method = method;
      for (uint16_t res : {uint16_t{1}, uint16_t{2}}) {
        mk::PrintMode p;
        p.resolution = res;
        p.params[0] = res;
        p.tableSet = 1;
        p.resoParamItem = p.edItem = p.section10Item = 1;
        p.csc1Item = p.csc2Item = p.outGammaItem = p.indexItem = p.section12Item = res;
        p.section15Item = p.section16Item = 1;
        b.modes.push_back(p);
      }
      e.methods.push_back(b);
    }
    m.modes.push_back(e);
  }
  m.section11Item = 1;
  return m;
}

void fill(mk::SectionSet& set, uint32_t seed) {
  // Only JA and DE are given, so the EN and empty-code name lookups in exercise ask for a missing
  // language.
  mk::setLanguages(set, {"JA", "DE"});
  set.sections[13].raw = mk::section13(seed);
  set.sections[15].raw = mk::entrySection({{1, 2, {}, 3, 4}});
  set.sections[15].count = 1;
  set.sections[16].raw = set.sections[15].raw;
  set.sections[16].count = 1;
  set.sections[1].raw = {1, 2, 3};
  // Each of these sections gets two items, a plain text one and a compressed gradient one; the
  // seed plus the section number varies the gradient from section to section.
  for (int s : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}) {
    for (int n = 0; n < 2; ++n) {
      mk::Item it;
      it.data = n == 0 ? mk::textBytes(60) : mk::gradientBytes(90, seed + static_cast<uint32_t>(s));
      it.compressed = n == 1;
      mk::addItem(set, s, it);
    }
  }
}

// One image block for the whole run, cleared before each load as callers
// clear theirs: a fresh block per input costs the sanitizer's allocator more
// than the load itself.
std::vector<uint8_t> gImage;

void exercise(const std::string& path) {
  // A null buffer asks only for the size; 0 means the load was refused, and anything past 64 MiB
  // is skipped.
  const uint32_t size = clip3Load(path.c_str(), nullptr, 0);
  if (size == 0 || size > (64u << 20)) return;
  // The block only grows, and just the part in use is zeroed.
  if (gImage.size() < size) gImage.resize(size);
  std::fill(gImage.begin(), gImage.begin() + size, 0);
  if (clip3Load(path.c_str(), gImage.data(), size) != size) return;
  void* img = gImage.data();
  Clip3DbInfo info;
  (void)clip3GetDbInfo(img, &info);
  (void)clip3SourcePath(img);
  // These two are asked about even when the count is zero: 0x100 is in both seed files, 0xD001
  // only in the companion.
  std::vector<uint16_t> ids = {0x100, 0xD001};
  const int count = clip3CountMedia(img);
  // Positions are counted from 1; at most six are looked up.
  for (int n = 1; n <= count && n <= 6; ++n) {
    uint16_t id = 0;
    // An id already asked about adds nothing but time.
    if (clip3GetMediaId(img, n, &id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  std::vector<uint8_t> buf;
  for (uint16_t id : ids) {
    uint16_t a = 0, b = 0, words[6];
    uint32_t u = 0;
    char text[64];
    uint8_t rest[13];
    (void)clip3GetMediaType(img, id, &a, &b);
    (void)clip3GetMediaFlags(img, id, &u);
    (void)clip3GetSupportMask(img, id, 1);
    (void)clip3GetAuxMask(img, id, 0);
    (void)clip3GetAuxValue(img, id);
    (void)clip3GetGroupValue(img, id);
    (void)clip3GetAuxWord(img, id, &a);
    for (const char* code : {"JA", "DE", "EN", ""}) (void)clip3GetMediaName(img, id, code, text);
    (void)clip3GetOptModeMask(img, id, 0, &u);
    (void)clip3GetOptModeMask(img, id, 1, &u);
    for (uint32_t mode : {2u, 4u}) {
      (void)clip3GetDefaultPrintMode(img, id, mode, words);
      (void)clip3SetOptMode(img, id, mode);
      (void)clip3GetQualityFlags(img, id, &u);
      (void)clip3GetPrintMethodMask(img, id);
      // A few print modes per media keep the runs fast; the fetchers open
      // the files on every call.
      constexpr uint16_t kModes[][2] = {{2, 1}, {4, 2}, {1, 4}};
      // Method 1 is never built by media(), so (1,4) asks for a print mode that is missing.
      for (const auto& [method, res] : kModes) {
        (void)clip3GetResMask(img, id, method);
        const Clip3TableSelector sel{method, res, clip3GetModeTableSet(img, id, method, res)};
        (void)clip3GetPrintModeParams(img, id, method, res, words);
        (void)clip3GetPrintModeFlags(img, id, method, res, &a);
        (void)clip3GetPrintModeWord(img, id, method, res);
        (void)clip3PreprocHint(img, id, &sel, &u);
        (void)clip3Csc1Hint(img, id, &sel, &u);
        for (int which : {1, 5}) (void)clip3GetExtraHint(img, id, which, &sel, &u);
        (void)clip3GetTableIndexWord(img, id, 1, &sel);
        (void)clip3GetSection15Entry(img, id, &sel, &u, rest);
        (void)clip3GetSection16Entry(img, id, &sel, &u, rest);
        // Mode 2 pairs with method 2 and mode 4 with method 4, so the table fetchers run for (2,1)
        // under mode 2 and (4,2) under mode 4 only.
        if (method != (mode == 2 ? 2 : 4)) continue;
        (void)clip3GetSection7Table(img, id, method, nullptr, 0);
        using Fetcher = uint32_t (*)(const void*, uint16_t, const Clip3TableSelector*, void*, uint32_t);
        for (Fetcher f : {clip3GetCsc1Table, clip3GetCsc2Table, clip3GetOutGammaTable, clip3GetIndexTable,
                          clip3GetResoParamTable, clip3GetEdTable, clip3GetSection12Table,
                          clip3GetSection10Table}) {
          // A size query first; the table is fetched only when its size lies between 1 byte and 1
          // MiB.
          const uint32_t n = f(img, id, &sel, nullptr, 0);
          if (n == 0 || n > (1u << 20)) continue;
          buf.assign(n, 0);
          (void)f(img, id, &sel, buf.data(), n);
        }
      }
    }
    const uint32_t n = clip3GetSection11Table(img, id, nullptr, 0);
    if (n > 0 && n <= (1u << 20)) {
      buf.assign(n, 0);
      (void)clip3GetSection11Table(img, id, buf.data(), n);
    }
  }
  const uint32_t n = clip3GetInGammaTable(img, nullptr, 0);
  if (n > 0 && n <= (1u << 20)) {
    buf.assign(n, 0);
    (void)clip3GetInGammaTable(img, buf.data(), n);
  }
  uint32_t u = 0;
  uint32_t groups[64];
  // The null call gives the number of groups; they are listed only when they fit the 64 slots.
  if (clip3ListGroupValues(img, nullptr) <= 64) (void)clip3ListGroupValues(img, groups);
  (void)clip3GetOptModeUnion(img, &u);
  (void)clip3GetSection13Value(img, &u);
  (void)clip3FilterByOptMode(img, 2);
  (void)clip3FilterByMask(img, 0x10, 1);
  (void)clip3SelectByGroup(img, 1, 2);
  (void)clip3SelectByGroup(img, 2, 1);
  (void)clip3CountMedia(img);
  (void)clip3CountTails(img);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The folder is in memory when /dev/shm exists; otherwise it falls back to /tmp.
  std::string tmpl = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/fuzz_mediadbXXXXXX"
                                                                 : "/tmp/fuzz_mediadbXXXXXX";
  // mkdtemp rewrites the X's in place, which is why tmpl is a writable string; with no folder
  // nothing can run, so the process aborts.
  const char* dir = ::mkdtemp(tmpl.data());
  if (dir == nullptr) std::abort();
  gDir = dir;
  gCip.set(gDir + "/ZVMDB7AM.CIP");
  gMed.set(gDir + "/baseDB7A.med");
  std::atexit([] { std::filesystem::remove_all(gDir); });
  mk::Database cip;
  fill(cip.main, 1);
  // 0x100 has mode 2, 0x300 modes 2 and 4, 0x400 mode 4 with attribute 0x8 and a tail of its own.
  cip.main.media = {media(0x100, {2}, 0), media(0x300, {2, 4}, 0), media(0x400, {4}, 0x8)};
  cip.tails.push_back({0x400, {}, {}});
  fill(cip.tails.back().set, 2);
  gSeedCip = mk::buildCip(cip);
  mk::Companion med;
  fill(med.db.main, 3);
  // Only an id and a name: the companion's entry for 0x300 carries no modes.
  mk::Media rename;
  rename.id = 0x300;
  rename.names[0] = "renamed";
  // The companion adds 0xD001 with modes 2 and 4 and a tail, and a modeless 0x100 with attribute
  // 0x10.
  med.db.main.media = {rename, media(0xD001, {2, 4}, 0x8), media(0x100, {}, 0x10)};
  med.db.tails.push_back({0xD001, {}, {}});
  fill(med.db.tails.back().set, 4);
  gSeedMed = mk::buildMed(med);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    mk::Bytes a = gSeedCip;
    mk::Bytes b = gSeedMed;
    // Bit 1 clear keeps the companion; bit 1 set removes it, so the main file is read alone.
    const bool useMed = (data[0] & 2) == 0;
    size_t i = 1;
    for (; i + 4 <= size; i += 4) {
      // A 24-bit little-endian offset whose top bit picks the companion: bytes 10 00 80 7F set
      // companion byte 0x10 to 0x7F. Offsets past the file are ignored.
      const uint32_t off = data[i] | (data[i + 1] << 8) | (uint32_t{data[i + 2]} << 16);
      mk::Bytes& target = (off & 0x800000) ? b : a;
      const uint32_t at = off & 0x7FFFFF;
      if (at < target.size()) target[at] = data[i + 3];
    }
    // Remaining bytes (fewer than 4) cut the main file or the companion.
    if (i < size) {
      // At most 255 × 97 = 24,735 bytes; the cut only ever shortens, never grows a file.
      const size_t cut = size_t{data[i]} * 97;
      // Bit 2 of the first byte chooses which file is cut.
      mk::Bytes& target = (data[0] & 4) ? b : a;
      if (cut < target.size()) target.resize(cut);
    }
    gCip.write(a);
    if (useMed)
      gMed.write(b);
    else
      gMed.remove();
  } else {
    if (size < 3) return 0;
    // The main file's length is little-endian in bytes 1 and 2, clamped to what is left: with 10
    // bytes and a length of 0x0100, n is 7 and the companion, if written, is empty.
    const size_t n = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
    gCip.write(mk::Bytes(data + 3, data + 3 + n));
    if (data[0] & 2)
      gMed.write(mk::Bytes(data + 3 + n, data + size));
    else
      gMed.remove();
  }
  // Only the main file's path is passed; the companion is merely placed beside it.
  exercise(gDir + "/ZVMDB7AM.CIP");
  return 0;
}
