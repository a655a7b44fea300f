#pragma once
// What tests read of the standard image routines (zenfa_rendition.h): this
// host only records their calls. Process-wide, like the rest of htctl.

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

}  // namespace htctl
