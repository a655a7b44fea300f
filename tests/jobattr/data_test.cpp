// Data packets: the payload comes back byte for byte, only the job's last
// packet clears the more-data flag, and a packet never outgrows its buffer.
#include "fixtures.h"

#include <algorithm>

#include <random>

namespace jobattr_test {
namespace {

Bytes randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(gen());
  return b;
}

struct Wrapped {
  Bytes stream;
  std::size_t calls = 0;
};

// Feeds the payload the way a caller reading a file does: in pieces of at
// most pieceSize bytes, calling again while the library answers 9001, with
// the last flag set for the final piece only. An empty payload is one call
// with nothing unread.
Wrapped wrap(const JobAttrRecordM2& r, const Bytes& payload, std::size_t pieceSize,
             std::uint32_t capacity = kJobAttrMaxDataPacket) {
  Wrapped w;
  Bytes packet(capacity);
  // The data pointer must not be null, even for an empty payload.
  const std::uint8_t none = 0;
  const std::uint8_t* const base = payload.empty() ? &none : payload.data();
  std::size_t offset = 0;
  do {
    const std::size_t piece = std::min(pieceSize, payload.size() - offset);
    const std::uint8_t* data = base + offset;
    std::uint32_t unread = static_cast<std::uint32_t>(piece);
    const std::uint8_t last = offset + piece == payload.size() ? 1 : 0;
    int rc;
    do {
      std::uint32_t size = capacity;
      rc = JTAXLib_GetData(&r, &data, &unread, packet.data(), &size, last);
      EXPECT_TRUE(rc == JTAX_OK || rc == JTAX_MORE_DATA) << rc;
      if (rc != JTAX_OK && rc != JTAX_MORE_DATA) return w;
      EXPECT_LE(size, capacity);
      w.stream.insert(w.stream.end(), packet.begin(), packet.begin() + size);
      ++w.calls;
    } while (rc == JTAX_MORE_DATA);
    EXPECT_EQ(unread, 0u);
    EXPECT_EQ(data, base + offset + piece);
    offset += piece;
  } while (offset < payload.size());
  return w;
}

// Packets expected when the payload comes in pieces of pieceSize bytes and
// each packet carries at most packetPayload of them: every piece starts a
// new packet, and an empty payload still gives one.
std::size_t expectedPackets(std::size_t bytes, std::size_t pieceSize, std::size_t packetPayload) {
  if (bytes == 0) return 1;
  const std::size_t perFullPiece = (pieceSize + packetPayload - 1) / packetPayload;
  const std::size_t rest = bytes % pieceSize;
  return bytes / pieceSize * perFullPiece + (rest + packetPayload - 1) / packetPayload;
}

void expectRoundTrip(const Bytes& payload, const Wrapped& w, std::size_t pieceSize,
                     std::size_t packetPayload) {
  std::string error;
  const auto packets = decodePackets(w.stream, &error);
  ASSERT_TRUE(packets) << error;
  const auto data = joinData(*packets);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->packets, packets->size());  // nothing but data packets
  EXPECT_TRUE(data->payload == payload) << "payload differs";
  EXPECT_EQ(data->packets, expectedPackets(payload.size(), pieceSize, packetPayload));
  EXPECT_EQ(w.calls, data->packets);
  ASSERT_FALSE(data->moreFlags.empty());
  for (std::size_t i = 0; i + 1 < data->moreFlags.size(); ++i) {
    ASSERT_TRUE(data->moreFlags[i]) << "packet " << i << " claims to be the last";
  }
  EXPECT_FALSE(data->moreFlags.back()) << "the end of the data is not marked";
}

struct SizeCase {
  std::size_t bytes;
  std::size_t piece;
};

class PayloadSizes : public JobAttrTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PayloadSizes, RoundTripWithOnlyTheLastFlagClear) {
  const JobAttrRecordM2 r = openRecord();
  const Bytes payload = randomBytes(GetParam().bytes, static_cast<unsigned>(GetParam().bytes));
  expectRoundTrip(payload, wrap(r, payload, GetParam().piece), GetParam().piece, 65534);
}

