// Exit codes and the fatal outcome a stage hands to the driver.
#pragma once

#include <optional>
#include <string>

namespace talvenor {

enum class ExitCode : int {
  kSuccess = 0,      // bulletins written, no area selected, or -? given
  kNoMemory = 1,     // working storage could not be obtained
  kCommandLine = 2,  // bad command line
  kFile = 3,         // a file could not be opened, read or written
};

// Where a message goes: the colour console or plain standard output.
enum class Route { kConsole, kStdout };

// A failure that ends the run. `text` holds the whole message with its
// control characters; the driver writes it to `route` and exits with `code`.
// A `reason`, when known, follows on a console line of its own
// ("Reason: %s."), so that a sysop reading the log knows what to mend.
struct Fatal {
  ExitCode code;
  Route route;
  std::string text;
  std::string reason = {};
};

// What a stage that can fail returns: nothing, or the end of the run.
using StageResult = std::optional<Fatal>;

}  // namespace talvenor
