// What a DOSBox configuration file says of the board's DOS machine: which
// host folder each drive is, which drives are disk images, and QUICK.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dos/environment.h"

namespace talvenor {

struct DosboxDrive {
  std::string host_folder;  // empty for a disk image
  bool disk_image = false;  // imgmount: its files cannot be read from the host
  std::size_t line = 0;     // the configuration line that set it
};

struct DosboxConfig {
  std::array<std::optional<DosboxDrive>, 26> drives;  // A: to Z:
  std::optional<std::string> quick;                   // SET QUICK=
  std::size_t quick_line = 0;
};

// Reads the [autoexec] sections (all of them, in order) of a configuration
// file's text: "mount X PATH [options]" (any case; a leading '@'; PATH in
// double quotes or not; a leading '~' is `home`; a relative PATH is taken
// from `config_folder`; options such as -t cdrom, -label NAME, -freesize N
// before or after the drive and path do not matter), "mount -u X" (the
// mapping goes), "imgmount X ..." (a disk image) and "SET QUICK=value". A
// later line for the same drive or variable wins; every other line, and
// every other section, is passed over. Comment lines start with '#'; CR LF
// line ends are read as LF.
DosboxConfig parse_dosbox_config(std::string_view text, const std::string& config_folder,
                                 const std::optional<std::string>& home);

// The environment with the configuration's drives and QUICK under it: a
// TALVENOR_DRIVE_X or QUICK that is set is used as it is; otherwise the
// configuration's. A drive the configuration mounts as a disk image shows
// as TALVENOR_DISK_IMAGE_X (see unmapped_drive_reason).
EnvLookup environment_with_dosbox(EnvLookup env, DosboxConfig config);

}  // namespace talvenor
