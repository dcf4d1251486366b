// Raw output to the standard handles, on Windows.
#include <windows.h>

#include "host/fd_output.h"
#include "host/write_all_windows.h"

namespace talvenor {
namespace {

HANDLE handle_of(int fd) {
  return GetStdHandle(fd == kStandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

void FdOutput::write(std::string_view bytes) {
  HANDLE h = handle_of(fd_);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  // Standard output ends its lines in CR LF, as the DOS program's did; so
  // does the console's log form (standard error that is no console), so
  // that "talvenor.exe > log 2>&1" has one kind of line end.
  static const bool error_is_console = is_terminal(kStandardError);
  bool crlf = fd_ == kStandardOutput || !error_is_console;
  bool written = crlf ? write_all_crlf(h, bytes) : write_all(h, bytes);
  if (!written) failed_ = true;
}

bool is_terminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(handle_of(fd), &mode) != 0;
}

}  // namespace talvenor
