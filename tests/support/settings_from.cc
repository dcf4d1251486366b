/*
 * Builds settings from control text in memory by passing one RunSettings through four calls,
 * defaults first and the colour and mask builds last.
 */
#include "settings_from.h"

#include "areas/area_selection.h"
#include "control/colour.h"
#include "control/control_file.h"

namespace talvenor::testing {

RunSettings settings_from(std::string_view control_text) {
  RunSettings settings;
  set_default_settings(settings);
  read_control_text(settings, control_text);
  build_colour_sequences(settings);
  build_flag_masks(settings);
  return settings;
}

}  // namespace talvenor::testing
