// The host's byte sinks: the process's standard output and error.
#pragma once

#include <string_view>

#include "dos/output.h"

namespace talvenor {

// Writes straight to a file descriptor, unbuffered, so progress shows at once.
class FdOutput final : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;
  // Whether a write has failed (a full disk, a closed pipe, a full device).
  bool failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

// The descriptors of the two routes.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Whether the descriptor is a terminal.
bool is_terminal(int fd);

}  // namespace talvenor
