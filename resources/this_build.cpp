/*
 * Ties this object to one build: ZV_BUILD_INDEX is required at compile time, is range-checked, and
 * picks the kBuilds entry that ThisBuild returns.
 */
#include "zv/build.h"

#ifndef ZV_BUILD_INDEX
#error "ZV_BUILD_INDEX selects the deliverable this object belongs to"
#endif

static_assert(ZV_BUILD_INDEX >= 0 && ZV_BUILD_INDEX < zv::kBuildCount);

namespace zv {
const BuildConstants& ThisBuild() {
  return kBuilds[ZV_BUILD_INDEX];
}
}  // namespace zv
