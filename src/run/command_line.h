// The command line: at most two arguments, "-?" or "-F name" / "-f name".
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace talvenor {

inline constexpr char kDefaultControlFile[] = "TALVENOR.CTL";

struct ShowUsage {};
struct UseControlFile {
  std::string name;  // upper-cased as DOS does
  bool switched;     // -F was given
};
struct CommandLineError {
  std::string text;  // the whole standard-output message
};

using CommandLine = std::variant<ShowUsage, UseControlFile, CommandLineError>;

// `args` are the words after the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace talvenor
