// talvenor: the file-area statistics bulletin of a QuickBBS board.
//
// Makes the host's console, output and environment and hands them to the
// run driver.
#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/output.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  using namespace talvenor;
  FdOutput console_output(kStandardError);
  FdOutput standard_output(kStandardOutput);
  EnvLookup env = process_environment();
  Console console(console_output,
                  Console::wants_colour(is_terminal(kStandardError), env("NO_COLOR"), env("TERM")));
  ExitCode code;
  try {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    RunContext context{env, console, standard_output};
    code = run(args, context);
  } catch (const std::bad_alloc&) {
    standard_output.write("Not enough memory for buffers available.\n");
    code = ExitCode::kNoMemory;
  }
  console.restore();
  return static_cast<int>(code);
}
