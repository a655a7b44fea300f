// Loader: image layout, companion rules, merge, and every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "fixture.h"

namespace {

using namespace mdbtest;

// Little-endian reads from the image bytes.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to uint32_t before the shift, since an int shifted by 24 with a byte
  // of 128 or more would overflow.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// The main file and the companion sit in the same folder under fixed names.
struct Files {
  TempDir dir;
  std::string cip() const { return dir.file("ZVMDB7AM.CIP"); }
  std::string med() const { return dir.file("baseDB7A.med"); }
  void write(const mk::Database& db) const { mk::writeFile(cip(), mk::buildCip(db)); }
  void write(const mk::Companion& c) const { mk::writeFile(med(), mk::buildMed(c)); }
};

mk::Companion companion(std::vector<mk::Media> media) {
  mk::Companion c;
  c.db = database(std::move(media));
  // The tables are filled again with tag 100, so the companion's values differ from those of a
  // main file built with tag 0.
  fillTables(c.db.main, 100);
  return c;
}

// A media of the companion that names a main-file media: names only.
mk::Media rename(uint16_t id, const std::string& name, uint32_t attributes = 0) {
  // Only id, attributes and name are set; every other field keeps its default.
  mk::Media m;
  m.id = id;
  m.attributes = attributes;
  m.names[0] = name;
  return m;
}

// Media ids of the image's records, in order.
std::vector<uint16_t> ids(const std::vector<uint8_t>& image) {
  std::vector<uint16_t> out;
  // The record count is read straight from byte 40 of the image as a signed 16-bit value, so a
  // negative count yields no ids.
  const int count = static_cast<int16_t>(u16(image, 40));
  for (int k = 1; k <= count; ++k) {
    uint16_t id = 0;
    // Fields are read by record position, not by list position, so inactive records are counted as
    // well.
    EXPECT_TRUE(clip3GetRecordField(image.data(), k, kClip3MediaId, nullptr, &id, nullptr));
    out.push_back(id);
  }
  return out;
}

std::string name0(const std::vector<uint8_t>& image, uint16_t id) {
  char text[64];
  const int n = clip3GetMediaName(image.data(), id, "JA", text);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

TEST(Clip3Load, SizePassEqualsFillPassAndEndsWithThePath) {
  Files f;
  f.write(database({media(0x100), media(0x300, {2, 4})}));
  const std::string path = f.cip();
  const uint32_t size = clip3Load(path.c_str(), nullptr, 0);
  ASSERT_GT(size, 256u);
  // Sixteen guard bytes of 0xAB past the image show any write beyond size; only the image's own
  // bytes are zeroed.
  std::vector<uint8_t> image(size + 16, 0xAB);
  std::fill(image.begin(), image.begin() + size, 0);
  ASSERT_EQ(clip3Load(path.c_str(), image.data(), size), size);
  // The path is stored at the very end and NUL-terminated: it starts at size − length − 1, and its
  // terminator is the last byte of the image.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[size - path.size() - 1])), path);
  EXPECT_EQ(image[size - 1], 0);
  EXPECT_EQ(image[size], 0xAB) << "nothing written past the image";
  EXPECT_STREQ(clip3SourcePath(image.data()), path.c_str());
  // The image begins with "clip" followed by a NUL byte.
  EXPECT_EQ(std::memcmp(image.data(), "clip\0", 5), 0);
  EXPECT_EQ(u16(image, 40), 2) << "record count of the image";
}

TEST(Clip3Load, FillPassRefusesABufferTooSmall) {
  Files f;
  f.write(database({media(0x100)}));
  const uint32_t size = clip3Load(f.cip().c_str(), nullptr, 0);
  ASSERT_GT(size, 0u);
  // The file may have grown between the passes: the fill pass must stop at
  // the capacity it was given.
  std::vector<uint8_t> image(size + 64, 0xAB);
  // One byte short of the size pass's answer; the load must answer 0, and the byte at size − 1,
  // outside the capacity given, must keep its guard value.
  EXPECT_EQ(clip3Load(f.cip().c_str(), image.data(), size - 1), 0u);
  EXPECT_EQ(image[size - 1], 0xAB);
  // A capacity of 100 is below even the 256-byte head.
  EXPECT_EQ(clip3Load(f.cip().c_str(), image.data(), 100), 0u);
}

TEST(Clip3Load, SectionsFollowTheImageOrder) {
  Files f;
  mk::Database db = database({media(0x100)});
  // Distinct patterns for every copied section.
  const std::pair<uint32_t, mk::Bytes> sections[] = {
      {1, {0x11, 0x11, 0x11}}, {17, {0x17}}, {18, {0x18, 0x18}}, {13, mk::section13(0xD13)},
      {15, mk::entrySection({{0x15}})}, {16, mk::entrySection({{0x16}, {0x16}})}, {19, mk::languageSection({"JA"})}};
  // Each listed section gets its own raw bytes, so an offset that points at the wrong section
  // shows up as a content mismatch.
  for (const auto& [n, bytes] : sections) db.main.sections[n].raw = bytes;
  // This word must reappear in section 2 of the image, 4 bytes after its start.
  db.main.mediaHeadWord = 0xABCD1234u;
  f.write(db);
  const auto image = loadImage(f.cip());
  ASSERT_FALSE(image.empty());
  for (const auto& [n, bytes] : sections) {
    SCOPED_TRACE(n);
    // 32 is where the image's section table starts; an offset of 0 means the section is not in the
    // image.
    const uint32_t off = clip3ImageSectionOffset(image.data(), 32, n);
    ASSERT_GT(off, 0u);
    EXPECT_EQ(mk::Bytes(image.begin() + off, image.begin() + off + static_cast<long>(bytes.size())), bytes);
  }
  // Section 1 starts right after the 256-byte head.
  EXPECT_EQ(clip3ImageSectionOffset(image.data(), 32, 1), 256u);
  // Section 2 comes before section 17 in the image, whatever its number.
  EXPECT_LT(clip3ImageSectionOffset(image.data(), 32, 2), clip3ImageSectionOffset(image.data(), 32, 17));
  EXPECT_EQ(clip3ImageSectionOffset(image.data(), 32, 3), 0u) << "item sections are not in the image";
  // Section 2 in image form: list size in file form, the section's head
  // word, then P, U and the record.
  const uint32_t sec2 = clip3ImageSectionOffset(image.data(), 32, 2);
  // One record with one mode entry: the list size is 4 plus 4 + L, with L = 1342 + 2138 = 3480.
  EXPECT_EQ(u32(image, sec2), 4u + 4 + 1342 + 2138);
  EXPECT_EQ(u32(image, sec2 + 4), 0xABCD1234u);
  // The word at +12 is U, the unpacked length 3480; the word at +8 is P, the record's stored
  // length.
  EXPECT_EQ(u32(image, sec2 + 12), 1342u + 2138u) << "unpacked length of the record";
  // The word at 32 + 12 holds section 2's image size: 16 bytes for the list size, head word, P and
  // U, plus P bytes of record.
  EXPECT_EQ(u32(image, 32 + 12), 8 + 8 + u32(image, sec2 + 8)) << "image size of section 2";
}

TEST(Clip3Load, MainFileAloneListsItsRecordsInFileOrderWithItsTails) {
  Files f;
  mk::Media own = media(0xD001);
  own.attributes = kClip3AttrOwnTables;
  // The main file alone keeps its records in file order, here 0x300, 0xD001, 0x100.
  mk::Database db = database({media(0x300), own, media(0x100)});
  mk::Tail tail;
  tail.id = 0xD001;
  fillTables(tail.set, 50);
  db.tails.push_back(tail);
  f.write(db);
  const auto image = loadImage(f.cip());
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(ids(image), (std::vector<uint16_t>{0x300, 0xD001, 0x100}));
  EXPECT_EQ(clip3CountTails(image.data()), 1u);
  // The offset of the tail of 0xD001 inside the image; 0 would mean none was found.
  const uint32_t t = clip3FindImageTail(image.data(), 0xD001);
  ASSERT_GT(t, 0u);
  uint32_t v = 0;
  // Section 13 of the tail's set carries its own value.
  const uint32_t s13 = clip3ImageSectionOffset(image.data(), t + 6, 13);
  v = u32(image, s13 + 8);
  // Tag 50 gives 0x1313 + 50 = 0x1345, telling the tail's section 13 apart from the main set's
  // 0x1313.
  EXPECT_EQ(v, 0x1313u + 50);
  EXPECT_STREQ(clip3SourcePath(image.data()), f.cip().c_str());
}

// spoil changes the companion before it is written; used says whether the load must merge it.
struct CompanionCase {
  const char* what;
  void (*spoil)(mk::Companion&);
  bool used;
};

const CompanionCase kCompanionCases[] = {
    {"well-formed", [](mk::Companion&) {}, true},
    {"version text not 2.00", [](mk::Companion& c) { c.version = "2.01"; }, false},
    {"signature not clip", [](mk::Companion& c) { c.db.header.signature = "clap"; }, false},
    {"format version not 3.0", [](mk::Companion& c) { c.db.header.formatVersion = "2.0"; }, false},
    {"header offset beyond the file", [](mk::Companion& c) { c.headerOffsetField = 1u << 30; }, false},
    {"header offset near 4 GiB", [](mk::Companion& c) { c.headerOffsetField = 0xFFFFFFF0u; }, false},
    {"its set runs past the file", [](mk::Companion& c) { c.db.main.sections[5].size = 1u << 20; }, false},
};

// Every case writes the same main file and a companion that names only 0x100.
TEST(Clip3Load, CompanionIsUsedOnlyWhenSound) {
  for (const CompanionCase& c : kCompanionCases) {
    SCOPED_TRACE(c.what);
    Files f;
    f.write(database({media(0x100, {2}, "main"), media(0x300)}));
    mk::Companion med = companion({rename(0x100, "companion")});
    // Only the well-formed case leaves the companion unchanged; each other case breaks one field.
    c.spoil(med);
    f.write(med);
    const auto image = loadImage(f.cip());
    ASSERT_FALSE(image.empty());
    if (c.used) {
      // A companion in use names only 0x100, so 0x300 drops out of the image.
      EXPECT_EQ(ids(image), std::vector<uint16_t>{0x100});
      EXPECT_EQ(name0(image, 0x100), "companion");
    } else {
      // A refused companion leaves the main file's records and names as they are.
      EXPECT_EQ(ids(image), (std::vector<uint16_t>{0x100, 0x300}));
      EXPECT_EQ(name0(image, 0x100), "main");
    }
  }
}

TEST(Clip3Load, CompanionNameComesFromTheLastPathComponent) {
  struct PathCase {
    const char* what;
    std::string (*path)(const TempDir&);
    bool used;
  };
  // The file name of each path is 12 characters long for the three used cases and 13 or 11 for the
  // two others; backslashes count as separators.
  const PathCase cases[] = {
      {"slash path", [](const TempDir& d) { return d.path() + "/ZVMDB7AM.CIP"; }, true},
      {"backslash path", [](const TempDir& d) { return d.path() + "\\ZVMDB7AM.CIP"; }, true},
      {"mixed separators", [](const TempDir& d) { return d.path() + "/.\\ZVMDB7AM.CIP"; }, true},
      {"name of 13 characters", [](const TempDir& d) { return d.path() + "/ZVMDB7AMX.CIP"; }, false},
      {"name of 11 characters", [](const TempDir& d) { return d.path() + "/ZVMDB7A.CIP"; }, false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = c.path(dir);
    // The file is created at the path with backslashes turned into slashes, so it exists on this
    // system while the loader gets the path as written.
    std::string posix = path;
    for (char& ch : posix)
      if (ch == '\\') ch = '/';
    mk::writeFile(posix, mk::buildCip(database({media(0x100), media(0x300)})));
    mk::writeFile(dir.file("baseDB7A.med"), mk::buildMed(companion({rename(0x300, "x")})));
    const auto image = loadImage(path);
    ASSERT_FALSE(image.empty());
    // With the companion in use only 0x300, the media it names, remains.
    EXPECT_EQ(ids(image).size(), c.used ? 1u : 2u);
    EXPECT_STREQ(clip3SourcePath(image.data()), path.c_str()) << "the path is kept as given";
  }
}

TEST(Clip3Load, MergeTakesOrderNamesAndAttributesFromTheCompanion) {
  Files f;
  mk::Media plain = media(0x100, {2, 4}, "main plain");
  plain.type = 3;
  // The main file gives 0x100 attributes 0x10; the companion gives it 0x20.
  plain.attributes = 0x10;  // hidden in the main file
  f.write(database({plain, media(0x300, {2}, "main glossy"), media(0x400, {2}, "main coated")}));
  mk::Media own = media(0xD001, {4}, "pop board");
  own.attributes = kClip3AttrOwnTables;
  // Companion order 0x400, 0xD001, 0x999, 0x100: 0x999 has no main-file record, and 0xD001 is a
  // whole media with a tail of its own.
  mk::Companion med = companion({rename(0x400, "coated"), own, rename(0x999, "unknown"), rename(0x100, "plain", 0x20)});
  mk::Tail tail;
  tail.id = 0xD001;
  fillTables(tail.set, 70);
  med.db.tails.push_back(tail);
  f.write(med);
  const auto image = loadImage(f.cip());
  ASSERT_FALSE(image.empty());
  // Companion order; 0x999 unknown to the main file and 0x300 not named: gone.
  EXPECT_EQ(ids(image), (std::vector<uint16_t>{0x400, 0xD001, 0x100}));
  EXPECT_EQ(name0(image, 0x400), "coated");
  EXPECT_EQ(name0(image, 0x100), "plain");
  uint32_t attributes = 0;
  ASSERT_TRUE(clip3GetMediaFlags(image.data(), 0x100, &attributes));
  // The companion's 0x20 replaces the main file's 0x10.
  EXPECT_EQ(attributes, 0x20u) << "attributes from the companion";
  uint16_t type = 0, mediaClass = 0;
  ASSERT_TRUE(clip3GetMediaType(image.data(), 0x100, &type, &mediaClass));
  EXPECT_EQ(type, 3) << "fixed fields from the main file";
  uint32_t mask = 0;
  // 0x100 was built with two mode entries and an optModeMask2 of 0x6 in the main file, and these
  // values come through the merge.
  EXPECT_EQ(clip3GetOptModeMask(image.data(), 0x100, 1, &mask), 2) << "mode entries from the main file";
  EXPECT_EQ(mask, 6u);
  // List size in file form: 4 + (4 + L) per record of the image.
  const uint32_t sec2 = clip3ImageSectionOffset(image.data(), 32, 2);
  // Records 0x400 and 0xD001 have one mode entry and 0x100 has two: 4 + 3484 + 3484 + (4 + 1342 +
  // 4276) = 12594.
  EXPECT_EQ(u32(image, sec2), 4u + (4 + 1342 + 2138) + (4 + 1342 + 2138) + (4 + 1342 + 2 * 2138));
  EXPECT_EQ(clip3CountTails(image.data()), 1u);
  // 0xD001 exists only in the companion, so its name is the companion's.
  EXPECT_EQ(name0(image, 0xD001), "pop board");
  EXPECT_STREQ(clip3SourcePath(image.data()), f.cip().c_str());
}

TEST(Clip3Load, MergedRecordsNeverCountAsTails) {
  // The main file's media has its own tables there, the companion names it
  // without: the image record carries the companion's attributes, and the
  // tail count, the source path and the tail walk all agree with it.
  Files f;
  mk::Media own = media(0x500, {2}, "main");
  own.attributes = kClip3AttrOwnTables;
  mk::Database db = database({own, media(0x100)});
  mk::Tail tail;
  tail.id = 0x500;
  fillTables(tail.set, 10);
  db.tails.push_back(tail);
  f.write(db);
  f.write(companion({rename(0x500, "renamed"), rename(0x100, "plain")}));
  const auto image = loadImage(f.cip());
  ASSERT_FALSE(image.empty());
  // The companion's rename of 0x500 carries no kClip3AttrOwnTables, so the main file's tail is not
  // counted.
  EXPECT_EQ(clip3CountTails(image.data()), 0u);
  EXPECT_STREQ(clip3SourcePath(image.data()), f.cip().c_str());
  EXPECT_EQ(name0(image, 0x500), "renamed");
}

// spoil may change the main database and may fill in a companion, which is then written beside it.
struct FailCase {
  const char* what;
  void (*spoil)(mk::Database& cip, std::optional<mk::Companion>& med);
};

const FailCase kFailCases[] = {
    {"signature", [](mk::Database& d, auto&) { d.header.signature = "clop"; }},
    {"format version", [](mk::Database& d, auto&) { d.header.formatVersion = "3.1"; }},
    {"shorter than 256 bytes", [](mk::Database& d, auto&) { d.truncateTo = 255; }},
    {"all sections empty",
     [](mk::Database& d, auto&) {
       // A default database builds a file of exactly 256 bytes.
       d = mk::Database();
     }},
    {"empty section 2", [](mk::Database& d, auto&) { d.main.sections[2].count = 0; }},
    {"section 2 of size 0", [](mk::Database& d, auto&) { d.main.sections[2].size = 0; }},
    {"section sizes beyond the file", [](mk::Database& d, auto&) { d.main.sections[9].size = 1u << 24; }},
    {"section sizes that wrap in 32 bits",
     [](mk::Database& d, auto&) {
       // Eight sizes of 0x20000000 add up to 2^32, which wraps to 0 in 32 bits.
       for (int n = 20; n <= 27; ++n) d.main.sections[static_cast<size_t>(n)].size = 0x20000000u;
     }},
    {"cut inside section 18", [](mk::Database& d, auto&) { d.truncateTo = 256 + 1000; }},
    {"record shorter than 46", [](mk::Database& d, auto&) { d.main.media[0].recordLength = 45; }},
    {"record beyond its section", [](mk::Database& d, auto&) { d.main.media[1].lengthWord = 1342 + 2138 + 1; }},
    {"record length beyond the file", [](mk::Database& d, auto&) { d.main.media[0].lengthWord = 0xFFFFFFF0u; }},
    {"more records counted than stored", [](mk::Database& d, auto&) { d.main.sections[2].count = 3; }},
    {"media with its own tables but no tail record",
     [](mk::Database& d, auto&) { d.main.media[0].attributes = kClip3AttrOwnTables; }},
    {"tail record longer than the file",
     [](mk::Database& d, auto&) {
       d.main.media[0].attributes = kClip3AttrOwnTables;
       // The tail's length field claims 1 MiB, far beyond the file's size.
       d.tails.push_back({d.main.media[0].id, {}, 1u << 20});
     }},
    {"tail record shorter than its table",
     [](mk::Database& d, auto&) {
       d.main.media[0].attributes = kClip3AttrOwnTables;
       d.tails.push_back({d.main.media[0].id, {}, 100});
       // 400 zero bytes of trailer keep the file long enough, so the only fault is a tail length
       // of 100, shorter than its table.
       d.trailer.assign(400, 0);
     }},
    {"tail sections beyond the tail record",
     [](mk::Database& d, auto&) {
       d.main.media[0].attributes = kClip3AttrOwnTables;
       mk::Tail t{d.main.media[0].id, {}, {}};
       fillTables(t.set);
       // A length of 234 ends inside the sections that fillTables gave the tail.
       t.length = 224 + 10;
       d.tails.push_back(t);
     }},
    {"tail record with media records",
     [](mk::Database& d, auto&) {
       d.main.media[0].attributes = kClip3AttrOwnTables;
       mk::Tail t{d.main.media[0].id, {}, {}};
       // A tail set that carries a media record of its own.
       t.set.media.push_back(mdbtest::media(0x777));
       d.tails.push_back(t);
     }},
    {"companion in use with an empty section 2",
     [](mk::Database&, std::optional<mk::Companion>& m) {
       m.emplace();
       // A companion with no media is otherwise sound, so it is used, and its section 2 is empty.
       m->db = database({});
     }},
    {"merged record too short for its mode entries",
     [](mk::Database& d, std::optional<mk::Companion>& m) {
       // 1341 bytes is below 1342, and the mode entry adds 2138 more; the companion below makes
       // this record a merged one.
       d.main.media[0].recordLength = 1341;
       m.emplace();
       m->db = database({rename(d.main.media[0].id, "x")});
     }},
    {"companion record too short for the names it gives",
     [](mk::Database& d, std::optional<mk::Companion>& m) {
       m.emplace();
       mk::Media r = rename(d.main.media[0].id, "x");
       // 1000 bytes cannot hold the names the record is meant to give.
       r.recordLength = 1000;
       m->db = database({r});
     }},
    {"companion tail missing",
     [](mk::Database&, std::optional<mk::Companion>& m) {
       m.emplace();
       // The companion's own media claims kClip3AttrOwnTables, but the companion has no tail for
       // it.
       mk::Media own = mdbtest::media(0xD001);
       own.attributes = kClip3AttrOwnTables;
       m->db = database({own});
     }},
};

TEST(Clip3Load, EveryFailureAnswers0AndLeavesNoFileOpen) {
  // Descriptors are counted once, before any case, so a file left open by any load shows up in the
  // checks below.
  const int before = openDescriptors();
  for (const FailCase& c : kFailCases) {
    SCOPED_TRACE(c.what);
    Files f;
    mk::Database db = database({media(0x100), media(0x300)});
    std::optional<mk::Companion> med;
    c.spoil(db, med);
    f.write(db);
    if (med) f.write(*med);
    EXPECT_EQ(clip3Load(f.cip().c_str(), nullptr, 0), 0u);
    // A 1 MiB buffer, so the fill pass fails because of the fault and not because of its capacity.
    std::vector<uint8_t> image(1 << 20, 0);
    EXPECT_EQ(clip3Load(f.cip().c_str(), image.data(), static_cast<uint32_t>(image.size())), 0u);
    EXPECT_EQ(openDescriptors(), before);
  }
  // A null path and a missing file also answer 0.
  EXPECT_EQ(clip3Load(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(clip3Load("/nonexistent/ZVMDB7AM.CIP", nullptr, 0), 0u);
  EXPECT_EQ(openDescriptors(), before);
}

TEST(Clip3Load, FifosAreRefusedWithoutWaiting) {
  Files f;
  // An open that waited for a writer would never return; the alarm ends
  // the test instead of hanging it.
  ::alarm(20);
  ASSERT_EQ(::mkfifo(f.cip().c_str(), 0600), 0);
  EXPECT_EQ(clip3Load(f.cip().c_str(), nullptr, 0), 0u) << "main file a FIFO";
  // The FIFO is removed so that a regular main file can take its place.
  std::filesystem::remove(f.cip());
  f.write(database({media(0x100, {2}, "main"), media(0x300)}));
  // Only the companion is a FIFO now; the load ignores it and keeps both records of the main file.
  ASSERT_EQ(::mkfifo(f.med().c_str(), 0600), 0);
  const auto image = loadImage(f.cip());
  ::alarm(0);
  ASSERT_FALSE(image.empty()) << "a companion that is a FIFO is no companion";
  EXPECT_EQ(ids(image), (std::vector<uint16_t>{0x100, 0x300}));
}

TEST(Clip3Load, FileOfExactly256BytesFails) {
  Files f;
  mk::Database db;
  f.write(db);
  // A file of exactly 256 bytes must fail: the loader needs more than the 256-byte head.
  ASSERT_EQ(mk::buildCip(db).size(), 256u);
  EXPECT_EQ(clip3Load(f.cip().c_str(), nullptr, 0), 0u);
}

TEST(Clip3Load, RecordOfExactly46BytesHasAnEmptyRest) {
  Files f;
  mk::Database db = database({media(0x100)});
  // 46 is the shortest record accepted; the 45-byte case among the failures is refused.
  db.main.media[0].recordLength = 46;
  f.write(db);
  const auto image = loadImage(f.cip());
  ASSERT_FALSE(image.empty());
  const uint32_t rec = clip3ImageSectionOffset(image.data(), 32, 2) + 8;
  // P = 46 + 0 + 1 = 47.
  EXPECT_EQ(u32(image, rec), 47u) << "P = 46 + packed size 0 + 1";
  // U is the record's unpacked length, 46.
  EXPECT_EQ(u32(image, rec + 4), 46u);
  uint16_t id = 0;
  EXPECT_TRUE(clip3GetMediaId(image.data(), 1, &id));
  char text[64];
  // A 46-byte record has no room for names, so the name query answers 0.
  EXPECT_EQ(clip3GetMediaName(image.data(), 0x100, "JA", text), 0) << "no names in a 46-byte record";
  EXPECT_EQ(clip3GetPrintMethodMask(image.data(), 0x100), 0) << "no mode entry in a 46-byte record";
}

TEST(Clip3Load, ReadFileDbInfo) {
  Files f;
  f.write(database({media(0x100)}));
  Clip3DbInfo info{};
  // 1 when the file's head is read; the three texts come back NUL-terminated.
  ASSERT_EQ(clip3ReadFileDbInfo(f.cip().c_str(), &info), 1);
  EXPECT_STREQ(info.dbSignature, "clip");
  EXPECT_STREQ(info.formatVersion, "3.0");
  EXPECT_STREQ(info.releaseText, "20261201");
  // A missing file answers 0.
  EXPECT_EQ(clip3ReadFileDbInfo(f.dir.file("missing").c_str(), &info), 0);
}

}  // namespace
