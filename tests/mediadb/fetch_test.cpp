// Table fetchers: item lookup, compressed items, tails, and broken items.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using namespace mdbtest;

// This is the default selector for fetchers that take one. The tests below show that changing its
// second value to 1 or 8, or its third to 2, changes whether an item is found.
const Clip3TableSelector kSel{2, 2, 1};

// Fetch with the two-call protocol; empty when either call fails. The fill
// call gets guard bytes after the item to show nothing is written past it.
std::optional<mk::Bytes> fetch(Fetcher f, const std::vector<uint8_t>& image, uint16_t id,
                               const Clip3TableSelector& sel = kSel) {
  const uint32_t size = f(image.data(), id, &sel, nullptr, 0);
  if (size == 0) return std::nullopt;
  // Eight 0xEE guard bytes follow the item, but the capacity passed is only size, so any write
  // past the item shows in the check below.
  mk::Bytes buf(size + 8, 0xEE);
  if (f(image.data(), id, &sel, buf.data(), size) != size) return std::nullopt;
  for (size_t i = size; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE);
  buf.resize(size);
  return buf;
}

class Fetch : public ::testing::Test {
 protected:
  void write(const mk::Database& db) { mk::writeFile(cip(), mk::buildCip(db)); }
  void write(const mk::Companion& c) { mk::writeFile(dir_.file("baseDB7A.med"), mk::buildMed(c)); }
  // Only the main file is loaded into image_. The companion test below still sees the companion's
  // removal after load(), so fetchers read it from disk at fetch time.
  void load() {
    image_ = loadImage(cip());
    ASSERT_FALSE(image_.empty());
  }
  std::string cip() const { return dir_.file("ZVMDB7AM.CIP"); }

  TempDir dir_;
  std::vector<uint8_t> image_;
};

struct FetcherRow {
  const char* name;
  Fetcher fetcher;
  int section;
};

// section is the number whose itemData each fetcher must return under the default selector.
const FetcherRow kFetchers[] = {
    {"csc1", clip3GetCsc1Table, 3},         {"csc2", clip3GetCsc2Table, 4},
    {"outgamma", clip3GetOutGammaTable, 5}, {"index", clip3GetIndexTable, 6},
    {"resoparam", clip3GetResoParamTable, 8}, {"ed", clip3GetEdTable, 9},
    {"section 12", clip3GetSection12Table, 12},
};

TEST_F(Fetch, EachFetcherReadsItsSection) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    mk::Database db = database({media(0x100)});
    db.main = {};
    db.main.media = {media(0x100)};
    // The third argument makes the items compressed, so both passes must yield the same bytes.
    fillTables(db.main, 0, compressed);
    write(db);
    load();
    for (const FetcherRow& r : kFetchers) {
      SCOPED_TRACE(r.name);
      const auto item = fetch(r.fetcher, image_, 0x100);
      ASSERT_TRUE(item);
      EXPECT_EQ(*item, itemData(r.section, 1));
    }
    // Section 10 answers only for table set 16. Section 7 takes a number, 4 here, instead of a
    // selector. Section 11 and in-gamma, which reads section 14 with no media id, take no
    // selector. Each fill call returns the 40 bytes of item 1.
    const Clip3TableSelector sel16{2, 2, 16};
    EXPECT_EQ(fetch(clip3GetSection10Table, image_, 0x100, sel16), itemData(10, 1));
    mk::Bytes buf(100);
    EXPECT_EQ(clip3GetSection7Table(image_.data(), 0x100, 4, buf.data(), 100), 40u);
    EXPECT_EQ(mk::Bytes(buf.begin(), buf.begin() + 40), itemData(7, 1));
    EXPECT_EQ(clip3GetSection7Table(image_.data(), 0x100, 1, nullptr, 0), 0u) << "method 1 not offered";
    EXPECT_EQ(clip3GetSection11Table(image_.data(), 0x100, buf.data(), 100), 40u);
    EXPECT_EQ(mk::Bytes(buf.begin(), buf.begin() + 40), itemData(11, 1));
    EXPECT_EQ(clip3GetInGammaTable(image_.data(), buf.data(), 100), 40u);
    EXPECT_EQ(mk::Bytes(buf.begin(), buf.begin() + 40), itemData(14, 1));
  }
}

