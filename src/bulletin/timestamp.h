// The time stamp of the bulletins.
#pragma once

#include <ctime>
#include <string>

namespace talvenor {

// "Tue Mar 05, 1991  14:07:09": always 26 characters for a year of four
// digits.
std::string format_timestamp(const std::tm& local);

}  // namespace talvenor
