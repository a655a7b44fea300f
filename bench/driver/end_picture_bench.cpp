// The end of a job on spools of 64 and 256 MiB, on tmpfs: the record, the
// wrapping into the job-attribute file and the streaming of that file to the
// port (a port file on tmpfs), as end picture runs them. The reference, in
// the same run, reads the spool and hands it to the same port in 64 KiB
// blocks: the least any end of a job has to do.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "htctl.h"
#include "plotcfg.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_job.h"
#include "zvwin/control.h"

namespace {

std::string shm(const char* name) {
  return "/dev/shm/zv_bench_" + std::string(name) + "_" + std::to_string(getpid());
}

// The generated spools, removed when the program ends.
struct Spools {
  ~Spools() {
    for (const std::string& p : paths)
      if (!p.empty()) std::remove(p.c_str());
  }
  std::string paths[2];
};

// A spool of `mib` MiB of varied bytes, written once per size.
const std::string& spool(std::int64_t mib) {
  static Spools spools;
  std::string (&paths)[2] = spools.paths;
  std::string& path = paths[mib > 64 ? 1 : 0];
  if (!path.empty()) return path;
  path = shm(mib > 64 ? "spool256" : "spool64");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::vector<std::uint8_t> block(1 << 20);
  std::uint32_t seed = 2026;
  for (std::int64_t i = 0; i < mib; ++i) {
    for (auto& b : block) {
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(seed >> 24);
    }
    std::fwrite(block.data(), block.size(), 1, f);
  }
  std::fclose(f);
  return path;
}

// A device whose port writes the port file on tmpfs.
struct Port {
  Port() : file(shm("port")) {
    htctl::SetPlotterOutput(file);
    device.reset(new HPGL2_Driver);
    device->set_error_handler(HT_Smart_Pointer<HT_Error_Handler>(new HT_Error_Handler));
  }
  ~Port() {
    device.reset();
    std::remove(file.c_str());
  }
  void open() { device->m_plotter_io->open({HT_String(u"bench.dwg"), HT_String()}); }
  void close() { device->m_plotter_io->close(); }
  std::string file;
  HT_Smart_Pointer<HPGL2_Driver> device;
};

void report(benchmark::State& state, std::int64_t mib) {
  state.SetBytesProcessed(state.iterations() * mib * (1 << 20));
}

void BM_EndPicture(benchmark::State& state) {
  const std::int64_t mib = state.range(0);
  const std::u16string spoolPath = zvwin::FromUtf8(spool(mib));
  const std::u16string attrPath = zvwin::FromUtf8(shm("jtax"));
  Port port;
  zv::RecordInputs in;
  in.jobName = u"bench";
  in.owner = u"plotter";
  in.computer = u"PC1";
  for (auto _ : state) {
    port.open();
    JobAttrRecordM2 record;
    std::memset(&record, 0, sizeof record);
    if (JTAXLib_Open(&record) != 0) state.SkipWithError("open");
    zv::fillJobAttrRecord(record, in);
    if (zv::wrapJobWithAttributes(&record, spoolPath, attrPath) != 0) state.SkipWithError("wrap");
    if (!zv::streamJobFile(*port.device, attrPath)) state.SkipWithError("stream");
    port.close();
  }
  std::remove(zvwin::ToUtf8(attrPath).c_str());
  report(state, mib);
}

void BM_PlainCopyReference(benchmark::State& state) {
  const std::int64_t mib = state.range(0);
  const std::string& path = spool(mib);
  Port port;
  std::vector<std::uint8_t> block(65536);
  for (auto _ : state) {
    port.open();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0)
      port.device->m_plotter_io->write(block.data(), n);
    std::fclose(f);
    port.close();
  }
  report(state, mib);
}

BENCHMARK(BM_PlainCopyReference)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndPicture)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
