// The faces of the two support buttons: the generated pictures of
// pictures.txt, language-neutral (each build's set stamps its language on
// copies of them).
#include "zv/ui_resources.h"

namespace zv::res {
namespace {

namespace pictures {
#include "pictures.inc"
}

constexpr const zvwin::BitmapResource* FindBitmap(int id) {
  for (const zvwin::BitmapResource& b : pictures::kBitmaps)
    if (b.id == id) return &b;
  return nullptr;
}

// The page draws a face at a fixed size and turns the pixels of its key
// colour into the button's face: a picture missing, of another size or
// without its key colour stops the build.
constexpr bool FitsThePage(const zvwin::BitmapResource* b, COLORREF key) {
  if (b == nullptr || b->width != kSupportBitmapWidth || b->height != kSupportBitmapHeight) return false;
  for (COLORREF c : b->palette)
    if (c == key) return true;
  return false;
}

constexpr const zvwin::BitmapResource* kGlobe = FindBitmap(kSupportInfoBitmap);
constexpr const zvwin::BitmapResource* kBook = FindBitmap(kManualBitmap);
static_assert(FitsThePage(kGlobe, kSupportInfoKeyColour), "the support information face");
static_assert(FitsThePage(kBook, kManualKeyColour), "the product manual face");

}  // namespace

const zvwin::BitmapResource& SupportInfoBitmap() { return *kGlobe; }
const zvwin::BitmapResource& ManualBitmap() { return *kBook; }

}  // namespace zv::res
