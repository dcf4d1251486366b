// DOS paths on Windows, where a DOS path already is a host path and names
// have no case.
#include "dos/cp437.h"
#include "host/host_path.h"

namespace talvenor {

const char kHostSeparator = '\\';

const char kHostHelpNotes[] =
    "DOS drives are the emulator's folders: TALVENOR_DRIVE_C=D:\\BBS maps C: (as\n"
    "DOSBox's mount c D:\\BBS); a drive without a mapping is the Windows drive.\n"
    "The manual: README.txt beside talvenor.exe.";

std::optional<std::string> unmapped_drive_root(char letter) {
  std::string root(1, letter);
  root += ':';
  return root;
}

std::string host_path_text(std::string_view dos_text) {
  std::string host = cp437_to_utf8(dos_text);
  for (char& c : host) {
    if (c == '/') c = '\\';
  }
  return host;
}

// The file system finds names whatever their case: nothing to look up.
std::string resolve_host_case(std::string_view host_path) {
  return host_path.empty() ? std::string(".") : std::string(host_path);
}

CaseLookupCache::CaseLookupCache() = default;
CaseLookupCache::~CaseLookupCache() = default;

}  // namespace talvenor
