// zvjobcheck: the job checker as a program, for CI and for people.
//
//   zvjobcheck tokens [--wrapped|--bare] JOB [OUT]   token lines to OUT or stdout
//   zvjobcheck hpgl   [--wrapped|--bare] JOB OUT     the HP-GL/2 part alone
//   zvjobcheck diff   GOLDEN NEW                     what changed, with context
//
// A job wrapped in job-attribute packets is unwrapped first: always with
// --wrapped, never with --bare, else when it reads whole as packets.
// Exit status: 0 well-formed (or equal), 1 the job breaks its languages (or
// the token files differ), 2 wrong use or a file that cannot be read or
// written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jobcheck.h"
#include "tokendiff.h"

namespace {

constexpr int kUsage = 2;

// Asked for (--help, -h) the usage goes to standard output and the program
// succeeds; after a wrong command line it goes to standard error.
int usage(std::ostream& to = std::cerr) {
  to << "usage: zvjobcheck tokens [--wrapped|--bare] JOB [OUT]\n"
        "       zvjobcheck hpgl [--wrapped|--bare] JOB OUT\n"
        "       zvjobcheck diff GOLDEN NEW\n";
  return &to == &std::cout ? 0 : kUsage;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::cerr << "zvjobcheck: cannot read " << path << "\n";
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// Where the checker's text goes: a file or standard output, written in
// large blocks as it comes.
class Output {
 public:
  explicit Output(const std::string& path) : path_(path) {
    if (path.empty() || path == "-") {
      f_ = stdout;
    } else {
      f_ = std::fopen(path.c_str(), "wb");
      if (f_ == nullptr) std::cerr << "zvjobcheck: cannot write " << path << "\n";
    }
    if (f_ != nullptr) std::setvbuf(f_, nullptr, _IOFBF, kBlock);
  }
  ~Output() {
    if (f_ != nullptr && f_ != stdout) std::fclose(f_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  [[nodiscard]] bool opened() const { return f_ != nullptr; }
  void write(std::string_view data) {
    if (f_ != nullptr && !data.empty()) (void)std::fwrite(data.data(), 1, data.size(), f_);
  }
  // Everything written reached the file.
  [[nodiscard]] bool finish() {
    if (f_ == nullptr) return false;
    bool ok = std::fflush(f_) == 0 && std::ferror(f_) == 0;
    if (f_ != stdout) {
      ok = std::fclose(f_) == 0 && ok;
      f_ = nullptr;
    }
    if (!ok) std::cerr << "zvjobcheck: cannot write " << (path_.empty() ? "-" : path_) << "\n";
    return ok;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;
  std::string path_;
  std::FILE* f_ = nullptr;
};

// Token lines, or the HP-GL/2 part and the faults on standard error, as
// the checker reads them.
class Printer final : public jobcheck::TokenSink {
 public:
  Printer(Output& out, bool hpglPart) : out_(out), hpglPart_(hpglPart) {}
  void token(jobcheck::Token&& t) override {
    if (!hpglPart_) {
      t.line += '\n';
      out_.write(t.line);
    } else if (t.kind == jobcheck::TokenKind::Error) {
      std::cerr << t.line << "\n";
    }
  }
  void hpgl(std::span<const std::uint8_t> bytes) override {
    if (hpglPart_) out_.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }

 private:
  Output& out_;
  bool hpglPart_;
};

enum class Wrap { Auto, Wrapped, Bare };

// The job is read as a stream (twice when it may be wrapped: once to see
// whether it reads whole as packets, and how many job bytes they carry, once
// to check it), so that a job of any size is checked in the memory its
// largest token needs, and a damaged one within the checker's limits.
int checkJob(bool hpglPart, Wrap wrap, const std::string& in, const std::string& out) {
  const auto open = [&](jobcheck::FileSource& f) {
    if (!f.opened()) std::cerr << "zvjobcheck: cannot read " << in << "\n";
    return f.opened();
  };
  bool wrapped = false;
  std::size_t dataBytes = 0;
  if (wrap != Wrap::Bare) {
    jobcheck::FileSource scan(in);
    if (!open(scan)) return kUsage;
    const auto fault = jobcheck::wrapFault(scan, &dataBytes);
    if (scan.failed()) {
      std::cerr << "zvjobcheck: cannot read " << in << "\n";
      return kUsage;
    }
    if (fault && wrap == Wrap::Wrapped) {
      std::cerr << "zvjobcheck: " << in << " is no wrapped job: " << *fault << "\n";
      return 1;
    }
    wrapped = !fault;
  }
  jobcheck::FileSource file(in);
  if (!open(file)) return kUsage;
  jobcheck::UnwrappedSource unwrapped(file, dataBytes);
  jobcheck::ByteSource& job = wrapped ? static_cast<jobcheck::ByteSource&>(unwrapped) : file;
  Output sink(out);
  if (!sink.opened()) return kUsage;
  Printer printer(sink, hpglPart);
  const bool ok = jobcheck::checkStream(job, printer);
  if (job.failed()) {
    std::cerr << "zvjobcheck: cannot read " << in << "\n";
    return kUsage;
  }
  if (!sink.finish()) return kUsage;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  // Our options take no value, so help may stand anywhere; nothing is read
  // or written then.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return usage(std::cout);
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "diff") {
    if (args.size() != 2) return usage();
    std::string golden;
    std::string fresh;
    if (!readFile(args[0], golden) || !readFile(args[1], fresh)) return kUsage;
    const std::string diff =
        jobcheck::diffLines(jobcheck::splitLines(golden), jobcheck::splitLines(fresh));
    if (diff.empty()) return 0;
    std::cout << "--- " << args[0] << "\n+++ " << args[1] << "\n" << diff;
    return 1;
  }
  if (command != "tokens" && command != "hpgl") return usage();
  Wrap wrap = Wrap::Auto;
  if (!args.empty() && (args.front() == "--wrapped" || args.front() == "--bare")) {
    wrap = args.front() == "--wrapped" ? Wrap::Wrapped : Wrap::Bare;
    args.erase(args.begin());
  }
  const bool hpglPart = command == "hpgl";
  if (args.empty() || args.size() > 2 || (hpglPart && args.size() != 2)) return usage();
  return checkJob(hpglPart, wrap, args[0], args.size() == 2 ? args[1] : std::string());
}
