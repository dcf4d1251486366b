// The time stamp of the bulletins.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace talvenor {

// "Tue Mar 05, 1991  14:07:09": always 26 characters for a year of four
// digits.
std::string format_timestamp(const std::tm& local);

// ISO 8601 with the offset from UTC: "1991-03-05T14:07:09+00:00".
std::string format_iso8601(const std::tm& local, long utc_offset_seconds);

// The census record's time of `instant`: the local time with its offset
// when the offset is a whole number of minutes below 24 hours (ISO 8601 has
// no other), otherwise the instant in UTC, "1991-03-05T14:07:09Z", so that
// a strange TZ never gives a wrong or invalid time.
std::string iso8601_of_instant(std::time_t instant, const std::tm& local,
                               std::optional<long> utc_offset_seconds);

}  // namespace talvenor
