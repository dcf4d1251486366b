// Turns the colour numbers of RunSettings into ANSI SGR sequences.
#pragma once

#include "control/run_settings.h"

namespace talvenor {

// Fills the sgr text of COLOR0 to COLOR10 and of the footer from their
// colour numbers and the background colour.
void build_colour_sequences(RunSettings& settings);

}  // namespace talvenor
