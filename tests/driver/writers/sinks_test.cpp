// The spool and the plotter port: what each sink does with a write, and how
// a failure silences the job.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "writer_fixture.h"
#include "zv/narrow_copy.h"

namespace writers_test {
namespace {

class SinkTest : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    path = ::testing::TempDir() + std::to_string(getpid()) + "_writers_port.bin";
    htctl::SetPlotterOutput(path);
    device->m_plotter_io.reset(new HT_Plotter_IO);
    ASSERT_TRUE(device->m_plotter_io);
    device->m_plotter_io->open(HT_Document_Info{HT_String(u"C:\\plots\\job.dwg"), {}});
    ASSERT_NE(device->m_plotter_io->is_open(), 0);
  }
  void TearDown() override {
    WriterTest::TearDown();
    std::remove(path.c_str());
  }
  std::string path;
};

TEST_F(SinkTest, PortWrites) {
  struct Case {
    const char* name;
    long limit, excess;
    bool withJob;
    bool alreadyFailed;
    int answer;
    bool failed, aborted, written;
  };
  const Case cases[] = {
      {"whole", -1, 0, true, false, 0, false, false, true},
      {"short", 2, 0, true, false, 1, true, true, true},
      {"more than asked", -1, 1, true, false, 1, true, true, true},
      {"short without a job", 2, 0, false, false, 1, true, false, true},
      {"after a failure", -1, 0, true, true, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    htctl::SetPlotterWriteLimit(c.limit);
    htctl::SetPlotterWriteExcess(c.excess);
    device->m_job.reset(c.withJob ? new HT_Job : nullptr);
    device->m_output_failed = c.alreadyFailed ? 1 : 0;
    (void)htctl::TakePortEvents();
    EXPECT_EQ(device->write_to_plotter_io("abc", 3), c.answer);
    EXPECT_EQ(device->m_output_failed != 0, c.failed);
    if (device->m_job) {
      EXPECT_EQ(device->m_job->aborted(), c.aborted);
    }
    const std::vector<htctl::PortEvent> events = htctl::TakePortEvents();
    EXPECT_EQ(events.size(), c.written ? 1u : 0u);
    if (!events.empty()) {
      EXPECT_EQ(events[0].kind, htctl::PortEvent::Kind::Write);
      EXPECT_EQ(events[0].bytes, 3u);
    }
  }
}

TEST_F(SinkTest, APortThatIsGoneIsAFailedWrite) {
  device->m_plotter_io.reset();
  device->m_job.reset(new HT_Job);
  EXPECT_EQ(device->write_to_plotter_io("abc", 3), 1);
  EXPECT_EQ(device->m_output_failed, 1);
  EXPECT_TRUE(device->m_job->aborted());
}

TEST_F(SinkTest, PortRecordsOpenWriteAndClose) {
  (void)htctl::TakePortEvents();
  device->m_plotter_io->open(HT_Document_Info{HT_String(u"plan.dwg"), {}});
  EXPECT_EQ(device->m_plotter_io->write("PJL", 3), 3u);
  device->m_plotter_io->close();
  const std::vector<htctl::PortEvent> events = htctl::TakePortEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, htctl::PortEvent::Kind::Open);
  EXPECT_EQ(events[0].document, u"plan.dwg");
  EXPECT_EQ(events[1].kind, htctl::PortEvent::Kind::Write);
  EXPECT_EQ(events[1].bytes, 3u);
  EXPECT_EQ(events[2].kind, htctl::PortEvent::Kind::Close);
}

TEST_F(WriterTest, SuppressedSpoolWritesNothing) {
  EXPECT_EQ(device->write_spool("ab", 2), 0);
  device->m_output_suppressed = 1;
  EXPECT_EQ(device->write_spool("cd", 2), 0);
  device->m_emulation = 1;
  device->emit_fill_solid();
  EXPECT_EQ(spool.all(), "ab");
  EXPECT_EQ(device->m_output_failed, 0);
}

