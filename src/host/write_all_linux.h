// Writing a whole byte string to a descriptor, on Linux: for the
// host layer's own files only.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace talvenor {

// Writes every byte, again after EINTR; false when a write fails or writes
// nothing. Async-signal-safe.
inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace talvenor
