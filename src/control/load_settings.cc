/*
 * Applies a control file, or its text, to default settings and then derives the colour texts, flag
 * masks and new-files path. Both ways in end in derive, which needs the values already read.
 */
#include "control/load_settings.h"

#include "control/colour.h"
#include "control/control_file.h"
#include "control/flag_masks.h"

namespace talvenor {
namespace {

// The new-files bulletins' DOS path: NEWPATH, else PATH up to its last
// '\\' or drive colon followed by NEWFILES; none without NEWFILES.
void settle_new_files_path(RunSettings& settings) {
  if (!settings.new_files_days) {
    settings.new_path.clear();
    return;
  }
  if (!settings.new_path.empty()) return;
  const std::string& path = settings.bulletin_path;
  std::size_t cut = path.find_last_of('\\');
  std::size_t folder_end = cut == std::string::npos ? 0 : cut + 1;
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // "C:BULLET01" has no backslash, so folder_end is 0; raising it to 2 keeps the drive and gives
  // "C:NEWFILES".
  if (drive && folder_end < 2) folder_end = 2;
  settings.new_path = path.substr(0, folder_end) + "NEWFILES";
}

void derive(RunSettings& settings) {
  build_colour_sequences(settings);
  build_flag_masks(settings);
  settle_new_files_path(settings);
}

}  // namespace

StageResult load_run_settings(const std::string& control_file_name, const EnvLookup& env,
                              RunSettings& settings, const InputVerdict& verdict,
                              ControlNotes* notes) {
  settings = RunSettings{};
  // A result that holds a value is a failure: it returns before derive, so the settings stay
  // unfinished.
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
