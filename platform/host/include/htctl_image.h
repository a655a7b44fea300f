#pragma once
// What tests read of the standard image routines (zenfa_rendition.h), and
// how this host hands a direct image to a device. Process-wide, like the
// rest of htctl.

#include <string>
#include <vector>

#include "ht_api.h"
#include "zenfa.h"

namespace htctl {

struct ImageCall {
  std::string routine;  // "HD_Standard_Draw_DCI_RGB32_Image", ...
  HT_Renderer_Data* renderer = nullptr;
  const HT_Rendition* rendition = nullptr;
  int row_bytes = 0;
  int format = 0;  // bitonal images only
};

// The calls so far, oldest first; taking clears them.
[[nodiscard]] HT_API std::vector<ImageCall> TakeImageCalls();

// This host hands a direct image (the image actions 97, 101 and 105 and the
// standard routines behind them) as it holds the picture, in the device's
// own frame, the one the device draws its vectors in, whose x runs from the
// window's right edge (x' = right - x): the start corner is the first row's
// first pixel (the picture's top left, at the largest x'), the end corner
// the opposite one, and the rows come first row first, each from the start
// corner's side. The device sends them last row first, each reversed, from
// the end corner, which is how a raster block grows on the page.
//
// The corners of a `width` x `height` image whose first row's first pixel
// the host places at `first`; false (nothing to draw) for an empty image or
// one whose corners do not fit the coordinates.
[[nodiscard]] HT_API bool PlaceDirectImage(HT_Renderer_Data& device, HT_DCI_Point first,
                                           int width, int height, HT_DCI_Point& start,
                                           HT_DCI_Point& end);
// Turns `height` rows of `width` pixels of `bits` (1, 8 or 32) a pixel,
// `row_bytes` apart, half a turn in place: the last row first, each row's
// pixels in reverse (1-bit rows most significant bit first; the padding
// stays at the end of a row). False, and nothing changed, when the rows do
// not hold the width.
[[nodiscard]] HT_API bool TurnRowsHalf(void* rows, int row_bytes, int width, int height, int bits);

}  // namespace htctl
