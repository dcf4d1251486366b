// The environment of this process, on Linux.
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "host/environment.h"

namespace talvenor {

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The view need not end in a null byte, hence the string copy. A variable set to nothing
    // yields an empty string, not nullopt.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

bool locale_is_utf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  // Compared before the locale is set back, since a later setlocale may overwrite the text this
  // points to.
  const char* codeset = ::nl_langinfo(CODESET);
  bool utf8 = codeset != nullptr &&
              (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

bool c1_bytes_are_controls() { return !locale_is_utf8(); }

}  // namespace talvenor
