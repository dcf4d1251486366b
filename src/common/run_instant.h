// The run's instant and its local breakdown.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace talvenor {

// The latest instant SOURCE_DATE_EPOCH may name: the last second of 9999.
inline constexpr std::time_t kLastEpochSecond = 253402300799;

// The instant the bulletins are stamped with.
struct RunInstant {
  std::time_t seconds = 0;
  bool epoch_malformed = false;  // SOURCE_DATE_EPOCH was set but is no valid time
};

// The value of SOURCE_DATE_EPOCH when it is a decimal number of seconds
// from 0 to kLastEpochSecond, so that a bulletin can be reproduced; `now`
// otherwise, marked malformed when the variable was set at all.
RunInstant choose_run_instant(const std::optional<std::string>& source_date_epoch, std::time_t now);

// The current time.
std::time_t current_time();

// Local calendar time of `instant` (TZ applies); nullopt when the host
// cannot convert it or its year has no four-digit form.
std::optional<std::tm> local_breakdown(std::time_t instant);

// The local date a file modified at `modified` is shown with, as the
// number YYYYMMDD: a time after `instant` has the instant's date, and one
// that cannot be broken down the instant's; where neither can, that of an
// empty breakdown (19000100).
std::uint32_t shown_local_date(std::int64_t modified, std::time_t instant);

}  // namespace talvenor
