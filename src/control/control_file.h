// The control file: a DOS text file of keyword lines applied to RunSettings.
#pragma once

#include <string>
#include <string_view>

#include "control/run_settings.h"
#include "platform/environment.h"
#include "run/exit_code.h"

namespace talvenor {

// Opens the control file (a DOS path) and applies it. Fails with
// "Error Opening Control File - %s." and exit code 3 when it cannot be
// opened.
StageResult read_control_file(RunSettings& settings, const std::string& control_file_name,
                              const EnvLookup& env);

// Applies the bytes of a control file as read_control_file does once the
// file is open: bulletin_path becomes "BULLET01", then every line applies.
void read_control_text(RunSettings& settings, std::string_view file_bytes);

// Applies one line as read (its line feed included when it had one).
void apply_control_line(RunSettings& settings, std::string line);

}  // namespace talvenor
