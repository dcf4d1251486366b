// Choosing the run's instant: no host call, so tests need no clock.
#include "platform/clock.h"

#include <charconv>

namespace talvenor {

RunInstant choose_run_instant(const std::optional<std::string>& source_date_epoch,
                              std::time_t now) {
  if (!source_date_epoch) return {now, false};
  const std::string& text = *source_date_epoch;
  // Digits only: from_chars alone would take a sign.
  bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  long long seconds = 0;
  if (digits) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec == std::errc() && end == text.data() + text.size() && seconds <= kLastEpochSecond) {
      return {static_cast<std::time_t>(seconds), false};
    }
  }
  return {now, true};
}

}  // namespace talvenor
