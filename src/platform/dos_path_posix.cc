// Case lookup of host path components, on a POSIX host, where names have
// a case and DOS names have none.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "platform/ascii.h"
#include "platform/dos_path.h"

namespace talvenor {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` ignoring case, first in byte order.
std::optional<std::string> find_ignoring_case(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    // Out of memory is not a missing name: it ends the run as such.
    if (errno == ENOMEM) throw std::bad_alloc();
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view candidate(e->d_name);
    if (equal_ignoring_case(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string resolve_host_case(std::string_view host_path) {
  std::string resolved;
  size_t pos = 0;
  if (!host_path.empty() && host_path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= host_path.size()) {
    size_t end = host_path.find('/', pos);
    if (end == std::string_view::npos) end = host_path.size();
    std::string_view component = host_path.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    std::string parent = resolved;
    std::string candidate = resolved + std::string(component);
    if (component != "." && component != ".." && !exists(candidate)) {
      if (auto match = find_ignoring_case(parent, component)) candidate = parent + *match;
    }
    resolved = std::move(candidate);
  }
  return resolved.empty() ? std::string(".") : resolved;
}

}  // namespace talvenor
