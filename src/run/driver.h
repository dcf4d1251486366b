// The run driver: the fixed order of one run, from banner to exit code.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/exit_code.h"
#include "dos/console.h"
#include "dos/environment.h"
#include "dos/output.h"
#include "host/file_replace.h"

namespace talvenor {

struct RunContext {
  EnvLookup env;
  Console& console;
  Output& standard_output;
  bool utf8 = false;  // the locale's character set is UTF-8 (for --check's texts)
  // How long the writer waits for another run's lock and for a program
  // that holds a file of the run open (tests shorten it).
  std::chrono::milliseconds file_wait = kLockWait;
};

// Runs the whole program on the words after its name; returns the exit code.
ExitCode run(const std::vector<std::string>& args, RunContext& context);

}  // namespace talvenor
