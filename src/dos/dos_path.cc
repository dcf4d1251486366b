#include "dos/dos_path.h"

#include <vector>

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

std::string resolve_dot_components(std::string_view dos_path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  std::string_view prefix = dos_drive_letter(dos_path) ? dos_path.substr(0, 2) : std::string_view();
  std::string_view rest = dos_path.substr(prefix.size());
  bool rooted = !prefix.empty() || (!rest.empty() && separator(rest[0]));
  bool trailing = !rest.empty() && separator(rest.back());
  std::vector<std::string_view> kept;
  std::size_t leading_up = 0;  // ".." that a path without a root begins with
  bool any = false;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && !separator(rest[end])) ++end;
    std::string_view part = rest.substr(pos, end - pos);
    if (part == ".") {
      any = true;
    } else if (part == "..") {
      any = true;
      if (!kept.empty()) {
        kept.pop_back();
      } else if (!rooted) {
        ++leading_up;
      }
    } else if (!part.empty()) {
      kept.push_back(part);
    }
    pos = end + 1;
  }
  if (!any) return std::string(dos_path);
  std::string out(prefix);
  // A root written with two separators (a share's name on Windows) keeps
  // both.
  if (!rest.empty() && separator(rest[0]))
    out += rest.substr(0, rest.size() > 1 && separator(rest[1]) ? 2 : 1);
  bool first = true;
  auto add = [&](std::string_view part) {
    if (!first) out += '\\';
    out += part;
    first = false;
  };
  // A path without a drive or root never gains one: a first component
  // such as "D:" keeps a ".\" before it.
  if (!rooted && leading_up == 0 && !kept.empty() && dos_drive_letter(kept.front())) add(".");
  for (std::size_t i = 0; i < leading_up; ++i) add("..");
  for (std::string_view part : kept) add(part);
  if (trailing && !first) out += '\\';
  if (out.empty()) out.assign(1, '.');  // not = ".": g++ 12 -O2 warns of a false overlap
  return out;
}

bool names_creatable_file(std::string_view dos_path) {
  std::string_view name = dos_path.substr(dos_path.find_last_of("\\/:") + 1);
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  return !name.substr(0, name.rfind('.')).empty();
}

}  // namespace talvenor
