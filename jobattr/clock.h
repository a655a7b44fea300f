// Date and time of the job header, taken from the system clock and time zone
// (internal).
#pragma once

#include "packets.h"

#include <optional>

namespace zv::jobattr {

// The current system time broken down as UTC.
[[nodiscard]] std::optional<DateTime> currentTimeUtc();

// The given fields taken as local time (daylight saving decided by the
// system), normalised to a calendar time and broken down again, as local time
// or, with asUtc, as UTC. Nothing when they cannot be turned into a calendar
// time.
[[nodiscard]] std::optional<DateTime> fromLocalFields(int year, int month, int day, int hour,
                                                      int minute, int second, bool asUtc);

}  // namespace zv::jobattr
