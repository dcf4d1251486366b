// Raw output to file descriptors, on Linux.
#include <unistd.h>

#include "host/fd_output.h"
#include "host/write_all_linux.h"

namespace talvenor {

void FdOutput::write(std::string_view bytes) {
  if (!write_all(fd_, bytes)) failed_ = true;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace talvenor
