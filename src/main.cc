// talvenor: the file-area statistics bulletin of a QuickBBS board.
//
// Makes the host's console, output and environment and hands them to the
// run driver.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "dos/console.h"
#include "host/environment.h"
#include "host/fd_output.h"
#include "host/process.h"
#include "run/driver.h"

namespace {

constexpr std::string_view kOutOfMemory = "Not enough memory for buffers available.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace talvenor;
  prepare_process(kOutOfMemory);
  FdOutput console_output(kStandardError);
  FdOutput standard_output(kStandardOutput);
  C1SafeOutput c1_safe_output(standard_output);
  const bool c1_controls = c1_bytes_are_controls();
  Output* shown_output = &standard_output;
  if (c1_controls) shown_output = &c1_safe_output;
  EnvLookup env = process_environment();
  Console::Options console_options;
  console_options.form = Console::form_for(is_terminal(kStandardError), console_takes_escapes(),
                                           env("NO_COLOR"), env("TERM"));
  console_options.utf8 = locale_is_utf8();
  console_options.c1_controls = c1_controls;
  Console console(console_output, console_options);
  ExitCode code;
  try {
    std::vector<std::string> args = command_line_words(argc, argv);
    RunContext context{env, console, *shown_output, console_options.utf8};
    code = run(args, context);
  } catch (const std::bad_alloc&) {
    shown_output->write(kOutOfMemory);
    code = ExitCode::kNoMemory;
  }
  // Standard output that could not be written is a failure, never a
  // success: a report or a help text lost on a full disk must show.
  if (standard_output.failed()) {
    console.warning("Write error on standard output.");
    if (code == ExitCode::kSuccess) code = ExitCode::kFile;
  }
  console.restore();
  return static_cast<int>(code);
}
