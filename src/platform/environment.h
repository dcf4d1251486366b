// Environment lookups. Every stage asks through an EnvLookup, so tests can
// hand in a map and never touch the process environment.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace talvenor {

// Returns the value of a variable, or nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The environment of this process.
EnvLookup process_environment();

// Whether the locale's character set (LC_CTYPE, from the environment) is
// UTF-8. The program itself keeps working in the C locale.
bool locale_is_utf8();

// Whether bytes 80h to 9Fh may act as control codes where the console and
// standard output are shown: outside a UTF-8 locale on POSIX hosts (9Bh is
// CSI to some terminals); never on Windows, whose console shows code page
// 437, where they are letters.
bool c1_bytes_are_controls();

// A fixed environment, for tests.
EnvLookup fixed_environment(std::map<std::string, std::string, std::less<>> vars);

}  // namespace talvenor
