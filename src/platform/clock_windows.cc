// The host clock and local time, on Windows.
#include <time.h>

#include "platform/clock.h"

namespace talvenor {

std::time_t current_time() { return std::time(nullptr); }

std::optional<std::tm> local_breakdown(std::time_t instant) {
  std::tm out{};
  _tzset();
  if (localtime_s(&out, &instant) != 0) return std::nullopt;
  if (out.tm_year + 1900 < 0 || out.tm_year + 1900 > 9999) return std::nullopt;
  return out;
}

}  // namespace talvenor
