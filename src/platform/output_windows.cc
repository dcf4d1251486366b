// Raw output to the standard handles, on Windows.
#include <windows.h>

#include "platform/output.h"

namespace talvenor {
namespace {

HANDLE handle_of(int fd) {
  return GetStdHandle(fd == kStandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

void FdOutput::write(std::string_view bytes) {
  HANDLE h = handle_of(fd_);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  std::string text;
  if (fd_ == kStandardOutput) {
    // Standard output ends its lines in CR LF, as the DOS program's did.
    for (char c : bytes) {
      if (c == '\n') text += '\r';
      text += c;
    }
    bytes = text;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

bool is_terminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(handle_of(fd), &mode) != 0;
}

}  // namespace talvenor
