#include "bulletin/timestamp.h"

#include <cstdio>

namespace talvenor {

std::string format_timestamp(const std::tm& local) {
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d, %04lld  %02d:%02d:%02d",
                kDays[(local.tm_wday % 7 + 7) % 7], kMonths[(local.tm_mon % 12 + 12) % 12],
                local.tm_mday, static_cast<long long>(local.tm_year) + 1900, local.tm_hour,
                local.tm_min, local.tm_sec);
  return text;
}

std::string format_iso8601(const std::tm& local, long utc_offset_seconds) {
  long offset = utc_offset_seconds < 0 ? -utc_offset_seconds : utc_offset_seconds;
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, utc_offset_seconds < 0 ? '-' : '+',
                offset / 3600, offset / 60 % 60);
  return text;
}

}  // namespace talvenor
