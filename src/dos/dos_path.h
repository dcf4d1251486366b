// Rules of DOS path texts that need no host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/environment.h"

namespace talvenor {

// The drive letter of a DOS path ("C:\\FILES", "c:FILES"), upper-cased;
// nullopt when the path has no drive prefix.
std::optional<char> dos_drive_letter(std::string_view dos_path);

// Why a path on an unmapped drive cannot be reached: "drive X: is not
// mapped", or "drive X: is a disk image" where the emulator mounts an image
// there (TALVENOR_DISK_IMAGE_X is set); empty for a path without a drive.
std::string unmapped_drive_reason(std::string_view dos_path, const EnvLookup& env);

// The DOS path with its "." and ".." components resolved in the text, as
// DOS resolves them: "." goes, ".." takes the component before it away,
// and a ".." at the root (of a drive, of "\\", of "C:" that leads into
// the drive's root) stays there. Only a path without drive or root keeps
// the ".." it begins with. A path without such components is returned as
// it is; else its components are joined by backslashes, a trailing one
// kept. "C:\\BIG\\X\\..\\X\\.." is C:\\BIG, "C:\\..\\..\\QBBS" is C:\\QBBS.
// So no path makes a lookup go through one folder once per step.
std::string resolve_dot_components(std::string_view dos_path);

// Whether a DOS path names a file that can be created: its name (after the
// last backslash, slash or drive colon, before the extension) is not
// empty and holds no wildcard. "C:.ASC", ".ASC" and "*.ASC" do not.
bool names_creatable_file(std::string_view dos_path);

}  // namespace talvenor
