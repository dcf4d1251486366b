/*
 * Turns DOS paths into host paths: a drive prefix gives way to a folder named in the environment
 * or to the host's own root for that drive, and the rest is converted to host form. A separate
 * step looks up the letter case.
 */
#include "platform/dos_path.h"

#include "platform/ascii.h"

namespace talvenor {

namespace {

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::string> map_dos_path(std::string_view dos_path, const EnvLookup& env) {
  std::string host;
  if (dos_path.size() >= 2 && is_drive_letter(dos_path[0]) && dos_path[1] == ':') {
    std::string var = "TALVENOR_DRIVE_";
    var += ascii_upper(dos_path[0]);
    std::optional<std::string> root = env(var);
    // An empty variable counts as unset.
    if (root && !root->empty()) {
      host = *root;
      // One separator between the folder and the rest: "X:\FILES" and
      // "X:FILES" both lead into it.
      bool separated = host.back() == '/' || host.back() == kHostSeparator ||
                       (dos_path.size() > 2 && (dos_path[2] == '\\' || dos_path[2] == '/'));
      if (!separated) host += kHostSeparator;
    } else if (std::optional<std::string> own = unmapped_drive_root(dos_path[0])) {
      host = *own;
    } else {
      return std::nullopt;
    }
    dos_path.remove_prefix(2);
  }
  host += host_path_text(dos_path);
  return host;
}

bool names_creatable_file(std::string_view dos_path) {
  // Without a separator, npos + 1 wraps to 0 and the whole path is the name.
  std::string_view name = dos_path.substr(dos_path.find_last_of("\\/:") + 1);
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  // The part before the last dot must not be empty: ".ASC" is refused, "A.ASC" and "A" pass.
  return !name.substr(0, name.rfind('.')).empty();
}

std::optional<std::string> resolve_dos_path(std::string_view dos_path, const EnvLookup& env) {
  std::optional<std::string> host = map_dos_path(dos_path, env);
  if (!host) return std::nullopt;
  return resolve_host_case(*host);
}

}  // namespace talvenor
