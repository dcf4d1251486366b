// Reading a written bulletin back in tests: its lines, and the visible
// columns of an ANSI line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvenor::testing {

// The lines of a bulletin file, each without its CR LF; a line without one
// fails the test.
inline std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(file.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The visible columns of an ANSI line: everything but the SGR sequences.
inline std::string visible(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      i = line.find('m', i);
      continue;
    }
    out += line[i];
  }
  return out;
}

}  // namespace talvenor::testing
