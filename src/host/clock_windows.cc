// The host clock and local time, on Windows.
#include <time.h>

#include "host/clock.h"

namespace talvenor {

std::optional<std::tm> host_local_time(std::time_t instant) {
  std::tm out{};
  _tzset();
  if (localtime_s(&out, &instant) != 0) return std::nullopt;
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
