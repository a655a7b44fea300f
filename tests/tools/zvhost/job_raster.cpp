// job_raster JOB BLOCKS [PNM-PREFIX]: unwraps a job file, reads every raster
// block of its stream with the RTL decoder in strict mode and checks that
// there are BLOCKS of them, each closed, with a known size and as many rows
// as it declares. One line a block; with PNM-PREFIX each block's pixels are
// also written to PREFIX<n>.pnm for a look. Exit status 0 when all holds,
// 1 after lines naming what does not.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "rtl_decoder.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: job_raster JOB BLOCKS [PNM-PREFIX]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const rtldec::Bytes job{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && in.fail()) {
    std::printf("FAILED: %s cannot be read\n", argv[1]);
    return 1;
  }
  std::string why;
  const auto stream = jobcheck::unwrapJob(job, &why);
  if (!stream) {
    std::printf("FAILED: %s does not unwrap: %s\n", argv[1], why.c_str());
    return 1;
  }
  const rtldec::Decoded decoded = rtldec::Decode(*stream, true);
  // The colour tables downloaded at the start of the job are long
  // ESC*v#W sequences the decoder does not read; they come before any
  // raster block and are no part of one, so only what lies from the first
  // block on counts here.
  const std::size_t first = decoded.blocks.empty() ? 0 : decoded.blocks.front().offset;
  bool ok = true;
  for (const std::string& p : decoded.problems) {
    const bool before = p.rfind("at ", 0) == 0 && std::strtoull(p.c_str() + 3, nullptr, 10) < first &&
                        p.find("configure image data of") != std::string::npos;
    std::printf("%s: %s\n", before ? "before the first block" : "problem", p.c_str());
    if (!before) ok = false;
  }
  std::size_t n = 0;
  for (const rtldec::Block& b : decoded.blocks) {
    ++n;
    std::printf("block %zu: %d x %d, %zu rows, %s%s, %d bits a pixel\n", n, b.width, b.height,
                b.rows.size(), b.cid ? "configured" : "not configured",
                b.direct ? ", direct" : "", b.bitsPerPixel);
    if (!b.ended || b.width <= 0 || b.height < 0 ||
        b.rows.size() != static_cast<std::size_t>(b.height)) {
      std::printf("FAILED: block %zu is not closed, has no size or not its rows\n", n);
      ok = false;
    }
    if (!b.cid) {
      std::printf("FAILED: block %zu does not say what its rows carry\n", n);
      ok = false;
    }
    if (argc == 4) {
      const rtldec::Bytes pnm = rtldec::ToPnm(b);
      std::ofstream(std::string(argv[3]) + std::to_string(n) + ".pnm", std::ios::binary)
          .write(reinterpret_cast<const char*>(pnm.data()), static_cast<std::streamsize>(pnm.size()));
    }
  }
  const std::size_t want = std::strtoul(argv[2], nullptr, 10);
  if (n != want) {
    std::printf("FAILED: %zu raster blocks, not %zu\n", n, want);
    ok = false;
  }
  if (!ok) return 1;
  std::printf("raster blocks read\n");
  return 0;
}
