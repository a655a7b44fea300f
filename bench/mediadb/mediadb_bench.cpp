/*
 * Times three kinds of work: decoding a compressed stream with clip3Decompress (and with zlib's
 * inflate when built with zlib), compressing with lzCompress, and loading and querying a generated
 * media database through the clip3 calls. Each benchmark builds its input once, before the timed
 * loop, so only the call under test is measured. BenchDatabase writes a database into a fresh
 * temporary folder and removes it on destruction. The two database benchmarks share it: one times
 * the load, the other loads once and times the per-media queries against that image.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zv/clip3.h"
#include "zv/mkmediadb.h"

#ifdef ZV_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

namespace mk = zv::mkmediadb;

// One MiB per item; throughput is iterations times this size, counted in bytes of decoded output.
constexpr size_t kItemSize = 1 << 20;

// Table-like (arg 0), text (arg 1) and incompressible (arg 2) content.
mk::Bytes content(int64_t kind) {
  // Any kind other than 0 or 1 falls to noise, so Arg(2) gives incompressible bytes.
  switch (kind) {
    case 0: return mk::gradientBytes(kItemSize, 7);
    case 1: return mk::textBytes(kItemSize);
    default: return mk::noiseBytes(kItemSize, 7);
  }
}

void BM_Clip3Decompress(benchmark::State& state) {
  const mk::Bytes data = content(state.range(0));
  // Compressed once outside the loop; out is exactly the original size, so the decoder gets no
  // spare room.
  const mk::Bytes stream = mk::lzCompress(data);
  mk::Bytes out(data.size());
  for (auto _ : state) {
    if (!clip3Decompress(stream.data(), stream.size(), out.data(), out.size())) state.SkipWithError("decode");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // Compressed size over original size: a 262144-byte stream gives 0.25, and noise stays near or
  // above 1.
  state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_Clip3Decompress)->Arg(0)->Arg(1)->Arg(2);

#ifdef ZV_HAVE_ZLIB
void BM_ZlibInflate(benchmark::State& state) {
  const mk::Bytes data = content(state.range(0));
  // compressBound gives the worst case; compress2 overwrites packedSize with the real length,
  // which both uncompress and the ratio then use.
  uLongf packedSize = compressBound(data.size());
  mk::Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, data.data(), data.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
    state.SkipWithError("deflate");
    return;
  }
  mk::Bytes out(data.size());
  for (auto _ : state) {
    // Reset each pass because uncompress writes the decoded length back into it.
    uLongf outSize = out.size();
    if (uncompress(out.data(), &outSize, packed.data(), packedSize) != Z_OK) state.SkipWithError("inflate");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(data.size());
}
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Arg(2);
#endif

void BM_LzCompress(benchmark::State& state) {
  const mk::Bytes data = content(state.range(0));
  // The output is built and dropped in every pass, so its allocation is part of the time.
  for (auto _ : state) benchmark::DoNotOptimize(mk::lzCompress(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LzCompress)->Arg(0)->Unit(benchmark::kMillisecond);

// A database of n media: one or two mode entries, two methods, two
// resolutions each, with a companion that renames every media. Written to a
// fresh folder that goes away with the object.
class BenchDatabase {
 public:
  explicit BenchDatabase(uint16_t n) {
    char tmpl[] = "/tmp/bench_mediadbXXXXXX";
    dir_ = ::mkdtemp(tmpl);
    mk::Database db;
    mk::setLanguages(db.main, {"JA", "DE", "SC", "IT", "ES", "KO", "FR", "RU"});
    mk::Companion med;
    mk::setLanguages(med.db.main, {"JA", "DE", "SC", "IT", "ES", "KO", "FR", "RU"});
    for (uint16_t i = 0; i < n; ++i) {
      mk::Media m;
      // Ids run from 0x100, so n = 10 gives 0x100 to 0x109.
      m.id = static_cast<uint16_t>(0x100 + i);
      for (size_t j = 0; j < 8; ++j) m.names[j] = "media " + std::to_string(i) + " in language " + std::to_string(j);
      for (uint32_t mode : {2u, 4u}) {
        // Odd media keep only mode 2 and even media get both, so n = 10 yields 15 mode entries.
        if (mode == 4 && i % 2) continue;
        mk::ModeEntry e;
        e.optMode = mode;
        e.defaultPrintMode = {4, 2, 0};
        for (uint16_t method : {uint16_t{2}, uint16_t{4}}) {
          mk::MethodBlock b;
          b.method = method;
          for (uint16_t res : {uint16_t{1}, uint16_t{2}}) {
            mk::PrintMode p;
            p.resolution = res;
            p.params = {res, 1, 2, 3, 4, 5};
            p.tableSet = 1;
            p.csc1Item = p.csc2Item = 1;
            b.modes.push_back(p);
          }
          e.methods.push_back(b);
        }
        m.modes.push_back(e);
      }
      db.main.media.push_back(m);
      mk::Media r;
      r.id = m.id;
      r.names = m.names;
      // The companion entry carries the same id and names but no modes.
      med.db.main.media.push_back(r);
    }
    path_ = dir_ + "/ZVMDB7AM.CIP";
    mk::writeFile(path_, mk::buildCip(db));
    mk::writeFile(dir_ + "/baseDB7A.med", mk::buildMed(med));
  }
  // Copying is deleted so that two objects never remove the same folder.
  ~BenchDatabase() { std::filesystem::remove_all(dir_); }
  BenchDatabase(const BenchDatabase&) = delete;
  BenchDatabase& operator=(const BenchDatabase&) = delete;

  [[nodiscard]] const char* path() const { return path_.c_str(); }

  // Both calls of the two-call protocol, as every caller makes them.
  [[nodiscard]] bool load(std::vector<uint8_t>& image) const {
    // The first call, with no buffer, returns the size needed; 0 means failure and skips the
    // second call.
    const uint32_t size = clip3Load(path(), nullptr, 0);
    image.assign(size, 0);
    return size != 0 && clip3Load(path(), image.data(), size) == size;
  }

 private:
  std::string dir_;
  std::string path_;
};

// Time per media: the targets compare it between database sizes.
benchmark::Counter perMedia(benchmark::State& state) {
  // The iteration-invariant rate multiplies the media count by the iterations and divides by
  // elapsed time; kInvert turns media per second into seconds per media.
  return benchmark::Counter(static_cast<double>(state.range(0)),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Clip3Load(benchmark::State& state) {
  const BenchDatabase db(static_cast<uint16_t>(state.range(0)));
  std::vector<uint8_t> image;
  for (auto _ : state) {
    if (!db.load(image)) state.SkipWithError("load");
    benchmark::DoNotOptimize(image.data());
  }
  // Size of the image from the last pass.
  state.counters["image bytes"] = static_cast<double>(image.size());
  state.counters["per media"] = perMedia(state);
}
BENCHMARK(BM_Clip3Load)->Arg(10)->Arg(150)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What the settings page does to fill its paper list: every media's id,
// name and default print mode, one image loaded beforehand.
void BM_Clip3ListMedia(benchmark::State& state) {
  const BenchDatabase db(static_cast<uint16_t>(state.range(0)));
  std::vector<uint8_t> image;
  if (!db.load(image)) {
    state.SkipWithError("load");
    return;
  }
  for (auto _ : state) {
    const int count = clip3CountMedia(image.data());
    // Media are numbered from 1 to count, and each position's id drives the other two queries.
    for (int n = 1; n <= count; ++n) {
      uint16_t id = 0;
      char name[64];
      uint16_t mode[3];
      // Mode 2 is asked for because every media has a mode-2 entry, whereas odd media have no mode
      // 4.
      if (!clip3GetMediaId(image.data(), n, &id) || clip3GetMediaName(image.data(), id, "JA", name) <= 0 ||
          !clip3GetDefaultPrintMode(image.data(), id, 2, mode))
        state.SkipWithError("query");
      benchmark::DoNotOptimize(mode);
    }
  }
  state.counters["per media"] = perMedia(state);
}
BENCHMARK(BM_Clip3ListMedia)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
