#include "bulletin/number_format.h"

#include <cstdio>

namespace talvenor {

std::string group_digits(std::string_view digits, std::size_t width) {
  std::string grouped;
  std::size_t n = digits.size();
  if (n >= 4) {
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

std::string format_timestamp(const std::tm& local) {
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d, %04d  %02d:%02d:%02d",
                kDays[(local.tm_wday % 7 + 7) % 7], kMonths[(local.tm_mon % 12 + 12) % 12],
                local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace talvenor
