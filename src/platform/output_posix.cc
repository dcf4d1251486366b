// Raw output to file descriptors, on a POSIX host.
#include <unistd.h>

#include "platform/output.h"
#include "platform/write_all_posix.h"

namespace talvenor {

void FdOutput::write(std::string_view bytes) {
  if (!write_all(fd_, bytes)) failed_ = true;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace talvenor
