// Turns the colour numbers of RunSettings into ANSI SGR sequences.
#pragma once

#include <cstdint>

#include "control/run_settings.h"

namespace talvenor {

// Fills the sgr text of COLOR0 to COLOR10 and of the footer from their
// colour numbers and the background colour.
void build_colour_sequences(RunSettings& settings);

// The SGR background code of a background colour number: 40 to 47 for 0
// to 7, the number itself from 8 on.
std::uint16_t background_code(std::uint16_t background);

}  // namespace talvenor
