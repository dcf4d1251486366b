#include "control/load_settings.h"

#include "control/colour.h"
#include "control/control_file.h"
#include "control/flag_masks.h"

namespace talvenor {
namespace {

void derive(RunSettings& settings) {
  build_colour_sequences(settings);
  build_flag_masks(settings);
}

}  // namespace

StageResult load_run_settings(const std::string& control_file_name, const EnvLookup& env,
                              RunSettings& settings, const InputVerdict& verdict,
                              ControlNotes* notes) {
  settings = RunSettings{};
  if (StageResult r = read_control_file(settings, control_file_name, env, verdict, notes)) {
    return r;
  }
  derive(settings);
  return std::nullopt;
}

RunSettings run_settings_from_text(std::string_view control_text) {
  RunSettings settings;
  read_control_text(settings, control_text);
  derive(settings);
  return settings;
}

}  // namespace talvenor
