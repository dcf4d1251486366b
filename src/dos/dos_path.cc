#include "dos/dos_path.h"

#include "dos/ascii.h"

namespace talvenor {

std::optional<char> dos_drive_letter(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return std::nullopt;
  char c = dos_path[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
  return ascii_upper(c);
}

std::string unmapped_drive_reason(std::string_view dos_path, const EnvLookup& env) {
  std::optional<char> drive = dos_drive_letter(dos_path);
  if (!drive) return {};
  bool image = env(std::string("TALVENOR_DISK_IMAGE_") + *drive).has_value();
  return std::string("drive ") + *drive + (image ? ": is a disk image" : ": is not mapped");
}

bool names_creatable_file(std::string_view dos_path) {
  std::string_view name = dos_path.substr(dos_path.find_last_of("\\/:") + 1);
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  return !name.substr(0, name.rfind('.')).empty();
}

}  // namespace talvenor
