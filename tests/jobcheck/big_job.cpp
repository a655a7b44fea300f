// zv_big_job: writes a large job wrapped in job-attribute packets, for
// checking that the job checker reads it in bounded memory. The job is
// written as it is made (one packet's worth held), from the public
// languages: PJL around HP-GL/2 with RTL raster blocks of many rows, long
// encoded polylines, one polyline of a point per 64 bytes of the job (a
// million in 64 MiB) and one row of 4 MiB.
//
//   zv_big_job OUT MEGABYTES [DAMAGE [bare]]
//
// Prints what the checker must find: "rows R points P hpgl H" (raster rows,
// encoded-polyline points, bytes of the HP-GL/2 part).
//
// A DAMAGE breaks the job near its start, the rest of it as a sound job
// goes on (or the broken token running to its end): "count", a raster row
// that announces more bytes than the job holds; "payload", one that
// announces 48 MiB; "pjl_line", a PJL line without its line feed; "value",
// an escape value of digits; "parameters", an instruction of ten million
// parameters; "label", a label without its terminator. "bare" writes the
// job without its packets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packet_writer.h"
#include "pe_encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The job's bytes into data packets, the last one flagged as the end (or
// as they are, for a bare job).
class Wrapper {
 public:
  Wrapper(std::FILE* f, bool packets) : f_(f), packets_(packets) {}

  void write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      if (held_.size() == jobcheck::kDataPacketMost) flush(true);
      const std::size_t n = std::min(bytes.size(), jobcheck::kDataPacketMost - held_.size());
      held_.insert(held_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      bytes = bytes.subspan(n);
      written_ += n;
    }
  }
  void write(std::string_view text) {
    write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  [[nodiscard]] std::size_t written() const { return written_; }
  [[nodiscard]] bool finish() {
    flush(false);
    return std::fflush(f_) == 0 && std::ferror(f_) == 0;
  }

 private:
  void flush(bool more) {
    if (packets_) {
      const Bytes p = jobcheck::dataPacket(held_, more);
      (void)std::fwrite(p.data(), 1, p.size(), f_);
    } else {
      (void)std::fwrite(held_.data(), 1, held_.size(), f_);
    }
    held_.clear();
  }

  std::FILE* f_;
  bool packets_;
  Bytes held_;
  std::size_t written_ = 0;
};

class JobWriter {
 public:
  explicit JobWriter(Wrapper& w) : w_(w) {}

  void hpgl(std::string_view text) {
    w_.write(text);
    hpglBytes_ += text.size();
  }
  // An encoded polyline of n points, pen up to the first, all relative.
  void polyline(std::size_t n) {
    std::string s = "PE<";
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t dx = static_cast<std::int64_t>(next() % 2001) - 1000;
      const std::int64_t dy = static_cast<std::int64_t>(next() % 2001) - 1000;
      for (const std::int64_t v : {dx, dy}) {
        const Bytes b = jobcheck::peEncode(v, false);
        s.append(b.begin(), b.end());
      }
      if (s.size() >= kFlushAt) {
        hpgl(s);
        s.clear();
      }
    }
    hpgl(s + ";");
    points_ += n;
  }
  // A raster block of `rows` rows of `width` bytes each.
  void raster(std::size_t rows, std::size_t width) {
    w_.write("\x1B%1A\x1B*r1A");
    Bytes row(width);
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(next() >> 24);
      w_.write("\x1B*b" + std::to_string(width) + "W");
      w_.write(row);
    }
    w_.write("\x1B*rC\x1B%0B");
    rows_ += rows;
  }
  void report() const {
    std::printf("rows %zu points %zu hpgl %zu\n", rows_, points_, hpglBytes_);
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }

  Wrapper& w_;
  std::uint32_t state_ = 1;
  std::size_t rows_ = 0, points_ = 0, hpglBytes_ = 0;
};

}  // namespace

// Writes the damage; false when the broken token runs to the job's end.
bool damage(std::string_view kind, Wrapper& wrapper, JobWriter& job, std::size_t target) {
  const auto fill = [&](char c) {
    const std::string piece(1 << 16, c);
    while (wrapper.written() < target) wrapper.write(piece);
  };
  if (kind == "count") {
    wrapper.write("\x1B%1A\x1B*r1A\x1B*b1000000000000000W");
  } else if (kind == "payload") {
    wrapper.write("\x1B%1A\x1B*r1A\x1B*b" + std::to_string(48u << 20) + "W");
  } else if (kind == "pjl_line") {
    wrapper.write("\x1B%-12345X@PJL COMMENT ");
    fill('x');
    return false;
  } else if (kind == "value") {
    wrapper.write("\x1B%1A\x1B*b");
    fill('1');
    return false;
  } else if (kind == "parameters") {
    std::string pd = "PD";
    for (int i = 0; i < 10'000'000; ++i) {
      pd += "1,";
      if (pd.size() >= (1 << 16)) {
        job.hpgl(pd);
        pd.clear();
      }
    }
    job.hpgl(pd + "1;");
  } else if (kind == "label") {
    wrapper.write("LB");
    fill('a');
    return false;
  } else {
    std::fprintf(stderr, "zv_big_job: no damage \"%.*s\"\n", static_cast<int>(kind.size()),
                 kind.data());
    std::exit(2);
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5 || (argc == 5 && std::string_view(argv[4]) != "bare")) {
    std::fprintf(stderr, "usage: zv_big_job OUT MEGABYTES [DAMAGE [bare]]\n");
    return 2;
  }
  const std::size_t target = std::strtoull(argv[2], nullptr, 10) << 20;
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  Wrapper wrapper(f, argc != 5);
  JobWriter job(wrapper);
  wrapper.write("\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=HPGL2\r\n");
  job.hpgl("BP;IN;SP1;PU0,0;");
  if (argc < 4 || damage(argv[3], wrapper, job, target)) {
    // The long polyline: a million points in a 64 MiB job.
    job.polyline(target >> 6);
    job.raster(1, 4u << 20);
    while (wrapper.written() < target) {
      job.raster(500, 2000);
      job.polyline(20'000);
    }
    job.hpgl("PG;");
    wrapper.write("\x1B%-12345X@PJL EOJ\r\n");
  }
  const bool ok = wrapper.finish();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "zv_big_job: cannot write %s\n", argv[1]);
    return 2;
  }
  job.report();
  return 0;
}
