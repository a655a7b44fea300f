// The converted texts against their UTF-8 masters.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "build_cases.h"
#include "zv/tables.h"
#include "zv/texts.h"
#include "zv/texts_master.h"
#include "zvwin/control.h"

namespace zv::texts {
namespace {

using tables::kTextGroups;
using tables::TextEncoding;
using tables::TextGroup;
using zv::tables::testing::kAllBuilds;

// Converts bytes in the given code page to UTF-16 through MultiByteToWideChar with
// MB_ERR_INVALID_CHARS, so an invalid byte sequence fails the call. The buffer allows one UTF-16
// unit per input byte. A text that would need more also makes the call fail and comes back as the
// sentinel.
std::u16string Decode(unsigned codePage, std::string_view bytes) {
  // MultiByteToWideChar fails on a zero-length input, so without this an empty narrow text would
  // decode to the sentinel rather than match an empty master.
  if (bytes.empty()) return {};
  std::u16string out(bytes.size(), u'\0');
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), out.data(),
                                    static_cast<int>(out.size()));
  // A return of 0 means failure; the sentinel then stands in the failure message in place of the
  // text, and the comparison fails unless a master converts to the same words.
  if (n <= 0) return u"<undecodable>";
  // n counts the UTF-16 units written; resizing drops the zero tail left from the byte-sized
  // buffer.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Each TEST_P below runs once for every build in kAllBuilds, with the test named by BuildName.
class Texts : public ::testing::TestWithParam<BuildIndex> {};
INSTANTIATE_TEST_SUITE_P(AllBuilds, Texts, ::testing::ValuesIn(kAllBuilds),
                         zv::tables::testing::BuildName);

TEST_P(Texts, EveryGroupHasItsRows) {
  const BuildConstants& b = BuildRecord(GetParam());
  for (int g = 0; g < tables::kTextGroupCount; ++g) {
    const auto group = static_cast<TextGroup>(g);
    // Only the paper-name group takes its row count from the build's record; every other group
    // must have the fixed count in its kTextGroups spec.
    const int expected = group == TextGroup::PaperName ? b.paperSizeCount : kTextGroups[g].rows;
    EXPECT_EQ(RowCount(GetParam(), group), expected) << kTextGroups[g].key;
  }
  // A group value one past the last valid one must report zero rows.
  EXPECT_EQ(RowCount(GetParam(), static_cast<TextGroup>(tables::kTextGroupCount)), 0);
}

TEST_P(Texts, EveryNarrowTextDecodesToItsMasterAndFitsItsField) {
  const BuildConstants& b = BuildRecord(GetParam());
  for (int g = 0; g < tables::kTextGroupCount; ++g) {
    const auto group = static_cast<TextGroup>(g);
    const auto& spec = kTextGroups[g];
    if (spec.encoding != TextEncoding::Narrow) continue;
    for (int row = 0; row < RowCount(GetParam(), group); ++row) {
      SCOPED_TRACE(std::string(spec.key) + "." + std::to_string(row));
      const std::string_view bytes = Narrow(GetParam(), group, row);
      const std::string_view master = Utf8Master(GetParam(), group, row);
      // The stored bytes, decoded with the build's own ANSI code page, must equal the UTF-8 master
      // converted to UTF-16.
      EXPECT_EQ(Decode(b.ansiCodePage, bytes), zvwin::FromUtf8(master));
      // This reads the byte just past the view, so the stored text must be followed by a NUL that
      // the view leaves out.
      EXPECT_EQ(bytes.data()[bytes.size()], '\0');
      if (spec.field != 0) {
        // A nonzero field is a buffer size that includes the terminator; a field of 32 allows at
        // most 31 bytes. Zero means no limit is checked.
        EXPECT_LE(bytes.size() + 1, spec.field);
      }
      // A row of a narrow group has no wide form: Wide gives an empty view for it.
      EXPECT_TRUE(Wide(GetParam(), group, row).empty());
    }
  }
}

TEST_P(Texts, EveryWideTextIsItsMasterAndFitsItsField) {
  for (int g = 0; g < tables::kTextGroupCount; ++g) {
    const auto group = static_cast<TextGroup>(g);
    const auto& spec = kTextGroups[g];
    if (spec.encoding != TextEncoding::Wide) continue;
    for (int row = 0; row < RowCount(GetParam(), group); ++row) {
      SCOPED_TRACE(std::string(spec.key) + "." + std::to_string(row));
      const std::u16string_view text = Wide(GetParam(), group, row);
      // Wide texts are stored already converted, so they compare directly with the master with no
      // decode step.
      EXPECT_EQ(text, zvwin::FromUtf8(Utf8Master(GetParam(), group, row)));
      // As for narrow texts, the UTF-16 unit past the view must be a terminating zero.
      EXPECT_EQ(text.data()[text.size()], u'\0');
      if (spec.field != 0) {
        EXPECT_LE(text.size() + 1, spec.field);
      }
      EXPECT_TRUE(Narrow(GetParam(), group, row).empty());
    }
  }
}

TEST_P(Texts, RowOutsideAGroupIsEmpty) {
  for (int g = 0; g < tables::kTextGroupCount; ++g) {
    const auto group = static_cast<TextGroup>(g);
    // Both -1 and the row count, one past the last row, lie outside the group, and all three
    // accessors must give empty views there.
    for (int row : {-1, RowCount(GetParam(), group)}) {
      EXPECT_TRUE(Narrow(GetParam(), group, row).empty());
      EXPECT_TRUE(Wide(GetParam(), group, row).empty());
      EXPECT_TRUE(Utf8Master(GetParam(), group, row).empty());
    }
  }
  // Build indices just past either end of the build list must also give empty views rather than
  // read any table.
  EXPECT_TRUE(Narrow(static_cast<BuildIndex>(kBuildCount), TextGroup::QualityA, 0).empty());
  EXPECT_TRUE(Wide(static_cast<BuildIndex>(-1), TextGroup::Message, 0).empty());
}

// A few conversions checked against bytes written down independently of the
// code-page helper.
struct ByteCase {
  BuildIndex build;
  TextGroup group;
  int row;
  // The expected narrow bytes without their terminator.
  std::string bytes;
};

TEST(TextBytes, KnownEncodings) {
  // The de10 string is split into two literals because the letter c is a hex digit and "\xF6chst"
  // would read the c into the escape.
  const ByteCase cases[] = {
      {BuildIndex::ja10, TextGroup::DryPage, 0, "\x83\x70\x83\x6C\x83\x8B\x97\x44\x90\xE6"},
      {BuildIndex::de10, TextGroup::QualityB, 0, "H\xF6" "chst"},
      {BuildIndex::ko9, TextGroup::QualityA, 1, "\xC7\xA5\xC1\xD8"},
      {BuildIndex::zh10, TextGroup::QualityA, 1, "\xB1\xEA\xD7\xBC"},
      {BuildIndex::ru9, TextGroup::ColourMatch, 3, "\xCD\xE5\xF2"},
      {BuildIndex::fr9, TextGroup::QualityA, 0, "Sup\xE9rieur"},
      {BuildIndex::it10, TextGroup::QualityB, 0, "Pi\xF9 alta"},
      {BuildIndex::es10, TextGroup::Priority, 0, "Dibujo de l\xEDneas/texto"},
  };
  // The failure message names the build by its record id.
  for (const ByteCase& c : cases)
    EXPECT_EQ(Narrow(c.build, c.group, c.row), c.bytes) << BuildRecord(c.build).id;
}

// Wide texts written out here, not decoded from the masters by the helper
// that converted them.
TEST(TextBytes, KnownWideTexts) {
  struct WideCase {
    BuildIndex build;
    TextGroup group;
    int row;
    std::u16string_view text;
  };
  // These expectations are typed here in UTF-16 literals, so they also check the conversion helper
  // itself and not just agreement with it.
  const WideCase cases[] = {
      {BuildIndex::ja10, TextGroup::Message, 1, u"警告"},
      {BuildIndex::ja10, TextGroup::Message, 11, u"不正な印刷設定"},
      {BuildIndex::ru9, TextGroup::Message, 5, u"Дополнительные свойства"},
      {BuildIndex::ko9, TextGroup::Message, 6, u"확인"},
  };
  for (const WideCase& c : cases)
    EXPECT_EQ(Wide(c.build, c.group, c.row), c.text) << BuildRecord(c.build).id << " " << c.row;
}

}  // namespace
}  // namespace zv::texts
