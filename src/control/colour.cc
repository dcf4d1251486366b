#include "control/colour.h"

#include <cstdio>

#include "dos/console.h"

namespace talvenor {

namespace {

// The SGR background code of a background colour number: 40 to 47 for 0
// to 7, the number itself from 8 on.
std::uint16_t background_code(std::uint16_t background) {
  if (background >= 8) return background;
  return static_cast<std::uint16_t>(40 + kAnsiColourOfPc[background]);
}

}  // namespace

void build_colour_sequences(RunSettings& settings) {
  const int background = static_cast<std::int16_t>(background_code(settings.background));
  // Shared by every conversion: a number of 16 or more keeps the intensity
  // of the colour converted before it.
  int intensity = 1;
  auto convert = [&](ColourSetting& colour) {
    unsigned n = colour.colour_number;
    int foreground;
    if (n < 16) {
      intensity = n >= 8 ? 1 : 0;
      foreground = 30 + kAnsiColourOfPc[n & 7];
    } else {
      foreground = static_cast<std::int16_t>(n);
    }
    char sgr[24];
    std::snprintf(sgr, sizeof sgr, "\x1b[%d;%d;%dm", intensity, foreground, background);
    colour.sgr = sgr;
  };
  for (ColourSetting& colour : settings.colours) convert(colour);
  convert(settings.footer_colour);
}

}  // namespace talvenor
