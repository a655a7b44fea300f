// The sample printer's media database that the build writes: what the test
// host and the plug-in's tests rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

namespace {

using namespace mdbtest;

// Checks the sample printer database that the build writes into the sample driver folder. SetUp
// loads the file from the path the plug-in would form. The tests cover the header versions, media
// order under the hidden-attribute filter, names in every build language, and that every offered
// mode, method and resolution combination has its tables. When ZV_HAVE_COLOUR is defined, fetched
// table blobs are also opened as colour-table containers and the csc1 converter is built from
// them.
class SampleDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh copy, because filters and clip3SetOptMode change the image in place.
    image_ = loadImage(path_);
    ASSERT_FALSE(image_.empty()) << path_;
  }
  void* img() { return image_.data(); }

  // As the plug-in forms it: driver folder, "\3", file name.
  std::string path_ = std::string(ZV_SAMPLE_DRIVER_DIR) + "\\3\\ZVMDB7AM.CIP";
  std::vector<uint8_t> image_;
};

TEST_F(SampleDatabase, VersionsAndMedia) {
  Clip3DbInfo info{};
  ASSERT_TRUE(clip3GetDbInfo(img(), &info));
  EXPECT_STREQ(info.formatVersion, "3.0");
  EXPECT_STREQ(info.dataVersion, "7.1");
  EXPECT_STREQ(info.revisionText, "A01");
  // Companion order; the hidden film is left out by the attribute filter.
  EXPECT_EQ(clip3CountMedia(img()), 5);
  // Filter mode 1 drops the one hidden medium, so 5 becomes 4.
  EXPECT_EQ(clip3FilterByMask(img(), kClip3AttrHidden, 1), 4);
  std::vector<uint16_t> ids;
  // The loop condition recounts after the filter, so only the four remaining media are read.
  for (int n = 1; n <= clip3CountMedia(img()); ++n) {
    uint16_t id = 0;
    ASSERT_TRUE(clip3GetMediaId(img(), n, &id));
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x400, 0x100, 0x300, 0xD001}));
  EXPECT_EQ(clip3CountTails(img()), 1u);
  // The image records the exact path it was loaded from.
  EXPECT_STREQ(clip3SourcePath(img()), path_.c_str());
}

TEST_F(SampleDatabase, NamesInEveryBuildLanguage) {
  char text[64];
  // Every build language must give a non-empty name for each of the four visible media.
  for (const char* code : {"JA", "DE", "SC", "IT", "ES", "KO", "FR", "RU"}) {
    SCOPED_TRACE(code);
    for (uint16_t id : {uint16_t{0x100}, uint16_t{0x300}, uint16_t{0x400}, uint16_t{0xD001}})
      EXPECT_GT(clip3GetMediaName(img(), id, code, text), 0) << id;
  }
  ASSERT_EQ(clip3GetMediaName(img(), 0xD001, "DE", text), 10);
  EXPECT_EQ(std::string(text, 10), "POP-Karton");
  ASSERT_EQ(clip3GetMediaName(img(), 0x100, "JA", text), 6);
  EXPECT_EQ(std::string(text, 6), "\x95\x81\x92\xCA\x8E\x86") << "Shift_JIS bytes";
}

