// The command line: the DOS words ("-?", "-F name" / "-f name", at most
// two) and the long options a Unix user types, which are taken out first.
#pragma once

#include <optional>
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
  std::string text;                 // the whole standard-output message
  std::string not_understood = {};  // the first word that is no argument, for the console
  // For a long option that takes a value given without '=' ("--dosbox
  // FILE"): how to write it, "--dosbox=FILE".
  std::string written_as = {};
};
using CommandLine = std::variant<ShowUsage, UseControlFile, CommandLineError>;

// The long options.
struct HostOptions {
  bool help = false;                            // --help
  bool version = false;                         // --version
  bool quiet = false;                           // --quiet
  bool check = false;                           // --check
  bool strict = false;                          // --strict
  std::optional<unsigned> jobs = std::nullopt;  // --jobs=N
  std::string dosbox = {};                      // --dosbox=FILE (empty: not given)
};

struct ParsedCommandLine {
  HostOptions options;
  CommandLine dos;
};

// `args` are the words after the program's name. A word after -F or -f is
// always a file name; any other word starting with "--" that is no long
// option (and --jobs= with anything but a whole number from 1) stays among
// the DOS words, where it is an invalid argument. A bare "--dosbox" or
// "--jobs" among the words of an error is named with how to write it.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace talvenor
