// Writing a whole byte string to a handle, on Windows: for the host layer's
// own files only.
#pragma once

#include <windows.h>

#include <string_view>

namespace talvenor {

// Writes every byte; false when a write fails or writes nothing.
inline bool write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The same with every LF written as CR LF, as DOS wrote standard output;
// without building a copy, so that it serves when memory has run out.
inline bool write_all_crlf(HANDLE h, std::string_view bytes) {
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n')) {
    if (!write_all(h, bytes.substr(0, lf)) || !write_all(h, "\r\n")) return false;
    bytes.remove_prefix(lf + 1);
  }
  return write_all(h, bytes);
}

}  // namespace talvenor
