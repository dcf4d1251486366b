// Steps 1 and 2 of turning a DOS path into a host path, and all three:
// the same on every host but for the parts each platform names.
#include "host/host_path.h"

namespace talvenor {

std::optional<std::string> map_dos_path(std::string_view dos_text, const EnvLookup& env) {
  // "." and ".." are resolved in the text first, so that a path never
  // leaves its drive and a lookup never goes through one folder per step.
  const std::string resolved = resolve_dot_components(dos_text);
  std::string_view dos_path = resolved;
  std::string host;
  if (std::optional<char> drive = dos_drive_letter(dos_path)) {
    std::string var = "TALVENOR_DRIVE_";
    var += *drive;
    std::optional<std::string> root = env(var);
    if (root && !root->empty()) {
      host = *root;
      // One separator between the folder and the rest: "X:\FILES" and
      // "X:FILES" both lead into it.
      bool separated = host.back() == '/' || host.back() == kHostSeparator ||
                       (dos_path.size() > 2 && (dos_path[2] == '\\' || dos_path[2] == '/'));
      if (!separated) host += kHostSeparator;
    } else {
      // DOSBox's disk image at that letter is never the host's own drive of
      // that name (Windows), which holds something else.
      bool image = env(std::string("TALVENOR_DISK_IMAGE_") + *drive).has_value();
      std::optional<std::string> own = image ? std::nullopt : unmapped_drive_root(dos_path[0]);
      if (!own) return std::nullopt;
      host = *own;
    }
    dos_path.remove_prefix(2);
  }
  host += host_path_text(dos_path);
  return host;
}

std::optional<std::string> resolve_dos_path(std::string_view dos_path, const EnvLookup& env) {
  std::optional<std::string> host = map_dos_path(dos_path, env);
  if (!host) return std::nullopt;
  return resolve_host_case(*host);
}

}  // namespace talvenor
