// Small helpers shared by the job-attribute tests.
#pragma once

#include "packet_decoder.h"

#include <zv/jobattr.h>
#include <zvwin/control.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace jobattr_test {

// A zero-filled record block, opened.
inline JobAttrRecordM2 openRecord() {
  JobAttrRecordM2 r{};
  EXPECT_EQ(JTAXLib_Open(&r), JTAX_OK);
  return r;
}

// Copies text into a fixed record field (no terminator added beyond it).
template <std::size_t N>
void setText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// Date mode 2 (local fields) with the given fields.
inline void setDate(JobAttrRecordM2& r, int y, int mo, int d, int h, int mi, int s) {
  r.dateMode = 2;
  r.year = static_cast<std::uint16_t>(y);
  r.month = static_cast<std::uint16_t>(mo);
  r.day = static_cast<std::uint16_t>(d);
  r.hour = static_cast<std::uint16_t>(h);
  r.minute = static_cast<std::uint16_t>(mi);
  r.second = static_cast<std::uint16_t>(s);
}

// The two-call protocol of the header and trailer operations.
using BuildFn = int (*)(const JobAttrRecordM2*, std::uint8_t*, std::uint32_t*);

struct Built {
  int sizeQuery = -1;
  int fill = -1;
  Bytes bytes;
};

inline Built build(BuildFn fn, const JobAttrRecordM2& r) {
  Built b;
  std::uint32_t size = 0;
  b.sizeQuery = fn(&r, nullptr, &size);
  b.bytes.assign(size, 0);
  std::uint32_t filled = size;
  b.fill = fn(&r, b.bytes.data(), &filled);
  b.bytes.resize(filled <= size ? filled : size);
  return b;
}

inline Bytes header(const JobAttrRecordM2& r) {
  const Built b = build(JTAXLib_CreateHeader, r);
  EXPECT_EQ(b.sizeQuery, JTAX_ERR_BUFFER_SMALL);
  EXPECT_EQ(b.fill, JTAX_OK);
  return b.bytes;
}

inline Bytes trailer(const JobAttrRecordM2& r) {
  const Built b = build(JTAXLib_CreateTrailer, r);
  EXPECT_EQ(b.sizeQuery, JTAX_ERR_BUFFER_SMALL);
  EXPECT_EQ(b.fill, JTAX_OK);
  return b.bytes;
}

// The job-information entries of a record's header.
inline std::vector<InfoEntry> jobInfo(const JobAttrRecordM2& r) {
  const auto packets = decodePackets(header(r));
  EXPECT_TRUE(packets && !packets->empty());
  if (!packets || packets->empty()) return {};
  const auto info = readJobInfo(packets->front());
  EXPECT_TRUE(info);
  return info ? *info : std::vector<InfoEntry>{};
}

// Names a parameterised case after its description (letters and digits kept,
// anything else '_').
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

// Resets the Windows stand-in's clock, zone and code page around each test.
class JobAttrTest : public ::testing::Test {
 protected:
  void SetUp() override { zvwin::ResetForTests(); }
  void TearDown() override { zvwin::ResetForTests(); }
};

}  // namespace jobattr_test