TEST_F(SampleDatabase, EveryOfferedPrintModeHasItsTables) {
  // These five tables are required for every print mode; the ED table is checked separately
  // because only table set 1 has it.
  const Fetcher fetchers[] = {clip3GetCsc1Table, clip3GetCsc2Table, clip3GetOutGammaTable,
                              clip3GetIndexTable, clip3GetResoParamTable};
  int printModes = 0;
  bool methods[5] = {}, dpi300 = false, dpi600 = false, mode4 = false;
  for (uint16_t id : {uint16_t{0x100}, uint16_t{0x300}, uint16_t{0x400}, uint16_t{0xD001}}) {
    uint32_t modes = 0;
    // The offered modes come back as a bit mask; only modes 2 and 4 are tried.
    ASSERT_GT(clip3GetOptModeMask(img(), id, 1, &modes), 0);
    for (uint32_t mode : {2u, 4u}) {
      if (!(modes & mode)) continue;
      mode4 |= mode == 4;
      // The method mask and print-mode params depend on the selected mode entry, so the mode is
      // selected first.
      ASSERT_TRUE(clip3SetOptMode(img(), id, mode));
      const uint16_t methodMask = clip3GetPrintMethodMask(img(), id);
      for (uint16_t method : {1, 2, 4}) {
        if (!(methodMask & method)) continue;
        methods[method] = true;
        const uint16_t resMask = clip3GetResMask(img(), id, method);
        for (uint16_t res : {1, 2, 4, 8}) {
          if (!(resMask & res)) continue;
          SCOPED_TRACE(::testing::Message() << id << " mode " << mode << " method " << method << " res " << res);
          uint16_t params[6];
          ASSERT_TRUE(clip3GetPrintModeParams(img(), id, method, res, params));
          // Resolution codes 1 and 2 are the 300 and 600 dpi codes the query tests name, and both
          // must occur somewhere in the sample.
          dpi300 |= params[0] == 1;
          dpi600 |= params[0] == 2;
          const uint16_t set = clip3GetModeTableSet(img(), id, method, res);
          ASSERT_NE(set, 0);
          const Clip3TableSelector sel{method, res, set};
          // A null buffer of size 0 asks only for the table's size, which must be non-zero.
          for (Fetcher f : fetchers) EXPECT_GT(f(img(), id, &sel, nullptr, 0), 0u);
          EXPECT_EQ(clip3GetEdTable(img(), id, &sel, nullptr, 0) > 0, set == 1);
          uint32_t hint = 0;
          EXPECT_TRUE(clip3PreprocHint(img(), id, &sel, &hint));
          EXPECT_TRUE(clip3Csc1Hint(img(), id, &sel, &hint));
          ++printModes;
        }
      }
    }
  }
  // These coverage checks keep the loops from passing with nothing offered.
  EXPECT_GT(printModes, 10);
  EXPECT_TRUE(methods[1] && methods[2] && methods[4]);
  EXPECT_TRUE(dpi300 && dpi600 && mode4);
  EXPECT_GT(clip3GetInGammaTable(img(), nullptr, 0), 0u);
}

}  // namespace

#ifdef ZV_HAVE_COLOUR
#include "zv/colour/hbc_codec.h"
#include "zv/colour/hbc_csc1.h"

namespace {

using namespace mdbtest;

// Every table the job pipeline extracts for a print mode of the sample is
// found in the fetched blob.
TEST_F(SampleDatabase, BlobsAreColourTableContainers) {
  ASSERT_TRUE(mk::haveColourTableWriter());
  struct Table {
    Fetcher fetcher;
    std::vector<const char*> names;
  };
  const Table tables[] = {
      {clip3GetCsc1Table, {"h_cad", "h_cad6", "h_through", "h_srgb_col", "h_mono", "h_black"}},
      {clip3GetCsc2Table, {"x_cad", "x_std", "x_mono", "x_black"}},
      {clip3GetOutGammaTable, {"x_cad_eprn", "x_std", "x_black_eprn"}},
      {clip3GetEdTable, {"x_std", "x_std_eprn"}},
      {clip3GetResoParamTable, {"x_std"}},
      {clip3GetIndexTable, {"x_std_eprn"}},
  };
  // Both media are selected into mode 2 and read with method 2, resolution 1, table set 1.
  for (uint16_t id : {uint16_t{0x100}, uint16_t{0xD001}}) {
    ASSERT_TRUE(clip3SetOptMode(img(), id, 2));
    const Clip3TableSelector sel{2, 1, 1};
    for (const Table& t : tables) {
      // The fetch is called twice: first to get the size, then into a buffer of exactly that size,
      // which must return the same size.
      const uint32_t size = t.fetcher(img(), id, &sel, nullptr, 0);
      ASSERT_GT(size, 0u);
      std::vector<uint8_t> blob(size);
      ASSERT_EQ(t.fetcher(img(), id, &sel, blob.data(), size), size);
      const HbcBlob container{size, blob.data()};
      for (const char* name : t.names) {
        SCOPED_TRACE(name);
        HbcBlob out{0, nullptr};
        // Like the fetchers, the first extract call reports only the table size in out.size, and
        // the second call fills the buffer it points to.
        ASSERT_EQ(hbc_extract_table(&container, &out, name), 1);
        ASSERT_GT(out.size, 0u);
        std::vector<uint8_t> table(out.size);
        out.data = table.data();
        EXPECT_EQ(hbc_extract_table(&container, &out, name), 1);
        if (t.fetcher == clip3GetCsc1Table) {
          // The converter of the job is built from the extracted csc1 table.
          const HbcBlob csc1{out.size, table.data()};
          EXPECT_GT(hbc2_create_csc1(&csc1, 0, nullptr), 0);
        }
      }
    }
  }
  // The input gamma table takes no medium or selector.
  const uint32_t size = clip3GetInGammaTable(img(), nullptr, 0);
  std::vector<uint8_t> blob(size);
  ASSERT_EQ(clip3GetInGammaTable(img(), blob.data(), size), size);
  const HbcBlob container{size, blob.data()};
  HbcBlob out{0, nullptr};
  EXPECT_EQ(hbc_extract_table(&container, &out, "x_08"), 1);
}

}  // namespace
#endif
