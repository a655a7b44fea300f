// Wrapping print data into data packets, against a plain memory copy of the
// same payload in the same run.
#include <zv/jobattr.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kPayload = std::size_t{512} << 20;  // 512 MiB
constexpr std::size_t kPackets = (kPayload + kJobAttrMaxDataPayload - 1) / kJobAttrMaxDataPayload;
constexpr std::size_t kStream = kPayload + kPackets * 21;

struct Buffers {
  std::unique_ptr<std::uint8_t[]> payload{new std::uint8_t[kPayload]};
  std::unique_ptr<std::uint8_t[]> out{new std::uint8_t[kStream]};
  JobAttrRecordM2 record{};
  Buffers() {
    // Fill both so that every page is mapped before timing starts.
    for (std::size_t i = 0; i < kPayload; ++i) payload[i] = static_cast<std::uint8_t>(i * 131 + (i >> 16));
    std::memset(out.get(), 0, kStream);
    if (JTAXLib_Open(&record) != JTAX_OK) std::abort();
  }
};

Buffers& buffers() {
  static Buffers b;
  return b;
}

void BM_Memcpy(benchmark::State& state) {
  Buffers& b = buffers();
  for (auto _ : state) {
    std::memcpy(b.out.get(), b.payload.get(), kPayload);
    benchmark::DoNotOptimize(b.out.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

// The same copy in packet-sized pieces at the packets' payload offsets: what
// wrapping costs beyond the copy itself is the difference to the next one.
void BM_MemcpyPacketPieces(benchmark::State& state) {
  Buffers& b = buffers();
  for (auto _ : state) {
    const std::uint8_t* src = b.payload.get();
    std::uint8_t* dst = b.out.get();
    std::size_t left = kPayload;
    while (left != 0) {
      const std::size_t n = left < kJobAttrMaxDataPayload ? left : kJobAttrMaxDataPayload;
      std::memcpy(dst + 21, src, n);
      src += n;
      dst += n + 21;
      left -= n;
    }
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

// Packets laid one after the other into one output block, as a job stream
// held in memory.
void BM_GetDataIntoStream(benchmark::State& state) {
  Buffers& b = buffers();
  for (auto _ : state) {
    const std::uint8_t* data = b.payload.get();
    std::uint32_t unread = static_cast<std::uint32_t>(kPayload);
    std::uint8_t* out = b.out.get();
    int rc;
    do {
      std::uint32_t size = kJobAttrMaxDataPacket;
      rc = JTAXLib_GetData(&b.record, &data, &unread, out, &size, 1);
      out += size;
    } while (rc == JTAX_MORE_DATA);
    if (rc != JTAX_OK || static_cast<std::size_t>(out - b.out.get()) != kStream) {
      state.SkipWithError("wrapping failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

// One packet buffer reused for every packet, as a caller that writes each
// packet to a file right away.
void BM_GetDataReusedPacket(benchmark::State& state) {
  Buffers& b = buffers();
  std::unique_ptr<std::uint8_t[]> packet(new std::uint8_t[kJobAttrMaxDataPacket]());
  for (auto _ : state) {
    const std::uint8_t* data = b.payload.get();
    std::uint32_t unread = static_cast<std::uint32_t>(kPayload);
    int rc;
    do {
      std::uint32_t size = kJobAttrMaxDataPacket;
      rc = JTAXLib_GetData(&b.record, &data, &unread, packet.get(), &size, 1);
      benchmark::DoNotOptimize(packet.get());
    } while (rc == JTAX_MORE_DATA);
    if (rc != JTAX_OK) {
      state.SkipWithError("wrapping failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MemcpyPacketPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GetDataIntoStream)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GetDataReusedPacket)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
