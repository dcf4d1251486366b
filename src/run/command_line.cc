#include "run/command_line.h"

#include "platform/ascii.h"

namespace talvenor {

CommandLine parse_command_line(const std::vector<std::string>& args) {
  // The count is checked before any word is looked at, so "-? a b" fails.
  if (args.size() > 2) return CommandLineError{"\n\aError:  Invalid Number of Arguments.\n"};
  UseControlFile result{kDefaultControlFile, false};
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i] == "-?") return ShowUsage{};
    if (args[i] != "-F" && args[i] != "-f") {
      return CommandLineError{"\n\aError: Invalid Arguments in Command Line.\n"};
    }
    if (i + 1 >= args.size())
      return CommandLineError{"\n\aError:  Filename Argument is Missing!.\n"};
    // Whatever follows -F is the name, even "-?".
    result = UseControlFile{ascii_upper(args[i + 1]), true};
  }
  return result;
}

}  // namespace talvenor
