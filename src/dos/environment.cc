// Environment lookups that do not touch the process: for tests.
#include "dos/environment.h"

namespace talvenor {

EnvLookup fixed_environment(std::map<std::string, std::string, std::less<>> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace talvenor
