// Turns the flag sets of the three access filters into bit masks.
#pragma once

#include "control/run_settings.h"

namespace talvenor {

// Sets bit i of flag mask s where flag set s has an X at position i, for
// all three filters; every other bit is 0.
void build_flag_masks(RunSettings& settings);

}  // namespace talvenor
