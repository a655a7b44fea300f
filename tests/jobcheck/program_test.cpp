// The checker program as CI runs it, and hp2xx drawing the HP-GL/2 part
// the checker takes out of a framed job.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "jobcheck.h"
#include "packet_writer.h"
#include "pe_encode.h"

namespace jobcheck {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& p, std::string_view data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Runs a program without a shell, its standard output (and error) into
// `out`; the exit status, or -1 when it did not end normally.
int run(const std::vector<std::string>& argv, const fs::path& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr) _exit(127);
    dup2(fileno(f), 1);
    dup2(fileno(f), 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/zvjobcheckXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // The checker lands beside this test program.
    const char* out = std::getenv("ZV_OUT_DIR");
    checker_ = (out != nullptr ? fs::path(out) : fs::read_symlink("/proc/self/exe").parent_path()) /
               "zvjobcheck";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  fs::path checker_;
};

const std::string kEsc = "\x1B";
const std::string kUel = kEsc + "%-12345X";

std::string head() {
  // A downloaded table whose bytes read like HP-GL/2 instructions: a
  // renderer fed the whole job would draw them.
  const std::string table = std::string(18, '\0') + "PD7000,5000;PA0,0;";
  return kUel + "@PJL JOB\r\n@PJL SET RESOLUTIONEX=600\r\n@PJL ENTER LANGUAGE=HPGL2\r\n" + kEsc +
         "%0A" + kEsc + "*v" + std::to_string(table.size()) + "W" + table + kEsc +
         "%0B;BP;IN;PS8000,6000;IP0,0,8000,6000;SC0,8000,0,6000;IW;PUPA0,0PR;SP1PUPA0,0;";
}

std::string tail() { return ";PUSP0;PG;" + kUel + "@PJL EOJ\r\n"; }

TEST_F(Program, UnwrapsPrintsTokensWritesTheHpglPartAndDiffs) {
  const std::string job = head() + "PU10,20;" + tail();
  // Two data packets around the job, an attribute packet before them.
  std::string wrapped;
  const auto add = [&](const Bytes& p) { wrapped.append(p.begin(), p.end()); };
  const Bytes bytes(job.begin(), job.end());
  add(packet(18, 0, Bytes{0x22, 0x14, 0x01}));
  add(dataPacket(std::span(bytes).first(40), true));
  add(dataPacket(std::span(bytes).subspan(40), false));
  writeAll(dir_ / "job.bin", wrapped);
  writeAll(dir_ / "bare.bin", job);

  ASSERT_EQ(run({checker_, "tokens", (dir_ / "job.bin").string(), (dir_ / "a.tok").string()},
                dir_ / "log"),
            0)
      << readAll(dir_ / "log");
  EXPECT_EQ(readAll(dir_ / "a.tok"), render(check(bytes).tokens));
  EXPECT_NE(readAll(dir_ / "a.tok").find("HPGL PU 10,20\n"), std::string::npos);

  // Forced either way: a bare job is no packet stream; the wrapped one read
  // bare breaks the languages.
  EXPECT_EQ(run({checker_, "tokens", "--wrapped", (dir_ / "bare.bin").string()}, dir_ / "log"), 1);
  EXPECT_EQ(run({checker_, "tokens", "--bare", (dir_ / "job.bin").string()}, dir_ / "log"), 1);

  ASSERT_EQ(run({checker_, "hpgl", (dir_ / "job.bin").string(), (dir_ / "part.hpgl").string()},
                dir_ / "log"),
            0);
  EXPECT_EQ(readAll(dir_ / "part.hpgl"),
            ";BP;IN;PS8000,6000;IP0,0,8000,6000;SC0,8000,0,6000;IW;PUPA0,0PR;SP1PUPA0,0;"
            "PU10,20;;PUSP0;PG;");

  writeAll(dir_ / "b.tok", "UEL\nPJL @PJL JOB\n");
  writeAll(dir_ / "c.tok", "UEL\nPJL @PJL EOJ\n");
  EXPECT_EQ(run({checker_, "diff", (dir_ / "b.tok").string(), (dir_ / "b.tok").string()},
                dir_ / "log"),
            0);
  EXPECT_EQ(readAll(dir_ / "log"), "");
  EXPECT_EQ(run({checker_, "diff", (dir_ / "b.tok").string(), (dir_ / "c.tok").string()},
                dir_ / "log"),
            1);
  EXPECT_EQ(readAll(dir_ / "log"), "--- " + (dir_ / "b.tok").string() + "\n+++ " +
                                       (dir_ / "c.tok").string() +
                                       "\n@@ -1,2 +1,2 @@\n UEL\n-PJL @PJL JOB\n+PJL @PJL EOJ\n");
  EXPECT_EQ(run({checker_, "tokens"}, dir_ / "log"), 2);
  EXPECT_EQ(run({checker_, "tokens", (dir_ / "none").string()}, dir_ / "log"), 2);
}

// ---- hp2xx ------------------------------------------------------------------

struct Point {
  long x, y;
};

// A square and a 72-sided circle, each a closed figure starting pen-up.
std::vector<std::vector<Point>> figures() {
  std::vector<Point> square = {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}, {1000, 1000}};
  std::vector<Point> circle;
  for (int i = 0; i <= 72; ++i) {
    const double a = 2 * std::numbers::pi * (i % 72) / 72;
    circle.push_back({std::lround(5500 + 1500 * std::cos(a)), std::lround(3000 + 1500 * std::sin(a))});
  }
  return {square, circle};
}

