// The host clock and local time, on Linux.
#include <stdlib.h>
#include <time.h>

#include "host/clock.h"

namespace talvenor {

std::optional<std::tm> host_local_time(std::time_t instant) {
  std::tm out{};
  ::tzset();
  // POSIX does not oblige localtime_r to read TZ itself, so the tzset before it is what makes a
  // changed TZ count.
  if (::localtime_r(&instant, &out) == nullptr) return std::nullopt;
  return out;
}

std::optional<long> utc_offset(std::time_t instant) {
  std::tm out{};
  ::tzset();
  if (::localtime_r(&instant, &out) == nullptr) return std::nullopt;
  // Already in seconds east of UTC with daylight time included: two hours ahead gives 7200.
  return out.tm_gmtoff;
}

bool host_reads_time_zone(std::string_view) { return true; }

void use_system_time_zone() {
  ::unsetenv("TZ");
  ::tzset();
}

std::chrono::nanoseconds processor_time() {
  struct timespec t;
  // An empty duration is zero, the header's value for a host that cannot tell.
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return {};
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace talvenor
