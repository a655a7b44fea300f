// The date entry of a job header wants a broken-down date with its weekday.
// Both come from the 64-bit time calls of the run-time stand-in, whose clock
// and time zone the tests set, so no result depends on the machine's own.
#pragma once

#include "packets.h"

#include <optional>

namespace zv::jobattr {

// Now, in UTC. Nothing when the clock's value cannot be broken down.
[[nodiscard]] std::optional<DateTime> currentTimeUtc();

// The caller's fields are a wall-clock time in the local zone. mktime makes
// one instant of them and its zone rules say whether daylight saving was in
// force (the fields do not say); breaking the instant down again gives the
// weekday the header carries, and with asUtc the same instant in UTC. Nothing
// when mktime cannot represent the instant.
[[nodiscard]] std::optional<DateTime> fromLocalFields(int year, int month, int day, int hour,
                                                      int minute, int second, bool asUtc);

}  // namespace zv::jobattr
