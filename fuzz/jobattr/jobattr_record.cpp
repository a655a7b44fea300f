// Fuzzes an opened record's fields through the header and trailer builders
// (with the size protocol at every capacity the input picks), the data
// packets and the code-page conversion. Every answer is checked against the
// packet format by an independent decoder.
#include "packet_decoder.h"

#include <zv/jobattr.h>
#include <zvwin/control.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using jobattr_test::Bytes;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Reads the input front to back; missing bytes read as zero.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
    return v;
  }
  void fill(void* out, std::size_t n) {
    const std::size_t take = std::min(n, size_ - pos_);
    std::memcpy(out, data_ + pos_, take);
    std::memset(static_cast<std::uint8_t*>(out) + take, 0, n - take);
    pos_ += take;
  }
  Bytes rest() {
    Bytes b(data_ + pos_, data_ + size_);
    pos_ = size_;
    return b;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

using BuildFn = int (*)(const JobAttrRecordM2*, std::uint8_t*, std::uint32_t*);

// The size protocol: a size query, a full build, then one build into a buffer
// of exactly the capacity the input picks (so any write past it is caught).
void exerciseBuilder(BuildFn fn, const JobAttrRecordM2& r, std::uint32_t pick) {
  std::uint32_t total = 0;
  const int query = fn(&r, nullptr, &total);
  if (query != JTAX_ERR_BUFFER_SMALL) {
    // Refused (validation, version): the size is left alone.
    check(total == 0);
    Bytes probe(64, 0xEE);
    std::uint32_t size = static_cast<std::uint32_t>(probe.size());
    check(fn(&r, probe.data(), &size) == query);
    check(size == probe.size() && probe == Bytes(64, 0xEE));
    return;
  }
  check(total >= 20);
  Bytes full(total);
  std::uint32_t size = total;
  check(fn(&r, full.data(), &size) == JTAX_OK && size == total);
  const auto packets = jobattr_test::decodePackets(full);
  check(packets.has_value() && !packets->empty());
  std::vector<std::size_t> ends;
  for (const auto& p : *packets) ends.push_back(p.offset + 20 + p.body.size());

  const std::uint32_t capacity = pick % (total + 1);
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity == 0 ? 1 : capacity]);
  std::memset(buffer.get(), 0xEE, capacity);
  size = capacity;
  const int rc = fn(&r, capacity == 0 ? nullptr : buffer.get(), &size);
  check(rc == (capacity == total ? JTAX_OK : JTAX_ERR_BUFFER_SMALL));
  check(size == total);
  std::size_t whole = 0;
  for (std::size_t e : ends) {
    if (e <= capacity) whole = e;
  }
  check(std::equal(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(whole), buffer.get()));
  for (std::size_t i = whole; i < capacity; ++i) check(buffer[i] == 0xEE);
}

void exerciseData(const JobAttrRecordM2& r, const Bytes& payload, std::uint32_t capacity,
                  std::size_t piece) {
  Bytes stream;
  Bytes packet(capacity);
  // The data pointer must not be null, even for an empty payload.
  const std::uint8_t none = 0;
  const std::uint8_t* const base = payload.empty() ? &none : payload.data();
  std::size_t offset = 0;
  do {
    const std::size_t n = std::min(piece, payload.size() - offset);
    const std::uint8_t* data = base + offset;
    std::uint32_t unread = static_cast<std::uint32_t>(n);
    const std::uint8_t last = offset + n == payload.size();
    int rc;
    do {
      std::uint32_t size = capacity;
      rc = JTAXLib_GetData(&r, &data, &unread, packet.data(), &size, last);
      check(rc == JTAX_OK || rc == JTAX_MORE_DATA);
      check(size <= capacity && size >= 21);
      stream.insert(stream.end(), packet.begin(), packet.begin() + size);
    } while (rc == JTAX_MORE_DATA);
    offset += n;
  } while (offset < payload.size());
  const auto packets = jobattr_test::decodePackets(stream);
  check(packets.has_value());
  const auto joined = jobattr_test::joinData(*packets);
  check(joined.has_value() && joined->payload == payload);
  check(!joined->moreFlags.empty() && !joined->moreFlags.back());
  for (std::size_t i = 0; i + 1 < joined->moreFlags.size(); ++i) check(joined->moreFlags[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  zvwin::ResetForTests();
  zvwin::SetClock(static_cast<std::int64_t>(in.u32()));
  zvwin::SetTimeZoneOffsetMinutes(static_cast<int>(in.u8()) * 12 - 1536);
  const std::uint8_t control = in.u8();

  JobAttrRecordM2 r{};
  check(JTAXLib_Open(&r) == JTAX_OK);
  const std::uint32_t tag = r.signature;
  in.fill(&r, sizeof r);
  // Mostly keep the record open; sometimes hand over whatever tag came in.
  if ((control & 0x0F) != 0) r.signature = tag;
  if (control & 0x20) {
    // Texts within their limits, so that more inputs get past validation.
    for (char* t : {r.jobName, r.jobOwner, r.docName}) t[32] = t[33] = 0;
    r.boxListCount &= 1;
  }
  if (control & 0x10) r.dateMode = static_cast<std::int16_t>(2 + (control >> 7));  // 2 or 3

  exerciseBuilder(JTAXLib_CreateHeader, r, in.u32());
  exerciseBuilder(JTAXLib_CreateTrailer, r, in.u32());

  if (r.signature == kJobAttrTagM2) {
    const std::uint32_t capacity = 22 + in.u32() % 70000;
    const std::size_t piece = 1 + in.u32() % 200000;
    exerciseData(r, in.rest(), capacity, piece);
  } else {
    Bytes text = in.rest();
    text.push_back(0);
    std::uint8_t out[256];
    std::int32_t outSize = static_cast<std::int32_t>(control) - 64;
    const int selectors[] = {1, 936, 949, 1251, 0};
    const int rc = JTAXLib_ToUnicode(selectors[control % 5],
                                     reinterpret_cast<const char*>(text.data()), out, &outSize);
    check(rc == JTAX_OK ? outSize >= 0 && outSize <= static_cast<int>(control) - 64 : true);
  }
  return 0;
}
