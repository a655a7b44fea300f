// Drawing files are outside input: any bytes must read or fail with one
// problem on a line of the file. Image lines point into a folder that does
// not exist, so every image fails cleanly and the reader goes no further.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zvhost::Drawing drawing;
  zvhost::DrawingError error;
  if (!zvhost::readDrawingText(text, "/nonexistent-zvhost-fuzz", drawing, error)) {
    if (error.what.empty() || error.line < 1) std::abort();
    return 0;
  }
  for (const auto& item : drawing.items)
    if (const auto* list = std::get_if<zvhost::PointList>(&item.what))
      if (list->dci.size() + list->dc.size() > zvhost::kMaxDrawingPoints) std::abort();
  return 0;
}
