// The host clock and local time, on Linux.
#include <stdlib.h>

#include "host/clock.h"

namespace talvenor {

std::optional<std::tm> host_local_time(std::time_t instant) {
  std::tm out{};
  ::tzset();
  if (::localtime_r(&instant, &out) == nullptr) return std::nullopt;
  return out;
}

std::optional<long> utc_offset(std::time_t instant) {
  std::tm out{};
  ::tzset();
  if (::localtime_r(&instant, &out) == nullptr) return std::nullopt;
  return out.tm_gmtoff;
}

bool host_reads_time_zone(std::string_view) { return true; }

void use_system_time_zone() {
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace talvenor
