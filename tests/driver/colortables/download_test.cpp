// The colour-table download: the six tables from the temporary folder into
// the spool, read back with the job checker.
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "colortables_fixture.h"
#include "jobcheck.h"

namespace colortables_test {
namespace {

const std::string kEsc = "\x1b";

// The stream piece of one table: the command with the size and its pad, the
// pad of zero bytes, the table.
std::string Piece(const std::string& table) {
  return kEsc + "*v" + std::to_string(table.size() + 18) + "W" + std::string(18, '\0') + table;
}

// Distinct bytes of every value for each table.
std::string TableBytes(std::size_t n, int seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31) & 0xFF);
  return bytes;
}

class DownloadTest : public ColourTablesTest {
 protected:
  void SetUp() override {
    ColourTablesTest::SetUp();
    zv::gMediaTables.tempFolder = zvwin::FromUtf8(tempDir.string() + "/");
  }
  // Writes the six tables, each of its own size; a size of -1 leaves the
  // file out.
  std::map<std::string, std::string> WriteTables(const std::map<std::string, long>& sizes = {}) {
    std::map<std::string, std::string> written;
    int seed = 0;
    for (const char* stem : kOrder) {
      const auto given = sizes.find(stem);
      const long size = given == sizes.end() ? 100 + seed : given->second;
      ++seed;
      if (size < 0) continue;
      written[stem] = TableBytes(static_cast<std::size_t>(size), seed);
      WriteFile(tempDir / (std::string(stem) + ".tbl"), written[stem]);
    }
    return written;
  }
  std::string Path(const std::string& stem) const {
    return tempDir.string() + "/" + stem + ".tbl";
  }

  static constexpr const char* kOrder[] = {"ingamma", "csc2", "outgamma", "resoparam", "ed",
                                           "index"};
};

TEST_F(DownloadTest, SixTablesInTheirOrderEachBehindItsCommandAndPad) {
  auto tables = WriteTables({{"ingamma", 1000}});
  // The colour tables are downloaded whether the HP-GL/2 is on or off.
  for (int emulation : {1, 0}) {
    SCOPED_TRACE(emulation);
    device->m_emulation = emulation;
    EXPECT_EQ(zv::downloadColorTables(*device), 1);
    std::string want = kEsc + "%0A";
    for (const char* stem : kOrder) want += Piece(tables[stem]);
    const std::string got = spool.take();
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.substr(4, 8), kEsc + "*v1018W");
  }
}

TEST_F(DownloadTest, TheJobHeaderCarriesTheDownloadBetweenPjlAndHpgl2) {
  auto tables = WriteTables({{"ingamma", 1000}, {"ed", 40}});
  device->m_x_res = 600;
  use({});
  device->write_job_header();
  std::vector<std::string> lines = jobcheck::tokenLines(spool.take());
  // From the switch to HP-GL/2 to the HP-GL/2 start.
  const auto from = std::find(lines.begin(), lines.end(), "PJL @PJL ENTER LANGUAGE=HPGL2");
  const auto to = std::find(lines.begin(), lines.end(), "ESC %0B");
  ASSERT_NE(from, lines.end());
  ASSERT_NE(to, lines.end());
  const std::vector<std::string> download(from + 1, to);
  ASSERT_EQ(download.size(), 7u);
  EXPECT_EQ(download[0], "ESC %0A");
  EXPECT_EQ(download[1].rfind("ESC *v1018W 1018 bytes: 00 00 00 00", 0), 0u) << download[1];
  EXPECT_EQ(download[5].rfind("ESC *v58W 58 bytes: 00 00", 0), 0u) << download[5];
  for (std::size_t i = 1; i < download.size(); ++i)
    EXPECT_EQ(download[i].rfind("ESC *v", 0), 0u) << download[i];
}

struct MissingCase {
  const char* what;
  std::map<std::string, long> sizes;
  std::vector<std::string> sent;  // tables whose piece follows ESC %0A
  int result;
  std::string errorStem;          // the table named on the standard error stream
};

TEST_F(DownloadTest, MissingEmptyAndUncountableTables) {
  const MissingCase cases[] = {
      {"csc2 missing: the download stops after ingamma", {{"csc2", -1}}, {"ingamma"}, 0, "csc2"},
      {"ingamma missing: nothing follows", {{"ingamma", -1}}, {}, 0, "ingamma"},
      {"index missing: five tables", {{"index", -1}},
       {"ingamma", "csc2", "outgamma", "resoparam", "ed"}, 0, "index"},
      {"an empty outgamma is skipped", {{"outgamma", 0}},
       {"ingamma", "csc2", "resoparam", "ed", "index"}, 1, ""},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* stem : kOrder) fs::remove(tempDir / (std::string(stem) + ".tbl"));
    auto tables = WriteTables(c.sizes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(zv::downloadColorTables(*device), c.result);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string want = kEsc + "%0A";
    for (const std::string& stem : c.sent) want += Piece(tables[stem]);
    EXPECT_EQ(spool.take(), want);
    EXPECT_EQ(err, c.errorStem.empty()
                       ? std::string()
                       : "ERROR!: Can't open the file \"" + Path(c.errorStem) + "\".\n");
  }
}

TEST_F(DownloadTest, ATableTooLargeForTheCommandIsSkipped) {
  auto tables = WriteTables();
  // Sparse: its size and pad do not fit the command's int.
  const std::string big = Path("resoparam");
  const int fd = ::open(big.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(INT_MAX) - 17), 0);
  ::close(fd);
  EXPECT_EQ(zv::downloadColorTables(*device), 1);
  std::string want = kEsc + "%0A";
  for (const char* stem : {"ingamma", "csc2", "outgamma", "ed", "index"}) want += Piece(tables[stem]);
  EXPECT_EQ(spool.take(), want);
}

TEST_F(DownloadTest, APreparedJobDownloadsTheTablesItSelected) {
  WriteDatabase(kPlainPaper);
  ASSERT_EQ(Prepare(), 1);
  EXPECT_EQ(zv::downloadColorTables(*device), 1);
  std::string want = kEsc + "%0A";
  const std::map<std::string, std::string> entry{{"ingamma", "x_08"},   {"csc2", "x_cad"},
                                                 {"outgamma", "x_cad"}, {"resoparam", "x_std"},
                                                 {"ed", "x_std"},       {"index", "x_std"}};
  for (const char* stem : kOrder) want += Piece(Payload(stem, entry.at(stem)));
  EXPECT_EQ(spool.take(), want);
}

}  // namespace
}  // namespace colortables_test
