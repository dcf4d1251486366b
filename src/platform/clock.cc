#include "platform/clock.h"

#include <charconv>
#include <string>

namespace talvenor {

std::time_t run_instant(const EnvLookup& env) {
  if (std::optional<std::string> epoch = env("SOURCE_DATE_EPOCH")) {
    const std::string& text = *epoch;
    long long seconds = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, seconds);
    if (ec == std::errc() && end == last && !text.empty() && seconds >= 0) {
      return static_cast<std::time_t>(seconds);
    }
  }
  return std::time(nullptr);
}

std::tm local_breakdown(std::time_t instant) {
  std::tm out{};
  ::tzset();
  ::localtime_r(&instant, &out);
  return out;
}

}  // namespace talvenor
