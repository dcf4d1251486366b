// Comma-grouped numbers of the bulletins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvenor {

// Puts a comma before every group of three digits counted from the right
// (numbers of 4 digits and more) and right-justifies the result in `width`
// columns with blanks; a longer result is never cut.
std::string group_digits(std::string_view digits, std::size_t width);

// group_digits of a number's decimal text.
inline std::string group_number(std::uint64_t value, std::size_t width) {
  return group_digits(std::to_string(value), width);
}

}  // namespace talvenor
