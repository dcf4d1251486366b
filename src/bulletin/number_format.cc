/*
 * Groups a digit string in threes from the right, then pads it on the left.
 */
#include "bulletin/number_format.h"

namespace talvenor {

std::string group_digits(std::string_view digits, std::size_t width) {
  std::string grouped;
  std::size_t n = digits.size();
  if (n >= 4) {
    // The leading group has 1 to 3 digits: 7 digits give 1, 6 give 3.
    std::size_t first = (n - 1) % 3 + 1;
    grouped.reserve(n + n / 3);
    grouped.append(digits.substr(0, first));
    for (std::size_t i = first; i < n; i += 3) {
      grouped += ',';
      grouped.append(digits.substr(i, 3));
    }
  } else {
    grouped = std::string(digits);
  }
  if (grouped.size() < width) grouped.insert(0, width - grouped.size(), ' ');
  return grouped;
}

}  // namespace talvenor
