// The run's instant and its local breakdown.
#pragma once

#include <ctime>

#include "platform/environment.h"

namespace talvenor {

// SOURCE_DATE_EPOCH (decimal seconds since 1970) when it is set and valid,
// so that a bulletin can be reproduced; the current time otherwise.
std::time_t run_instant(const EnvLookup& env);

// Local calendar time of `instant` (TZ applies).
std::tm local_breakdown(std::time_t instant);

}  // namespace talvenor