TEST_F(WriterTest, NothingToWriteIsNoFailure) {
  EXPECT_EQ(device->write_spool("ab", 0), 0);
  EXPECT_EQ(device->write_spool("ab", -5), 0);
  EXPECT_EQ(device->write_spool(nullptr, 4), 0);
  EXPECT_EQ(device->m_output_suppressed, 0);
  EXPECT_EQ(device->m_output_failed, 0);
  EXPECT_EQ(spool.all(), "");
}

// Small writes are gathered before they reach the stream: writes of every
// size, around and beyond the gathering buffer, still land whole and in
// their order, and the stream is complete whenever they are handed on.
TEST_F(WriterTest, GatheredWritesLandInTheirOrder) {
  const std::size_t sizes[] = {1, 9, 65535, 2, 65536, 3, 70000, 65533, 1, 4, 200000, 7};
  std::string expected;
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    const std::string bytes(sizes[k], static_cast<char>('a' + k));
    EXPECT_EQ(device->write_spool(bytes.data(), static_cast<int>(bytes.size())), 0);
    expected += bytes;
    if (k == 5) {
      // Taken half-way: everything so far is in the stream.
      const std::string sofar = spool.all();
      EXPECT_EQ(sofar.size(), expected.size());
      EXPECT_TRUE(sofar == expected);
    }
  }
  EXPECT_EQ(device->m_output_failed, 0);
  const std::string all = spool.all();
  ASSERT_EQ(all.size(), expected.size());
  EXPECT_TRUE(all == expected);
}

