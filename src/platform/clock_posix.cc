// The host clock and local time, on a POSIX host.
#include "platform/clock.h"

namespace talvenor {

std::time_t current_time() { return std::time(nullptr); }

std::optional<std::tm> local_breakdown(std::time_t instant) {
  std::tm out{};
  ::tzset();
  if (::localtime_r(&instant, &out) == nullptr) return std::nullopt;
  // A time zone east of UTC can carry the last second of 9999 into 10000.
  if (out.tm_year + 1900 < 0 || out.tm_year + 1900 > 9999) return std::nullopt;
  return out;
}

std::optional<long> utc_offset(std::time_t instant) {
  std::tm out{};
  ::tzset();
  if (::localtime_r(&instant, &out) == nullptr) return std::nullopt;
  return out.tm_gmtoff;
}

}  // namespace talvenor
