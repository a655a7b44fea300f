// Queries on images that move, are reloaded in place, copied or changed
// through the reader's own calls: the answers always come from the image
// the caller passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

namespace {

using namespace mdbtest;

// Active media ids in list order, as a paper list reads them.
std::vector<uint16_t> listed(const void* image) {
  std::vector<uint16_t> out;
  // Positions run from 1 to the count; asking for count + 1 as well checks that the list ends
  // exactly at the count, so a reader that answered past its end would fail here.
  const int count = clip3CountMedia(image);
  for (int n = 1; n <= count; ++n) {
    uint16_t id = 0;
    EXPECT_TRUE(clip3GetMediaId(image, n, &id));
    out.push_back(id);
  }
  uint16_t past = 0;
  EXPECT_FALSE(clip3GetMediaId(image, count + 1, &past));
  return out;
}

std::string nameOf(const void* image, uint16_t id) {
  char text[64];
  // Names are asked for in "JA" only; the string is built from the n bytes returned rather than
  // from a terminator, and any answer of 0 or less becomes the empty string.
  const int n = clip3GetMediaName(image, id, "JA", text);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// Two databases with the same file name in separate folders, so the images differ in their media
// and in their source paths but not in their file names.
struct TwoDatabases {
  TempDir dir1, dir2;
  std::string one = dir1.file("ZVMDB7AM.CIP");
  std::string two = dir2.file("ZVMDB7AM.CIP");
  TwoDatabases() {
    mk::writeFile(one, mk::buildCip(database({media(0x100, {2}, "first 1"), media(0x200, {2}, "first 2")})));
    mk::writeFile(two, mk::buildCip(database({media(0x300, {2}, "other 3"), media(0x400, {2}, "other 4")})));
  }
};

TEST(Clip3Index, ImageReloadedInPlaceAnswersFromItsNewContent) {
  TwoDatabases dbs;
  // The larger of the two size passes, so one block can hold either image in turn.
  const uint32_t size = std::max(clip3Load(dbs.one.c_str(), nullptr, 0), clip3Load(dbs.two.c_str(), nullptr, 0));
  std::vector<uint8_t> block(size, 0);
  ASSERT_NE(clip3Load(dbs.one.c_str(), block.data(), size), 0u);
  EXPECT_EQ(listed(block.data()), (std::vector<uint16_t>{0x100, 0x200}));
  EXPECT_EQ(nameOf(block.data(), 0x200), "first 2");
  // The same block, freed and handed out again, now holds another database.
  std::fill(block.begin(), block.end(), 0);
  // The second load writes into the same address as the first, so only answers drawn from the
  // current bytes pass the checks that follow.
  ASSERT_NE(clip3Load(dbs.two.c_str(), block.data(), size), 0u);
  EXPECT_EQ(listed(block.data()), (std::vector<uint16_t>{0x300, 0x400}));
  EXPECT_EQ(nameOf(block.data(), 0x400), "other 4");
  // 0x200 exists only in the first database; any answer kept from the block's earlier content
  // would still give "first 2".
  EXPECT_EQ(nameOf(block.data(), 0x200), "") << "a media of the earlier database";
  // The source path is stored inside the image, so after the reload it must name the second file.
  EXPECT_EQ(std::string(clip3SourcePath(block.data())), dbs.two);
}

TEST(Clip3Index, CopiesAnswerLikeTheOriginalAndChangeOnTheirOwn) {
  TwoDatabases dbs;
  const std::vector<uint8_t> original = loadImage(dbs.one);
  ASSERT_FALSE(original.empty());
  // A separate vector: edits made through clip3SetRecordField land only in the copy.
  std::vector<uint8_t> copy = original;
  EXPECT_EQ(listed(copy.data()), (std::vector<uint16_t>{0x100, 0x200}));
  EXPECT_EQ(nameOf(copy.data(), 0x100), "first 1");

  // Record 1 is media 0x100; giving it id 0x500 moves its name to the new id and leaves 0x100
  // without any.
  ASSERT_TRUE(clip3SetRecordField(copy.data(), 1, kClip3MediaId, 0x500));
  EXPECT_EQ(listed(copy.data()), (std::vector<uint16_t>{0x500, 0x200}));
  EXPECT_EQ(nameOf(copy.data(), 0x500), "first 1");
  EXPECT_EQ(nameOf(copy.data(), 0x100), "");
  // Setting the status of record 2 to kClip3StatusGroup takes 0x200 out of the list.
  ASSERT_TRUE(clip3SetRecordField(copy.data(), 2, kClip3Status, kClip3StatusGroup));
  EXPECT_EQ(listed(copy.data()), (std::vector<uint16_t>{0x500}));
  EXPECT_EQ(nameOf(copy.data(), 0x200), "") << "its only record is inactive";

  // The original bytes were loaded once and never edited, so they must still give the first
  // database's answers.
  EXPECT_EQ(listed(original.data()), (std::vector<uint16_t>{0x100, 0x200})) << "the original is untouched";
  EXPECT_EQ(nameOf(original.data(), 0x100), "first 1");
}

TEST(Clip3Index, FixedFieldsWrittenBetweenQueriesOfOneRecordAreSeen) {
  TempDir dir;
  mk::writeFile(dir.file("ZVMDB7AM.CIP"), mk::buildCip(database({media(0x100, {2, 4})})));
  std::vector<uint8_t> image = loadImage(dir.file("ZVMDB7AM.CIP"));
  ASSERT_FALSE(image.empty());
  uint32_t flags = 0;
  // Each mode entry has its own quality flags (0x10 + mode).
  for (uint32_t mode : {2u, 4u, 2u}) {
    SCOPED_TRACE(mode);
    // Each pass selects a mode entry before reading from it; the order 2, 4, 2 also checks the
    // switch back, and the second read checks that a repeated query gives the same flags.
    ASSERT_TRUE(clip3SetOptMode(image.data(), 0x100, mode));
    ASSERT_TRUE(clip3GetQualityFlags(image.data(), 0x100, &flags));
    EXPECT_EQ(flags, 0x10 + mode);
    ASSERT_TRUE(clip3GetQualityFlags(image.data(), 0x100, &flags));
    EXPECT_EQ(flags, 0x10 + mode);
  }
  // The selected mode is written into record 1 directly, without clip3SetOptMode; the fixture
  // built only modes 2 and 4, so the lookup must fail.
  ASSERT_TRUE(clip3SetRecordField(image.data(), 1, kClip3SelectedOptMode, 8));
  EXPECT_FALSE(clip3GetQualityFlags(image.data(), 0x100, &flags)) << "no entry has mode 8";
}

TEST(Clip3Index, MarkingOperationsChangeTheList) {
  mk::Media hidden = media(0x300, {4});
  hidden.attributes = kClip3AttrHidden;
  TempDir dir;
  mk::writeFile(dir.file("ZVMDB7AM.CIP"), mk::buildCip(database({media(0x100, {2}), media(0x200, {2, 4}), hidden})));
  std::vector<uint8_t> image = loadImage(dir.file("ZVMDB7AM.CIP"));
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(listed(image.data()), (std::vector<uint16_t>{0x100, 0x200, 0x300}));
  // Mode 1 drops the media that carry kClip3AttrHidden; the answer is the number still listed,
  // here 0x100 and 0x200.
  EXPECT_EQ(clip3FilterByMask(image.data(), kClip3AttrHidden, 1), 2);
  EXPECT_EQ(listed(image.data()), (std::vector<uint16_t>{0x100, 0x200}));
  // Of the listed media only 0x200 has a mode 4 entry, so one is left.
  EXPECT_EQ(clip3FilterByOptMode(image.data(), 4), 1);
  EXPECT_EQ(listed(image.data()), (std::vector<uint16_t>{0x200}));
  // The mode filter does not narrow the current list: 0x100, dropped by the mode 4 filter, comes
  // back for mode 2.
  EXPECT_EQ(clip3FilterByOptMode(image.data(), 2), 2);
  EXPECT_EQ(listed(image.data()), (std::vector<uint16_t>{0x100, 0x200}));
  // Mode 2 keeps only the hidden media, which the mode filter had skipped.
  EXPECT_EQ(clip3FilterByMask(image.data(), kClip3AttrHidden, 2), 1);
  EXPECT_EQ(listed(image.data()), (std::vector<uint16_t>{0x300}));
  // The test expects no media to be selected for group 7, which leaves the list empty.
  EXPECT_EQ(clip3SelectByGroup(image.data(), 7, 1), 0);
  EXPECT_EQ(listed(image.data()), (std::vector<uint16_t>{}));
}

TEST(Clip3Index, ManyImagesAliveAtOnce) {
  // More images than the reader keeps indexes for, queried in turns.
  TwoDatabases dbs;
  std::vector<std::vector<uint8_t>> images;
  // Even positions hold the first database and odd positions the second, so neighbours always
  // differ.
  for (int i = 0; i < 40; ++i) images.push_back(loadImage(i % 2 ? dbs.two : dbs.one));
  // The second round comes back to each image only after all 39 others have been queried.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < images.size(); ++i) {
      SCOPED_TRACE(i);
      const bool two = i % 2 != 0;
      const std::vector<uint16_t> expected = two ? std::vector<uint16_t>{0x300, 0x400}
                                                 : std::vector<uint16_t>{0x100, 0x200};
      EXPECT_EQ(listed(images[i].data()), expected);
      EXPECT_EQ(nameOf(images[i].data(), two ? 0x300 : 0x100), two ? "other 3" : "first 1");
    }
  }
}

