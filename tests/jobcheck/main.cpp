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
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "jobcheck.h"
#include "tokendiff.h"

namespace {

constexpr int kUsage = 2;

int usage() {
  std::cerr << "usage: zvjobcheck tokens [--wrapped|--bare] JOB [OUT]\n"
               "       zvjobcheck hpgl [--wrapped|--bare] JOB OUT\n"
               "       zvjobcheck diff GOLDEN NEW\n";
  return kUsage;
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

bool writeOut(const std::string& path, std::string_view data) {
  if (path.empty() || path == "-") {
    std::cout.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(std::cout.flush());
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!f) std::cerr << "zvjobcheck: cannot write " << path << "\n";
  return static_cast<bool>(f);
}

enum class Wrap { Auto, Wrapped, Bare };

int checkJob(bool hpglPart, Wrap wrap, const std::string& in, const std::string& out) {
  std::string raw;
  if (!readFile(in, raw)) return kUsage;
  jobcheck::Bytes job(raw.begin(), raw.end());
  if (wrap != Wrap::Bare) {
    // One unwrap answers both whether the job is wrapped and its payload.
    std::string error;
    auto data = jobcheck::unwrapJob(job, &error);
    if (data) {
      job = std::move(*data);
    } else if (wrap == Wrap::Wrapped) {
      std::cerr << "zvjobcheck: " << in << " is no wrapped job: " << error << "\n";
      return 1;
    }
  }
  const jobcheck::Result r = jobcheck::check(job);
  const std::string text =
      hpglPart ? std::string(r.hpgl.begin(), r.hpgl.end()) : jobcheck::render(r.tokens);
  if (!writeOut(out, text)) return kUsage;
  if (!r.ok && hpglPart) {
    for (const auto& t : r.tokens) {
      if (t.kind == jobcheck::TokenKind::Error) std::cerr << t.line << "\n";
    }
  }
  return r.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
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
