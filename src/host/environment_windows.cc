// The environment of this process, on Windows.
#include <windows.h>

#include "dos/cp437.h"
#include "host/environment.h"
#include "host/wide_windows.h"

namespace talvenor {

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    std::wstring wname = wide(name);
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (size == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), size);
    value.resize(got);
    std::u16string u(value.begin(), value.end());
    // Drive mappings and the DOSBox configuration are host paths (UTF-8
    // inside the program); every other variable is a DOS text such as
    // QUICK, in code page 437.
    if (name.starts_with("TALVENOR_DRIVE_") || name == "TALVENOR_DOSBOX" || name == "HOME") {
      return utf16_to_utf8(u);
    }
    return utf16_to_cp437(u, '?');
  };
}

// The console shows code page 437 itself while the program runs (see
// prepare_process), so the bytes go to it as they are.
bool locale_is_utf8() { return false; }

bool c1_bytes_are_controls() { return false; }

}  // namespace talvenor
