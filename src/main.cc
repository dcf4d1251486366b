// talvenor: the file-area statistics bulletin of a QuickBBS board.
//
// Makes the host's console, output and environment and hands them to the
// run driver.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/output.h"
#include "platform/process.h"
#include "run/driver.h"

namespace {

constexpr std::string_view kOutOfMemory = "Not enough memory for buffers available.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace talvenor;
  prepare_process(kOutOfMemory);
  FdOutput console_output(kStandardError);
  FdOutput standard_output(kStandardOutput);
  EnvLookup env = process_environment();
  Console::Options console_options;
  console_options.form =
      Console::form_for(is_terminal(kStandardError), env("NO_COLOR"), env("TERM"));
  console_options.utf8 = locale_is_utf8();
  Console console(console_output, console_options);
  ExitCode code;
  try {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    RunContext context{env, console, standard_output};
    code = run(args, context);
  } catch (const std::bad_alloc&) {
    standard_output.write(kOutOfMemory);
    code = ExitCode::kNoMemory;
  }
  console.restore();
  return static_cast<int>(code);
}
