// The time stamp of the bulletins.
#pragma once

#include <ctime>
#include <string>

namespace talvenor {

// "Tue Mar 05, 1991  14:07:09": always 26 characters for a year of four
// digits.
std::string format_timestamp(const std::tm& local);

// ISO 8601 with the offset from UTC: "1991-03-05T14:07:09+00:00".
std::string format_iso8601(const std::tm& local, long utc_offset_seconds);

}  // namespace talvenor
