// The run driver: the fixed order of one run, from banner to exit code.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/output.h"
#include "run/console.h"
#include "run/exit_code.h"

namespace talvenor {

struct RunContext {
  EnvLookup env;
  Console& console;
  Output& standard_output;
};

// Runs the whole program on the words after its name; returns the exit code.
ExitCode run(const std::vector<std::string>& args, RunContext& context);

// The figure of "Allocated %luK bytes for buffers.": the working storage
// of the run in thousands of bytes, plus one.
unsigned long allocated_kilobytes(unsigned long bytes);

}  // namespace talvenor
