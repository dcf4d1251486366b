/*
 * Puts a record back to its defaults but keeps its bulletin path.
 */
#include "control/run_settings.h"

namespace talvenor {

void set_default_settings(RunSettings& settings) {
  // Saved first, as the assignment below would reset it to BULLET01.
  std::string path = std::move(settings.bulletin_path);
  settings = RunSettings{};
  settings.bulletin_path = std::move(path);
  for (std::size_t n = 0; n < RunSettings::kColourCount; ++n) {
    settings.colours[n].colour_number = kDefaultColours[n];
  }
  settings.background = 0;
  settings.footer_colour.colour_number = kFooterColour;
}

}  // namespace talvenor
