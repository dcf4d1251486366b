// The host clock and local time, on Windows.
#include <stdlib.h>
#include <time.h>
#include <windows.h>

#include <cstdint>

#include "host/clock.h"

namespace talvenor {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool host_reads_time_zone(std::string_view tz) {
  // Three letters, then an optional offset [+|-]h[h][:mm[:ss]], then an
  // optional three-letter daylight name: "UTC", "EST5EDT", "IST-5:30".
  std::size_t i = 0;
  for (; i < 3; ++i) {
    if (i >= tz.size() || !is_letter(tz[i])) return false;
  }
  if (i < tz.size() && (tz[i] == '+' || tz[i] == '-')) ++i;
  std::size_t hours_end = i;
  while (hours_end < tz.size() && hours_end - i < 2 && is_digit(tz[hours_end])) ++hours_end;
  bool has_hours = hours_end > i;
  i = hours_end;
  for (int part = 0; part < 2 && has_hours && i < tz.size() && tz[i] == ':'; ++part) {
    if (i + 2 >= tz.size() || !is_digit(tz[i + 1]) || !is_digit(tz[i + 2])) return false;
    i += 3;
  }
  if (i == tz.size()) return true;
  if (tz.size() - i != 3) return false;
  return is_letter(tz[i]) && is_letter(tz[i + 1]) && is_letter(tz[i + 2]);
}

void use_system_time_zone() {
  _putenv_s("TZ", "");
  _tzset();
}

std::optional<std::tm> host_local_time(std::time_t instant) {
  std::tm out{};
  _tzset();
  if (localtime_s(&out, &instant) != 0) return std::nullopt;
  return out;
}

std::optional<long> utc_offset(std::time_t instant) {
  std::tm local{};
  _tzset();
  if (localtime_s(&local, &instant) != 0) return std::nullopt;
  // The local calendar time read as if it were UTC, less the instant.
  std::time_t as_utc = _mkgmtime(&local);
  if (as_utc == -1) return std::nullopt;
  return static_cast<long>(as_utc - instant);
}

std::chrono::nanoseconds processor_time() {
  FILETIME created, ended, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return {};
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return std::chrono::nanoseconds(static_cast<std::int64_t>((ticks(kernel) + ticks(user)) * 100));
}

}  // namespace talvenor
