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

// A fixed environment, for tests.
EnvLookup fixed_environment(std::map<std::string, std::string, std::less<>> vars);

}  // namespace talvenor
