// The host's clock services: its local time and the offset from UTC, and
// the processor time the run has used.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

namespace talvenor {

// The host's local calendar time of `instant` (TZ applies); nullopt when
// it cannot convert it.
std::optional<std::tm> host_local_time(std::time_t instant);

// The local time's offset from UTC at `instant`, in seconds east of UTC
// (TZ applies); nullopt when the host cannot tell.
std::optional<long> utc_offset(std::time_t instant);

// Whether the host's C library reads this TZ value right. glibc reads every
// form (zone names such as Europe/Helsinki, POSIX rules); msvcrt only
// XXX[+|-]h[:mm[:ss]][YYY] (three letters, an offset, a daylight name) and
// silently misreads any other.
bool host_reads_time_zone(std::string_view tz);

// The processor time (user and system) every thread of this process has
// used so far; zero when the host cannot tell. Linux counts it to the
// nanosecond; Windows in steps of its clock tick (about 16 ms).
std::chrono::nanoseconds processor_time();

// Stops using TZ: local time is then the system's own time zone (the
// Windows time zone; on Linux, /etc/localtime).
void use_system_time_zone();

}  // namespace talvenor
