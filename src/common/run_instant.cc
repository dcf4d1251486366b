// Choosing the run's instant and its local breakdown: the rules every host
// shares, on top of the host's own local time.
#include "common/run_instant.h"

#include <charconv>

#include "host/clock.h"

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

std::time_t current_time() { return std::time(nullptr); }

std::optional<std::tm> local_breakdown(std::time_t instant) {
  std::optional<std::tm> local = host_local_time(instant);
  // A time zone east of UTC can carry the last second of 9999 into 10000.
  if (!local || local->tm_year + 1900 < 0 || local->tm_year + 1900 > 9999) return std::nullopt;
  return local;
}

std::uint32_t shown_local_date(std::int64_t modified, std::time_t instant) {
  std::time_t shown = modified > instant ? instant : static_cast<std::time_t>(modified);
  std::optional<std::tm> local = local_breakdown(shown);
  if (!local) local = local_breakdown(instant);
  std::tm t = local.value_or(std::tm{});
  // local_breakdown() keeps the year within 0 to 9999.
  return static_cast<std::uint32_t>((t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
}

}  // namespace talvenor
