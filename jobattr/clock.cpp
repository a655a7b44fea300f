/*
 * Breaks down a 64-bit instant into the packets' DateTime. currentTimeUtc does this for the
 * present moment in UTC, and fromLocalFields does it for an instant built from local wall-clock
 * fields. Both share fromTm, which converts tm's year and month offsets and weekday numbering.
 */
#include "clock.h"

#include <zvwin/crt.h>

namespace zv::jobattr {

namespace {

DateTime fromTm(const std::tm& tm) {
  DateTime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  // tm counts Sunday as 0, so Sunday becomes 7 and Monday stays 1.
  dt.weekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;  // the packets count Monday as 1
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec;
  return dt;
}

}  // namespace

std::optional<DateTime> currentTimeUtc() {
  const __time64_t now = _time64(nullptr);
  std::tm tm{};
  if (_gmtime64_s(&tm, &now) != 0) return std::nullopt;
  return fromTm(tm);
}

std::optional<DateTime> fromLocalFields(int year, int month, int day, int hour, int minute,
                                        int second, bool asUtc) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;  // let the system decide daylight saving
  // mktime also normalises out-of-range fields, so day 32 of January breaks down again as 1
  // February.
  const __time64_t t = _mktime64(&tm);
  if (t == -1) return std::nullopt;
  std::tm out{};
  const errno_t rc = asUtc ? _gmtime64_s(&out, &t) : _localtime64_s(&out, &t);
  if (rc != 0) return std::nullopt;
  return fromTm(out);
}

}  // namespace zv::jobattr
