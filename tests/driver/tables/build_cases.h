// The eight builds as test parameters.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "zv/build.h"

namespace zv::tables::testing {

// Each parameterised suite instantiated with ValuesIn over this array runs its tests once per
// entry, in this order.
inline constexpr BuildIndex kAllBuilds[] = {BuildIndex::ja10, BuildIndex::de10, BuildIndex::zh10,
                                            BuildIndex::it10, BuildIndex::es10, BuildIndex::ko9,
                                            BuildIndex::fr9,  BuildIndex::ru9};

// Gives each instance the build's id as its name suffix, so a failure names the build rather than
// a parameter index.
inline std::string BuildName(const ::testing::TestParamInfo<BuildIndex>& info) {
  return BuildRecord(info.param).id;
}

}  // namespace zv::tables::testing