std::string plain() {
  std::string s;
  for (const auto& f : figures()) {
    s += "PU" + std::to_string(f[0].x) + "," + std::to_string(f[0].y) + ";PD";
    for (std::size_t i = 1; i < f.size(); ++i) {
      s += (i > 1 ? "," : "") + std::to_string(f[i].x) + "," + std::to_string(f[i].y);
    }
    s += ";";
  }
  return s + "PU;";
}

// The figures as one encoded polyline: the square's first point absolute,
// every other point relative.
std::string encoded(bool sevenBit) {
  const auto num = [&](long v) {
    const Bytes b = peEncode(v, sevenBit);
    return std::string(b.begin(), b.end());
  };
  std::string s = sevenBit ? "PE7" : "PE";
  Point at{0, 0};
  bool first = true;
  for (const auto& f : figures()) {
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (i == 0) s += "<";
      if (first) {
        s += "=" + num(f[i].x) + num(f[i].y);
        first = false;
      } else {
        s += num(f[i].x - at.x) + num(f[i].y - at.y);
      }
      at = f[i];
    }
  }
  return s + ";PU;";
}

// The pixel rows of a binary PBM file, or nothing when it is not one.
std::optional<std::string> pbmPixels(const std::string& file) {
  int width = 0, height = 0, used = 0;
  if (std::sscanf(file.c_str(), "P4 %d %d%n", &width, &height, &used) != 2) return std::nullopt;
  if (width <= 0 || height <= 0 || static_cast<std::size_t>(used) >= file.size()) return std::nullopt;
  const std::string rows = file.substr(static_cast<std::size_t>(used) + 1);
  if (rows.size() != static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>(height)) {
    return std::nullopt;
  }
  return rows;
}

// The numbers in a line of hp2xx's log, read without the process locale.
std::vector<double> numbersOf(const std::string& line) {
  std::vector<double> out;
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end) {
    double v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec == std::errc()) {
      out.push_back(v);
      p = r.ptr;
    } else {
      ++p;
    }
  }
  return out;
}

TEST_F(Program, Hp2xxDrawsEveryFormOfTheFiguresAlike) {
  const std::string hp2xx = ZV_HP2XX;
  if (hp2xx.empty()) GTEST_SKIP() << "hp2xx is not installed (scripts/setup.sh installs it)";
  struct Form {
    const char* name;
    std::string drawing;
  };
  // hp2xx 3.4.4 scales points after a fractional-bits flag up where the
  // flag asks to scale them down, so that form is left to the token tests.
  const Form forms[] = {{"plain", plain()}, {"pe8", encoded(false)}, {"pe7", encoded(true)}};
  std::optional<std::string> reference;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    const std::string job = head() + form.drawing + tail();
    const Result r = check({reinterpret_cast<const std::uint8_t*>(job.data()), job.size()});
    ASSERT_TRUE(r.ok) << render(r.tokens);
    const fs::path part = dir_ / (std::string(form.name) + ".hpgl");
    const fs::path bitmap = dir_ / (std::string(form.name) + ".pbm");
    writeAll(part, std::string(r.hpgl.begin(), r.hpgl.end()));
    ASSERT_EQ(run({hp2xx, "-q", "-m", "pbm", "-f", bitmap.string(), part.string()}, dir_ / "log"), 0)
        << readAll(dir_ / "log");
    const auto pixels = pbmPixels(readAll(bitmap));
    ASSERT_TRUE(pixels.has_value());
    EXPECT_NE(pixels->find_first_not_of('\0'), std::string::npos) << "nothing drawn";
    if (!reference) {
      reference = pixels;
    } else {
      EXPECT_TRUE(*pixels == *reference) << "differs from the plain form";
    }

    // Sized from the data alone, the drawing lies within the PS page.
    const fs::path log = dir_ / (std::string(form.name) + ".log");
    ASSERT_EQ(run({hp2xx, "-N", "-m", "pbm", "-f", bitmap.string(), "-l", log.string(), part.string()},
                  dir_ / "log"),
              0);
    const std::string text = readAll(log);
    const auto at = text.find("Coordinate range:");
    ASSERT_NE(at, std::string::npos) << text;
    const auto range = numbersOf(text.substr(at, text.find('\n', at) - at));
    ASSERT_EQ(range.size(), 4u) << text;
    const double x0 = range[0], y0 = range[1], x1 = range[2], y1 = range[3];
    EXPECT_EQ(x0, 1000);
    EXPECT_EQ(y0, 1000);
    EXPECT_EQ(x1, 7000);
    EXPECT_EQ(y1, 4500);
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x1, 8000);
    EXPECT_LE(y1, 6000);
  }
}

}  // namespace
}  // namespace jobcheck
