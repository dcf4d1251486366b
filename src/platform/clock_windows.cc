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

std::optional<long> utc_offset(std::time_t instant) {
  std::tm local{};
  _tzset();
  if (localtime_s(&local, &instant) != 0) return std::nullopt;
  // The local calendar time read as if it were UTC, less the instant.
  std::time_t as_utc = _mkgmtime(&local);
  if (as_utc == -1) return std::nullopt;
  return static_cast<long>(as_utc - instant);
}

}  // namespace talvenor
