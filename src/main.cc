// talvenor: the file-area statistics bulletin of a QuickBBS board.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/output.h"
#include "run/console.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  using namespace talvenor;
  FdOutput console_output(STDERR_FILENO);
  FdOutput standard_output(STDOUT_FILENO);
  Console console(console_output,
                  Console::wants_colour(is_terminal(STDERR_FILENO), std::getenv("NO_COLOR"),
                                        std::getenv("TERM")));
  ExitCode code;
  try {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    RunContext context{process_environment(), console, standard_output};
    code = run(args, context);
  } catch (const std::bad_alloc&) {
    standard_output.write("Not enough memory for buffers available.\n");
    code = ExitCode::kNoMemory;
  }
  console.restore();
  return static_cast<int>(code);
}
