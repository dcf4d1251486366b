// The environment of this process, on a POSIX host.
#include <cstdlib>

#include "platform/environment.h"

namespace talvenor {

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace talvenor
