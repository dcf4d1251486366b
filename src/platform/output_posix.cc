// Raw output to file descriptors, on a POSIX host.
#include <unistd.h>

#include <cerrno>

#include "platform/output.h"

namespace talvenor {

void FdOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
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
