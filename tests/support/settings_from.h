// RunSettings as the run driver prepares them from a control text: for
// tests of the stages that read the settings.
#pragma once

#include <string_view>

#include "control/run_settings.h"

namespace talvenor::testing {

// Defaults, then the control text, then the colour sequences and the flag
// masks, in the driver's order.
RunSettings settings_from(std::string_view control_text);

}  // namespace talvenor::testing
