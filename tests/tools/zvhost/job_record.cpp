// zv_job_record JOB: the job-attribute packets of a wrapped job file, one a
// line as the packet decoder describes them, without the data packets that
// carry the job stream and with every date-time value written as "<date>",
// so that two jobs made at different moments compare equal when their
// records are.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packet_decoder.h"

namespace {

constexpr std::uint16_t kDataOp = 26;

// The description with each 8-byte value that reads as a date-time masked.
std::string masked(const jobattr_test::Packet& p) {
  std::string line = jobattr_test::describe(p);
  auto maskValue = [&](const jobattr_test::Bytes& value) {
    if (value.size() != 8 || !jobattr_test::readDate(value)) return;
    const std::string hex = jobattr_test::hex(value);
    if (const auto at = line.find(hex); at != std::string::npos) line.replace(at, hex.size(), "<date>");
  };
  if (const auto a = jobattr_test::readAttribute(p)) maskValue(a->value);
  if (const auto e = jobattr_test::readExtended(p)) maskValue(e->value);
  if (const auto info = jobattr_test::readJobInfo(p))
    for (const auto& entry : *info) maskValue(entry.data);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zv_job_record JOB\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    std::fprintf(stderr, "zv_job_record: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string error;
  const auto packets = jobattr_test::decodePackets(bytes, &error);
  if (!packets) {
    std::fprintf(stderr, "zv_job_record: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  for (const auto& p : *packets)
    if (p.op != kDataOp) std::printf("%s\n", masked(p).c_str());
  return 0;
}
