// From a control file to finished RunSettings: the one way the run and the
// tests obtain them.
#pragma once

#include <string>
#include <string_view>

#include "common/exit_code.h"
#include "control/control_file.h"
#include "control/run_settings.h"
#include "dos/environment.h"
#include "host/files.h"

namespace talvenor {

// The control-file stages in their order: read_control_file applies the
// file to the defaults, then build_colour_sequences and build_flag_masks
// derive the colour texts and flag masks. `settings` is finished when the
// result is empty; on failure the Fatal is read_control_file's.
// `verdict` is the judge's word on the control file (see
// BoardIdentityJudge): refused, it fails as a file that cannot be opened.
StageResult load_run_settings(const std::string& control_file_name, const EnvLookup& env,
                              RunSettings& settings, const InputVerdict& verdict = {},
                              ControlNotes* notes = nullptr);

// The same stages on the bytes of a control file, for tests and fuzzing.
RunSettings run_settings_from_text(std::string_view control_text);

}  // namespace talvenor