// A spool write that does not land silences the job for good: nothing later
// is written and end picture sends nothing.
TEST(SpoolFailure, AFailedWriteSetsBothFlags) {
  htctl::ResetForTests();
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_writers_ro.bin";
  { std::FILE* f = std::fopen(path.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  std::FILE* readOnly = std::fopen(path.c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  for (std::FILE* stream : {static_cast<std::FILE*>(nullptr), readOnly}) {
    SCOPED_TRACE(stream ? "read-only stream" : "no stream");
    HT_Smart_Pointer<TestDevice> device(new TestDevice);
    zv::setSpoolStream(stream);
    EXPECT_EQ(device->write_spool("abc", 3), 0);
    EXPECT_EQ(device->m_output_suppressed, 1);
    EXPECT_EQ(device->m_output_failed, 1);
  }
  zv::setSpoolStream(nullptr);
  std::fclose(readOnly);
  std::remove(path.c_str());
}

// Looking at the spool stream hands nothing on: the gathered bytes reach it
// when they are handed on, and closing the spool hands on the rest.
TEST(SpoolStream, OnlyHandingOnMovesTheGatheredBytes) {
  htctl::ResetForTests();
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  ASSERT_NE(stream, nullptr);
  zv::setSpoolStream(stream);
  HT_Smart_Pointer<TestDevice> device(new TestDevice);
  EXPECT_EQ(device->write_spool("PA1,2;", 6), 0);
  EXPECT_EQ(zv::spoolStream(), stream);
  std::fflush(stream);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(zv::flushSpool());
  std::fflush(stream);
  EXPECT_EQ(std::string(buffer, size), "PA1,2;");
  EXPECT_EQ(device->write_spool("PD;", 3), 0);
  EXPECT_TRUE(zv::closeSpool());
  EXPECT_EQ(zv::spoolStream(), nullptr);
  EXPECT_EQ(std::string(buffer, size), "PA1,2;PD;");
  std::free(buffer);
}

// Closing the spool tells whether the file took everything: a hand-over the
// file refuses and a close whose own flush fails are both failures.
TEST(SpoolStream, ClosingTellsWhatTheFileDidNotTake) {
  htctl::ResetForTests();
  struct Case {
    const char* what;
    const char* path;
    bool unbuffered;
    bool written;
    bool closed;
  };
  const Case cases[] = {
      {"a file that takes it", "/dev/null", true, true, true},
      {"a full disk at the hand-over", "/dev/full", true, true, false},
      {"a full disk at the close's own flush", "/dev/full", false, true, false},
      {"a full disk given nothing", "/dev/full", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* stream = std::fopen(c.path, "wb");
    ASSERT_NE(stream, nullptr);
    if (c.unbuffered) zv::unbufferSpoolStream(stream);
    zv::setSpoolStream(stream);
    HT_Smart_Pointer<TestDevice> device(new TestDevice);
    if (c.written) {
      EXPECT_EQ(device->write_spool("PA1,2;", 6), 0);
    }
    EXPECT_EQ(device->m_output_failed, 0);  // gathered, not yet written
    EXPECT_EQ(zv::closeSpool(), c.closed);
    EXPECT_EQ(zv::spoolStream(), nullptr);
  }
  EXPECT_TRUE(zv::closeSpool());  // no spool: nothing to lose
}

TEST(SpoolHelpers, WritesAndLengths) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(zv::spool_write_bytes(stream, "abc", 3), 1);
  EXPECT_EQ(zv::spool_write_bytes(stream, "abc", 0), 0);
  EXPECT_EQ(zv::spool_write_string(stream, "de"), 1);
  EXPECT_EQ(zv::spool_write_string(stream, nullptr), 0);
  std::fclose(stream);
  EXPECT_EQ(std::string(buffer, size), "abcde");
  std::free(buffer);
  EXPECT_EQ(zv::wide_string_length(u"PUPA0,0"), 7);
  EXPECT_EQ(zv::wide_string_length(nullptr), 0);
  EXPECT_EQ(zv::narrow_string_length("\xe9t\xe9"), 3);
  EXPECT_EQ(zv::narrow_string_length(nullptr), 0);
}

// A command's text reaches the spool as its code-page-1252 copy, and never
// more bytes than the copy has.
TEST_F(WriterTest, CommandTextIsItsCodePage1252Copy) {
  zv::spoolCommand(*device, u"SP1");
  zv::spoolCommand(*device, u"Caf\u00e9");
  zv::spoolCommand(*device, u"\U0001F600");  // two units, one replacement byte
  EXPECT_EQ(spool.all(), "SP1Caf\xe9?");
}

// The ASCII shortcut of the narrow copy gives what the code-page conversion
// gives, for every 8-bit character in every code page we write in, alone and
// inside a text.
TEST(NarrowCopy, ShortcutAgreesWithTheConversion) {
  for (UINT cp : {1252u, 932u, 936u, 949u, 1251u, 65001u}) {
    for (char32_t c = 0; c < 256; ++c) {
      SCOPED_TRACE(std::to_string(cp) + " " + std::to_string(static_cast<unsigned>(c)));
      const std::u16string one(1, static_cast<char16_t>(c));
      const std::u16string inside = u"PA" + one + u"0,0";
      EXPECT_EQ(zv::NarrowCopy(one, cp).view(), zv::narrowCopyReference(one, cp));
      EXPECT_EQ(zv::NarrowCopy(inside, cp).view(), zv::narrowCopyReference(inside, cp));
    }
  }
}

TEST(NarrowCopy, LongTextsLeaveTheInlineBuffer) {
  for (std::size_t n : {std::size_t{127}, std::size_t{128}, std::size_t{129}, std::size_t{5000}}) {
    for (char16_t c : {u'A', u'\u00e9'}) {
      const std::u16string text(n, c);
      const zv::NarrowCopy copy(text);
      EXPECT_EQ(copy.size(), n);
      EXPECT_EQ(copy.view(), zv::narrowCopyReference(text));
      EXPECT_EQ(copy.c_str()[n], '\0');
    }
  }
  EXPECT_EQ(zv::NarrowCopy(u"").size(), 0u);
  EXPECT_STREQ(zv::NarrowCopy(u"").c_str(), "");
}

}  // namespace
}  // namespace writers_test
