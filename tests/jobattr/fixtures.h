// Small helpers shared by the job-attribute tests.
#pragma once

#include "packet_decoder.h"

#include <zv/jobattr.h>
#include <zvwin/control.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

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

// Resets the Windows stand-in's clock, zone and code page around each test.
class JobAttrTest : public ::testing::Test {
 protected:
  void SetUp() override { zvwin::ResetForTests(); }
  void TearDown() override { zvwin::ResetForTests(); }
};

}  // namespace jobattr_test
