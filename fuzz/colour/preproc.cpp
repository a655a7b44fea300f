// Fuzzes the builders of both preprocessors over their whole argument range
// (adjustments as full ints, any flag word, any balance, user curves from
// the input), then runs pixels through the built object in the layout and
// widths its flags ask for, and through the 8-bit entry. Checks: the size
// query covers the build, runs stay inside buffers sized from the object's
// own widths (ASan), and the fast runs equal the plain reference runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zv/colour/preproc_inspect.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  T take() {
    T v{};
    // n is what is left, up to sizeof(T); once the input is spent, n is 0, v stays zero and pos_
    // stays at size_. With 2 bytes left, take<int32_t>() copies those 2 bytes into the low-address
    // end of v and leaves the rest zero.
    const size_t n = std::min(sizeof(T), size_ - pos_);
    std::memcpy(&v, data_ + pos_, n);
    pos_ += n;
    return v;
  }
  [[nodiscard]] size_t remaining() const { return size_ - pos_; }
  [[nodiscard]] const uint8_t* rest() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Traps instead of returning, so a broken check ends the run as a crash the fuzzer records.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Buffers exactly as long as count pixels of the given shape.
std::vector<uint8_t> pixels(Input& in, size_t bytes) {
  // Once the input runs out, the bytes come from i * 37 cut to 8 bits: i = 7 gives 259, stored as
  // 3.
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    v[i] = in.remaining() > 0 ? in.take<uint8_t>() : static_cast<uint8_t>(i * 37);
  }
  return v;
}

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up: 13
// becomes 16.
void* allocate(uint32_t size) { return std::aligned_alloc(8, (size + 7) / 8 * 8); }

void fuzzPreproc3(Input& in) {
  const HbcColorBalance balance{in.take<int16_t>(), in.take<int16_t>(), in.take<int16_t>()};
  const uint8_t shape = in.take<uint8_t>();
  std::vector<uint16_t> curve(4096);
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<uint16_t>(i * (shape | 1) * 5);
  // Bits 0-3 of shape pick which of the four slots get the one shared curve; bits 4, 5 and 6 below
  // pass the balance, the curves and the mask.
  const HbcUserCurves curves{shape & 1 ? curve.data() : nullptr, shape & 2 ? curve.data() : nullptr,
                             shape & 4 ? curve.data() : nullptr, shape & 8 ? curve.data() : nullptr};
  const int sat = in.take<int32_t>(), con = in.take<int32_t>(), bri = in.take<int32_t>(),
            temp = in.take<int32_t>();
  const uint32_t flags = in.take<uint32_t>();
  const HbcColorBalance* b = shape & 16 ? &balance : nullptr;
  const HbcUserCurves* c = shape & 32 ? &curves : nullptr;
  // A null object makes the call a size query; 0 means the arguments are refused, so nothing is
  // built.
  const uint32_t size = hbc_create_preproc3(b, c, sat, con, bri, temp, flags, nullptr);
  if (size == 0) return;
  void* obj = allocate(size);
  const uint32_t used = hbc_create_preproc3(b, c, sat, con, bri, temp, flags, obj);
  // The build may use less than the query asked for, never more.
  check(used != 0 && used <= size);
  const uint32_t format = in.take<uint8_t>();
  check(hbc_set_preproc3_format(obj, format) == 1);
  // Between 0 and 66 pixels; 0 leaves every buffer empty.
  const uint32_t count = in.take<uint8_t>() % 67;
  const size_t samples = (format & 0xFF) >= 2 ? 4 : 3;
  const uint32_t stored = hbc_preproc3_get_flags(obj);
  // The widths come from the flags the object kept, not the ones passed in, so the buffers match
  // what the run will read and write.
  const size_t inW = stored & HBC_IN16 ? 2 : 1, outW = stored & HBC_OUT16 ? 2 : 1;
  const bool masked = shape & 64;
  std::vector<uint8_t> mask = pixels(in, (count + 7) / 8);
  const uint8_t* m = masked ? mask.data() : nullptr;

  const std::vector<uint8_t> src = pixels(in, count * samples * inW);
  std::vector<uint8_t> out(count * samples * outW), ref(out.size());
  check(hbc_xform_preproc3(obj, src.data(), m, count, out.data()) == 1);
  check(zv::colour::preproc3ReferenceRun(obj, src.data(), m, count, ref.data(), false) == 1);
  check(out == ref);

  // The 8-bit entry takes one byte per sample whatever the stored widths say.
  const std::vector<uint8_t> src8 = pixels(in, count * samples);
  std::vector<uint8_t> out8(count * samples), ref8(out8.size());
  check(hbc_xform_preproc3_8bit(obj, src8.data(), m, count, out8.data()) == 1);
  check(zv::colour::preproc3ReferenceRun(obj, src8.data(), m, count, ref8.data(), true) == 1);
  check(out8 == ref8);
  // The object lives in caller-owned memory: destroy first, then free.
  hbc_destroy_preproc3(obj);
  std::free(obj);
}

