// The process-facing pieces of the host layer: environment and raw output.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/environment.h"
#include "platform/output.h"

namespace talvenor {

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy. A
    // variable set to nothing gives an empty string, not nullopt.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

EnvLookup fixed_environment(std::map<std::string, std::string, std::less<>> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    // The map's std::less<> lets find take the string_view without building a string.
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

void FdOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // One call may take only part: of 10 bytes with 4 taken, the loop goes on with the last 6. An
    // error other than EINTR drops the rest.
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace talvenor
