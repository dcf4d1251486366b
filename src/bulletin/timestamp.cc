/*
 * Writes a time as the bulletins' English stamp or as ISO 8601, either local with its offset or in
 * UTC. iso8601_of_instant picks between the ISO forms. Nothing is kept between calls, and day and
 * month names come from fixed tables, so the locale does not matter.
 */
#include "bulletin/timestamp.h"

#include <cstdio>

namespace talvenor {

std::string format_timestamp(const std::tm& local) {
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  // The double remainder keeps the table index in range even for a negative field: weekday -1
  // becomes 6, "Sat".
  std::snprintf(text, sizeof text, "%s %s %02d, %04lld  %02d:%02d:%02d",
                kDays[(local.tm_wday % 7 + 7) % 7], kMonths[(local.tm_mon % 12 + 12) % 12],
                local.tm_mday, static_cast<long long>(local.tm_year) + 1900, local.tm_hour,
                local.tm_min, local.tm_sec);
  return text;
}

std::string format_iso8601(const std::tm& local, long utc_offset_seconds) {
  // The sign is printed separately, so hours and minutes need the magnitude: -18000 gives
  // "-05:00". Leftover seconds are dropped.
  long offset = utc_offset_seconds < 0 ? -utc_offset_seconds : utc_offset_seconds;
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, utc_offset_seconds < 0 ? '-' : '+',
                offset / 3600, offset / 60 % 60);
  return text;
}

namespace {

// The UTC calendar date of a day count from 1970-01-01 (Howard Hinnant's
// days-to-civil algorithm), so that no host call is needed.
void civil_from_days(long long days, long long& year, int& month, int& day) {
  // Counts from 1 March of year 0, so that a leap day ends its year. Day 0 becomes 719468: era 4,
  // year 369 of it, day 306, hence 1 January 1970.
  days += 719468;
  long long era = (days >= 0 ? days : days - 146096) / 146097;
  long long doe = days - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string iso8601_of_instant(std::time_t instant, const std::tm& local,
                               std::optional<long> utc_offset_seconds) {
  if (utc_offset_seconds && *utc_offset_seconds % 60 == 0 && *utc_offset_seconds < 86400 &&
      *utc_offset_seconds > -86400) {
    return format_iso8601(local, *utc_offset_seconds);
  }
  long long seconds = static_cast<long long>(instant);
  // Rounds down before 1970 as well: second -1 is day -1 with 86399 seconds, 23:59:59.
  long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  long long of_day = seconds - days * 86400;
  long long year = 0;
  int month = 0;
  int day = 0;
  civil_from_days(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lldZ", year, month, day,
                of_day / 3600, of_day / 60 % 60, of_day % 60);
  return text;
}

}  // namespace talvenor