void fuzzGrey(Input& in) {
  int args[7];
  for (int& a : args) a = in.take<int32_t>();
  const uint8_t shape = in.take<uint8_t>();
  std::vector<uint16_t> curve(4096);
  // The step shape | 1 is odd, so never zero; the descent wraps through the cast to 16 bits.
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<uint16_t>(65535 - i * (shape | 1));
  const uint16_t* curvePtr = shape & 1 ? curve.data() : nullptr;
  // With bit 1 set but bit 0 clear, the argument points at a null curve pointer.
  const uint16_t* const* curveArg = shape & 2 ? &curvePtr : nullptr;
  const uint32_t flags = in.take<uint32_t>();
  const uint32_t size = hbc2_create_preproc(args[0], args[1], args[2], args[3], args[4], args[5],
                                            args[6], curveArg, flags, nullptr);
  if (size == 0) return;
  void* obj = allocate(size);
  check(hbc2_create_preproc(args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                            curveArg, flags, obj) == size);
  const uint32_t type = in.take<uint8_t>();
  check(hbc2_set_preproc_format(obj, type) == 1);
  // Types 0-3 are the layout itself; 10-13 are the same layouts giving one output sample a pixel;
  // any other type is treated as layout 0. Type 12 gives layout 2: four input samples, one output
  // sample.
  const uint32_t layout = type <= 3 ? type : (type >= 10 && type <= 13) ? type - 10 : 0;
  const bool one = type >= 10 && type <= 13;
  const size_t samples = layout >= 2 ? 4 : 3;
  const uint32_t stored = hbc2_preproc_get_flags(obj);
  const size_t inW = stored & HBC_IN16 ? 2 : 1, outW = stored & HBC_OUT16 ? 2 : 1;
  const uint32_t count = in.take<uint8_t>() % 67;

  const std::vector<uint8_t> src = pixels(in, count * samples * inW);
  // For 5 pixels of type 12 with 16-bit output: 5 * 1 * 2 = 10 bytes.
  const size_t outBytes = count * (one ? 1 : samples) * outW;
  // The X sample is left as it is: both outputs start out equal.
  std::vector<uint8_t> out(outBytes, 0x5A), ref(outBytes, 0x5A);
  check(hbc2_xform_preproc(obj, src.data(), count, out.data()) == 1);
  check(zv::colour::greyReferenceRun(obj, src.data(), count, ref.data(), false) == 1);
  check(out == ref);

  const std::vector<uint8_t> src8 = pixels(in, count * samples);
  std::vector<uint8_t> out8(count * (one ? 1 : samples), 0x5A), ref8(out8.size(), 0x5A);
  check(hbc2_xform_preproc_8bit(obj, src8.data(), count, out8.data()) == 1);
  check(zv::colour::greyReferenceRun(obj, src8.data(), count, ref8.data(), true) == 1);
  check(out8 == ref8);
  hbc2_destroy_preproc(obj);
  std::free(obj);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // Bit 0 of the first byte picks the target; the chosen builder reads all the rest.
  if (in.take<uint8_t>() & 1) {
    fuzzGrey(in);
  } else {
    fuzzPreproc3(in);
  }
  return 0;
}
