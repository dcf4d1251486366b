// The host's clock services: its local time and the offset from UTC.
#pragma once

#include <ctime>
#include <optional>

namespace talvenor {

// The host's local calendar time of `instant` (TZ applies); nullopt when
// it cannot convert it.
std::optional<std::tm> host_local_time(std::time_t instant);

// The local time's offset from UTC at `instant`, in seconds east of UTC
// (TZ applies); nullopt when the host cannot tell.
std::optional<long> utc_offset(std::time_t instant);

}  // namespace talvenor
