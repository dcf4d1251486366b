// What a DOSBox configuration file says of the board's DOS machine: which
// host folder each drive is, which drives are disk images, and QUICK.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos/environment.h"

namespace talvenor {

struct DosboxDrive {
  std::string host_folder;  // empty for a disk image
  bool disk_image = false;  // imgmount: its files cannot be read from the host
  std::size_t line = 0;     // the configuration line that set it
};

struct DosboxVariable {
  std::string value;     // never empty: "SET NAME=" removes the variable
  std::size_t line = 0;  // the configuration line that set it
};

struct DosboxConfig {
  std::array<std::optional<DosboxDrive>, 26> drives;  // A: to Z:
  // The variables asked for that the SET lines leave set, by the names
  // they were asked by.
  std::map<std::string, DosboxVariable, std::less<>> variables;

  const DosboxVariable* variable(std::string_view name) const {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : &found->second;
  }
};

// The variables a run takes from the configuration unless it is told others.
inline constexpr std::string_view kDosboxQuickOnly[] = {"QUICK"};

// Reads the [autoexec] sections (all of them, in order) of a configuration
// file's text as DOSBox 0.74 runs them: "mount X PATH [options]" (any case;
// a leading '@', blanks after it allowed; PATH in double quotes or not; a
// leading '~' before '/' or '\' or alone is `home`, "~name" stays as
// written; a relative PATH is taken from `config_folder`;
// options such as -t cdrom, -label NAME, -freesize N before or after the
// drive and path do not matter), "mount -u X" (the mapping goes),
// "imgmount X ..." (a disk image) and "SET NAME=value" for each name in
// `variables` (its case does not matter; blanks at the end of the value
// are dropped, and "SET NAME=" with nothing after '=' removes it). A drive
// keeps its first mount until "mount -u" (DOSBox refuses to mount a drive
// twice); a later SET line for the same variable wins; every other line is
// passed over. A section line "[name]..." ends [autoexec] only when it names one
// of DOSBox's own sections (see is_dosbox_section); a later [autoexec]
// goes on with it. Comment lines start with '#'; CR LF line ends are read
// as LF.
DosboxConfig parse_dosbox_config(std::string_view text, const std::string& config_folder,
                                 const std::optional<std::string>& home,
                                 std::span<const std::string_view> variables = kDosboxQuickOnly);

// Whether DOSBox 0.74 knows a section of this name (in any case, no blank
// around it): only those end an [autoexec] section; any other "[...]" line
// is passed over and the lines after it still run.
bool is_dosbox_section(std::string_view name);

// The DOSBox configuration file a run reads: the --dosbox option's value
// when one was given, else TALVENOR_DOSBOX when it is set; either of them
// empty names none.
std::optional<std::string> chosen_dosbox_file(std::string_view option, const EnvLookup& env);

// The environment with the configuration's drives and variables under it:
// a TALVENOR_DRIVE_X or variable that is set is used as it is; otherwise
// the configuration's. A drive the configuration mounts as a disk image
// shows as TALVENOR_DISK_IMAGE_X (see unmapped_drive_reason).
EnvLookup environment_with_dosbox(EnvLookup env, DosboxConfig config);

}  // namespace talvenor