// The driver reads its spool file in pieces of 655,340 bytes (ten packets);
// other piece sizes make packets end mid-piece.
INSTANTIATE_TEST_SUITE_P(
    Data, PayloadSizes,
    ::testing::Values(SizeCase{0, 655340}, SizeCase{1, 655340}, SizeCase{65534, 655340},
                      SizeCase{65535, 655340}, SizeCase{655340, 655340},
                      SizeCase{1310680, 655340}, SizeCase{1310680, 100000},
                      SizeCase{5 * 1024 * 1024 + 77, 655340},
                      SizeCase{5 * 1024 * 1024 + 77, 65534 * 3 + 1}),
    [](const auto& testCase) {
      return std::to_string(testCase.param.bytes) + "_in_" + std::to_string(testCase.param.piece);
    });

TEST_F(JobAttrTest, SmallPacketCapacityStillRoundTrips) {
  const JobAttrRecordM2 r = openRecord();
  const Bytes payload = randomBytes(1000, 7);
  for (std::uint32_t capacity : {22u, 23u, 121u}) {
    const Wrapped w = wrap(r, payload, 300, capacity);
    expectRoundTrip(payload, w, 300, capacity - 21);
  }
}

TEST_F(JobAttrTest, HundredThousandBytesInTwoPackets) {
  const JobAttrRecordM2 r = openRecord();
  const Bytes payload = randomBytes(100000, 3);
  for (std::uint32_t capacity : {65555u, 1000000u}) {
    Bytes packet(capacity);
    const std::uint8_t* data = payload.data();
    std::uint32_t unread = 100000;
    std::uint32_t size = capacity;
    EXPECT_EQ(JTAXLib_GetData(&r, &data, &unread, packet.data(), &size, 1), JTAX_MORE_DATA);
    EXPECT_EQ(size, 65555u);
    EXPECT_EQ(unread, 100000u - 65534u);
    EXPECT_EQ(data, payload.data() + 65534);
    // Full packet head: more data follow, body length 65535.
    EXPECT_EQ(hex({packet.data(), 21}),
              "CD CA 10 02 00 1A 00 01 FF FF 00 00 00 00 00 00 00 00 00 00 01");
    size = capacity;
    EXPECT_EQ(JTAXLib_GetData(&r, &data, &unread, packet.data(), &size, 1), JTAX_OK);
    EXPECT_EQ(size, 34466u + 21u);
    EXPECT_EQ(unread, 0u);
    // Body length 34467 = 0x86A3; the flag is clear.
    EXPECT_EQ(hex({packet.data(), 21}),
              "CD CA 10 00 00 1A 00 01 86 A3 00 00 00 00 00 00 00 00 00 00 01");
  }
}

TEST_F(JobAttrTest, EmptyRemainderClosesTheData) {
  // A caller that learns of the end of its data only after the last full
  // piece sends nothing more with the last flag: one empty, final packet.
  const JobAttrRecordM2 r = openRecord();
  std::uint8_t packet[32];
  std::memset(packet, 0xEE, sizeof packet);
  const std::uint8_t byte = 0;
  const std::uint8_t* data = &byte;
  std::uint32_t unread = 0;
  std::uint32_t size = sizeof packet;
  EXPECT_EQ(JTAXLib_GetData(&r, &data, &unread, packet, &size, 1), JTAX_OK);
  EXPECT_EQ(size, 21u);
  EXPECT_EQ(hex({packet, 21}), "CD CA 10 00 00 1A 00 01 00 01 00 00 00 00 00 00 00 00 00 00 01");
  EXPECT_EQ(packet[21], 0xEE);
  EXPECT_EQ(data, &byte);
}

TEST_F(JobAttrTest, NullDataIsRefusedEvenWithNothingUnread) {
  // The caller's data pointer must point somewhere, whatever the count.
  const JobAttrRecordM2 r = openRecord();
  std::uint8_t packet[32];
  std::memset(packet, 0xEE, sizeof packet);
  const std::uint8_t* data = nullptr;
  std::uint32_t unread = 0;
  std::uint32_t size = sizeof packet;
  EXPECT_EQ(JTAXLib_GetData(&r, &data, &unread, packet, &size, 1), JTAX_ERR_NULL_ARG);
  EXPECT_EQ(size, sizeof packet);
  for (std::uint8_t b : packet) ASSERT_EQ(b, 0xEE);
}