TEST_F(Fetch, ItemNumbersCountFromOne) {
  mk::Media m = media(0x100);
  // With kSel, the entry at modes[1] leads to item 3, the compressed 300-byte one. The entry at
  // modes[0] carries item number 0, which the check below expects to be refused.
  m.modes[0].methods[0].modes[1] = printMode(2, 2, 3);
  m.modes[0].methods[0].modes[0] = printMode(1, 1, 0);
  mk::Database db = database({m});
  for (int n = 2; n <= 3; ++n) {
    mk::Item it;
    it.data = itemData(3, n, 100 * n);
    it.compressed = n == 3;
    mk::addItem(db.main, 3, it);
  }
  write(db);
  load();
  EXPECT_EQ(fetch(clip3GetCsc1Table, image_, 0x100), itemData(3, 3, 300));
  const Clip3TableSelector sel300{2, 1, 1};
  EXPECT_FALSE(fetch(clip3GetCsc1Table, image_, 0x100, sel300)) << "item number 0";
  const Clip3TableSelector sel8{2, 8, 1};
  EXPECT_FALSE(fetch(clip3GetCsc1Table, image_, 0x100, sel8)) << "resolution entry not offered";
  EXPECT_FALSE(fetch(clip3GetCsc1Table, image_, 0x555)) << "unknown media";
  // A null selector or a null image fails already in the size call.
  EXPECT_EQ(clip3GetCsc1Table(image_.data(), 0x100, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(clip3GetCsc1Table(nullptr, 0x100, &kSel, nullptr, 0), 0u);
}

TEST_F(Fetch, EdNeedsTableSet1AndSection10TableSet16) {
  write(database({media(0x100)}));
  load();
  const Clip3TableSelector set2{2, 2, 2};
  EXPECT_FALSE(fetch(clip3GetEdTable, image_, 0x100, set2));
  EXPECT_TRUE(fetch(clip3GetEdTable, image_, 0x100));
  EXPECT_FALSE(fetch(clip3GetSection10Table, image_, 0x100));
  EXPECT_TRUE(fetch(clip3GetResoParamTable, image_, 0x100, set2)) << "other fetchers ignore the set";
}

TEST_F(Fetch, EmptySectionHasNoItem1) {
  mk::Database db = database({media(0x100)});
  // Section 5 feeds the out-gamma fetcher, so with no items there, item 1 does not exist.
  db.main.sections[5].items.clear();
  write(db);
  load();
  EXPECT_FALSE(fetch(clip3GetOutGammaTable, image_, 0x100));
}

TEST_F(Fetch, CompressedItemAnswersItsUnpackedSize) {
  mk::Database db = database({media(0x100)});
  mk::Item it;
  it.data = mk::gradientBytes(50000, 4);
  it.compressed = true;
  db.main.sections[4].items = {it};
  write(db);
  load();
  // For a compressed item the size call answers the unpacked size. A buffer one byte short is
  // refused whole rather than filled in part.
  EXPECT_EQ(clip3GetCsc2Table(image_.data(), 0x100, &kSel, nullptr, 0), 50000u);
  EXPECT_EQ(fetch(clip3GetCsc2Table, image_, 0x100), it.data);
  mk::Bytes small(49999);
  EXPECT_EQ(clip3GetCsc2Table(image_.data(), 0x100, &kSel, small.data(), 49999), 0u)
      << "a buffer below the size is refused";
}

TEST_F(Fetch, TailMediaTakesItsItemsFromItsOwnSet) {
  mk::Media own = media(0xD001);
  own.attributes = kClip3AttrOwnTables;
  mk::Database db = database({media(0x100), own});
  db.tails.push_back({0xD001, {}, {}});
  // The second argument is added to each section number in the item data. Here 20 turns section 3
  // into 23, which tells the tail's items apart from the main set's.
  fillTables(db.tails.back().set, 20);  // items "s23i1;" and so on
  write(db);
  load();
  EXPECT_EQ(fetch(clip3GetCsc1Table, image_, 0xD001), itemData(23, 1));
  EXPECT_EQ(fetch(clip3GetCsc1Table, image_, 0x100), itemData(3, 1));
  mk::Bytes a(40);
  ASSERT_EQ(clip3GetInGammaTable(image_.data(), a.data(), 40), 40u);
  EXPECT_EQ(a, itemData(14, 1)) << "ingamma always from the main set";
}

TEST_F(Fetch, TailFromTheCompanionWhenItCanBeOpened) {
  mk::Database db = database({media(0x100)});
  write(db);
  mk::Media own = media(0xD001);
  own.attributes = kClip3AttrOwnTables;
  mk::Companion med;
  mk::Media plain;
  plain.id = 0x100;
  med.db = database({own, plain});
  med.db.tails.push_back({0xD001, {}, {}});
  fillTables(med.db.tails.back().set, 30);
  write(med);
  load();
  // The companion holds the media and its tail, with offset 30 giving section 33, while the main
  // file has neither.
  EXPECT_EQ(fetch(clip3GetCsc1Table, image_, 0xD001), itemData(33, 1));
  // Once the companion is gone the main file is searched for the tail.
  std::filesystem::remove(dir_.file("baseDB7A.med"));
  EXPECT_FALSE(fetch(clip3GetCsc1Table, image_, 0xD001));
}

TEST_F(Fetch, CompanionIgnoredByTheLoaderIsIgnoredByTheFetchers) {
  // The main file holds the media and its tail; a companion with the right
  // version but a broken header carries another tail for the same id.
  mk::Media own = media(0xD001);
  own.attributes = kClip3AttrOwnTables;
  mk::Database db = database({own});
  db.tails.push_back({0xD001, {}, {}});
  fillTables(db.tails.back().set, 10);
  write(db);
  mk::Companion med;
  med.db = database({own});
  // Only the signature is broken, which is enough for the loader to reject the companion. So the
  // expected 13 comes from the main file's tail (offset 10), not the companion's (offset 60).
  med.db.header.signature = "clap";
  med.db.tails.push_back({0xD001, {}, {}});
  fillTables(med.db.tails.back().set, 60);
  write(med);
  load();
  EXPECT_EQ(fetch(clip3GetCsc1Table, image_, 0xD001), itemData(13, 1));
}

struct BrokenItem {
  const char* what;
  mk::Item item;
  // True where the size call already returns 0. Otherwise the size call succeeds and only the fill
  // call shows the fault.
  bool sizeCallFails;
};

// Builds a compressed item straight from the given LZ tokens with a declared unpacked size, so a
// broken stream is stored exactly as given.
mk::Item compressedTokens(std::vector<mk::LzToken> tokens, uint32_t unpacked) {
  mk::Item it;
  it.compressed = true;
  it.tokens = std::move(tokens);
  it.unpackedSize = unpacked;
  return it;
}

TEST_F(Fetch, BrokenItemsFail) {
  using T = mk::LzToken;
  mk::Item tooShort = compressedTokens({}, 10);
  // length is set apart from the data. 5 is shorter than the compressed item's own head, and 1 <<
  // 20 reaches far past the end of the file.
  tooShort.length = 5;
  mk::Item pastFile;
  pastFile.data = {1, 2, 3};
  pastFile.length = 1u << 20;
  const BrokenItem cases[] = {
      {"compressed item shorter than its own head", tooShort, true},
      {"item running past the end of the file", pastFile, true},
      {"stream cut", compressedTokens({T::literal(1), T::literal(2)}, 10), false},
      {"distance 0", compressedTokens({T::literal(1), T::match(5, 0)}, 6), false},
      {"distance before the start", compressedTokens({T::literal(1), T::match(2, 2)}, 3), false},
      {"stream longer than asked is fine", compressedTokens({T::literal(1), T::literal(2)}, 1), false},
  };
  for (const BrokenItem& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    mk::Database db = database({media(0x100)});
    // The broken item is the last one of the last item section, so that a
    // long length word points past the file.
    db.main.sections[14].items.clear();
    db.main.sections[14].items.push_back(c.item);
    mk::writeFile(dir.file("ZVMDB7AM.CIP"), mk::buildCip(db));
    const auto image = loadImage(dir.file("ZVMDB7AM.CIP"));
    ASSERT_FALSE(image.empty());
    const uint32_t size = clip3GetInGammaTable(image.data(), nullptr, 0);
    if (c.sizeCallFails) {
      EXPECT_EQ(size, 0u);
      continue;
    }
    ASSERT_GT(size, 0u);
    mk::Bytes buf(size);
    const bool ok = clip3GetInGammaTable(image.data(), buf.data(), size) == size;
    // Only the stream holding more bytes than its declared size decodes, because decoding stops
    // once the requested bytes are written.
    EXPECT_EQ(ok, std::string(c.what) == "stream longer than asked is fine");
  }
}

TEST_F(Fetch, ItemEndingAtTheMarkerIsZeroFilled) {
  using T = mk::LzToken;
  mk::Database db = database({media(0x100)});
  db.main.sections[14].items = {compressedTokens({T::literal(1), T::literal(2), T::end()}, 6)};
  write(db);
  load();
  ASSERT_EQ(clip3GetInGammaTable(image_.data(), nullptr, 0), 6u);
  mk::Bytes buf(6, 0xEE);
  ASSERT_EQ(clip3GetInGammaTable(image_.data(), buf.data(), 6), 6u);
  // The marker stops the stream after two bytes. The 0xEE prefill shows the other four are written
  // as zeros, not left alone.
  EXPECT_EQ(buf, (mk::Bytes{1, 2, 0, 0, 0, 0}));
}

TEST_F(Fetch, SectionOf65535Items) {
  mk::Database db = database({media(0x100)});
  db.main.sections[12].items.assign(65535, mk::Item{});
  db.main.sections[12].items.back().data = {0xAB, 0xCD};
  write(db);
  Clip3FileCursor file;
  ASSERT_TRUE(clip3OpenCip(cip().c_str(), &file));
  const uint64_t s12 = clip3SectionFileOffset(&file, 12);
  uint8_t buf[2] = {};
  // With 65535 items, number 65535 reaches the last one, which holds 0xAB 0xCD. The numbers 65536
  // and 0 both fail.
  EXPECT_EQ(clip3GetBlob(&file, s12, 65535, 65535, buf, 2), 2u);
  EXPECT_EQ(buf[0], 0xAB);
  EXPECT_EQ(clip3GetBlob(&file, s12, 65535, 65536, buf, 2), 0u);
  EXPECT_EQ(clip3GetBlob(&file, s12, 65535, 0, buf, 2), 0u);
  // A length word beyond the end of the file fails in the size call.
  EXPECT_EQ(clip3GetBlob(&file, file.fileSize - 5, 2, 2, nullptr, 0), 0u);
  clip3Close(&file);
  EXPECT_EQ(clip3GetBlob(&file, s12, 65535, 65535, buf, 2), 0u) << "closed cursor";
}

TEST_F(Fetch, FetchersLeaveNoFileOpen) {
  mk::Media own = media(0xD001);
  own.attributes = kClip3AttrOwnTables;
  mk::Database db = database({media(0x100), own});
  db.tails.push_back({0xD001, {}, {}});
  fillTables(db.tails.back().set, 20);
  write(db);
  load();
  // Descriptors are counted before and after fetching for a plain, a tail and an unknown media
  // with every table fetcher. An equal count shows each call closed any file it opened.
  const int before = openDescriptors();
  for (uint16_t id : {uint16_t{0x100}, uint16_t{0xD001}, uint16_t{0x555}})
    for (const FetcherRow& r : kFetchers) (void)fetch(r.fetcher, image_, id);
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
