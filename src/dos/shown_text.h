// Texts from outside the program as the console and standard output show
// them.
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

// An area name, a file name or a path as it may be shown: every byte 00h
// to 1Fh and 7Fh becomes '?', so that no such text can move the cursor,
// retitle a terminal or clear a log reader's screen. The bulletins keep
// every byte as it is.
inline std::string shown_text(std::string_view outside) {
  std::string out(outside);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = '?';
  }
  return out;
}

}  // namespace talvenor