TEST_F(JobAttrTest, WithoutLastFlagEveryPacketSaysMoreFollow) {
  const JobAttrRecordM2 r = openRecord();
  const Bytes payload = randomBytes(70000, 11);
  Bytes packet(kJobAttrMaxDataPacket);
  const std::uint8_t* data = payload.data();
  std::uint32_t unread = static_cast<std::uint32_t>(payload.size());
  std::uint32_t size = kJobAttrMaxDataPacket;
  EXPECT_EQ(JTAXLib_GetData(&r, &data, &unread, packet.data(), &size, 0), JTAX_MORE_DATA);
  EXPECT_EQ(packet[3], 0x02);
  size = kJobAttrMaxDataPacket;
  EXPECT_EQ(JTAXLib_GetData(&r, &data, &unread, packet.data(), &size, 0), JTAX_OK);
  EXPECT_EQ(packet[3], 0x02);
  EXPECT_EQ(size, 70000u - 65534u + 21u);
}

TEST_F(JobAttrTest, PacketNeverPassesItsCapacity) {
  const JobAttrRecordM2 r = openRecord();
  const Bytes payload = randomBytes(70000, 5);
  constexpr std::size_t kGuard = 256;
  for (std::uint32_t capacity : {22u, 100u, 4096u, 65554u, 65555u, 65556u, 70000u}) {
    Bytes buffer(capacity + kGuard, 0xEE);
    const std::uint8_t* data = payload.data();
    std::uint32_t unread = static_cast<std::uint32_t>(payload.size());
    std::uint32_t size = capacity;
    const int rc = JTAXLib_GetData(&r, &data, &unread, buffer.data(), &size, 1);
    EXPECT_EQ(rc, JTAX_MORE_DATA);
    EXPECT_EQ(size, std::min(capacity, 65555u));
    for (std::size_t i = size; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xEE) << "capacity " << capacity << " byte " << i;
    }
  }
}

// Whole data packets against heads written out byte by byte: packet mark
// CD CA, 10, the flag byte (02 while more data follow, 00 for the job's last
// packet), op 00 1A, 00 01, the body length (the byte 01 and the payload),
// ten zero bytes; then the body's 01 and the payload untouched.
TEST_F(JobAttrTest, DataPacketBytesAsWrittenOut) {
  struct Case {
    std::size_t payload;
    std::uint8_t last;
    const char* head;
  };
  const Case cases[] = {
      {0, 1, "CD CA 10 00 00 1A 00 01 00 01 00 00 00 00 00 00 00 00 00 00 01"},
      {0, 0, "CD CA 10 02 00 1A 00 01 00 01 00 00 00 00 00 00 00 00 00 00 01"},
      {1, 1, "CD CA 10 00 00 1A 00 01 00 02 00 00 00 00 00 00 00 00 00 00 01"},
      {300, 0, "CD CA 10 02 00 1A 00 01 01 2D 00 00 00 00 00 00 00 00 00 00 01"},
      {300, 1, "CD CA 10 00 00 1A 00 01 01 2D 00 00 00 00 00 00 00 00 00 00 01"},
      {65533, 1, "CD CA 10 00 00 1A 00 01 FF FE 00 00 00 00 00 00 00 00 00 00 01"},
      {65534, 0, "CD CA 10 02 00 1A 00 01 FF FF 00 00 00 00 00 00 00 00 00 00 01"},
      {65534, 1, "CD CA 10 00 00 1A 00 01 FF FF 00 00 00 00 00 00 00 00 00 00 01"},
  };
  const JobAttrRecordM2 r = openRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.payload << " bytes, last " << int{c.last});
    const Bytes payload = randomBytes(c.payload, static_cast<unsigned>(c.payload));
    Bytes packet(kJobAttrMaxDataPacket);
    const std::uint8_t none = 0;
    const std::uint8_t* data = payload.empty() ? &none : payload.data();
    std::uint32_t unread = static_cast<std::uint32_t>(c.payload);
    std::uint32_t size = kJobAttrMaxDataPacket;
    ASSERT_EQ(JTAXLib_GetData(&r, &data, &unread, packet.data(), &size, c.last), JTAX_OK);
    ASSERT_EQ(size, c.payload + 21);
    EXPECT_EQ(hex({packet.data(), 21}), c.head);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), packet.begin() + 21)) << "payload differs";
  }
}

}  // namespace
}  // namespace jobattr_test