TEST(Clip3Index, ReadingQueriesRunSideBySide) {
  // Threads list the same two images at once; each answer must come from
  // the image asked about, whatever the other threads are unpacking.
  TwoDatabases dbs;
  const std::vector<uint8_t> one = loadImage(dbs.one);
  const std::vector<uint8_t> two = loadImage(dbs.two);
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  // Atomic because four threads add to it at once; the count is checked only after every join.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The image alternates with each iteration and is offset by the thread number, so at any
        // moment the threads ask about both images.
        const bool second = (i + t) % 2 != 0;
        const void* image = second ? two.data() : one.data();
        uint16_t id = 0;
        char text[64];
        uint16_t mode[3];
        if (!clip3GetMediaId(image, 2, &id) || id != (second ? 0x400 : 0x200)) ++wrong;
        // The name is asked for by the id just returned, so a wrong id also counts as a wrong
        // name.
        const int n = clip3GetMediaName(image, id, "JA", text);
        if (std::string(text, n > 0 ? static_cast<size_t>(n) : 0) != (second ? "other 4" : "first 2")) ++wrong;
        // The fixture's default print mode for opt mode 2 starts with the mode itself, so mode[0]
        // must be 2.
        if (!clip3GetDefaultPrintMode(image, id, 2, mode) || mode[0] != 2) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Clip3Index, ThousandMediaListInOrderWithTheirNames) {
  std::vector<mk::Media> all;
  for (uint16_t i = 0; i < 1000; ++i) {
    // Ids in falling order, so that list order and id order differ.
    all.push_back(media(static_cast<uint16_t>(5000 - i), {2}, "paper " + std::to_string(i)));
  }
  // A second record for 4001, the last id of the loop, with only a mode 4 entry.
  all.push_back(media(4001, {4}, "second record of an id"));
  TempDir dir;
  mk::writeFile(dir.file("ZVMDB7AM.CIP"), mk::buildCip(database(all)));
  const std::vector<uint8_t> image = loadImage(dir.file("ZVMDB7AM.CIP"));
  ASSERT_FALSE(image.empty());
  const std::vector<uint16_t> ids = listed(image.data());
  // 1001 records, counting both records of 4001.
  ASSERT_EQ(ids.size(), 1001u);
  for (uint16_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(ids[i], 5000 - i);
    ASSERT_EQ(nameOf(image.data(), ids[i]), "paper " + std::to_string(i));
  }
  uint16_t mode[3];
  // The first record of 4001 has mode 2 and the second has mode 4; the failed query for mode 4
  // shows that a lookup by id reads only the first record.
  EXPECT_TRUE(clip3GetDefaultPrintMode(image.data(), 4001, 2, mode)) << "the first record of id 4001 answers";
  EXPECT_FALSE(clip3GetDefaultPrintMode(image.data(), 4001, 4, mode));
}

}  // namespace
