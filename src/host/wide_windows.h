// Text conversions for the wide-character Windows API: internal host paths
// are UTF-8, the API takes UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "dos/cp437.h"

namespace talvenor {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Windows API's wchar_t is UTF-16");

inline std::wstring wide(std::string_view utf8) {
  std::u16string u = utf8_to_utf16(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string narrow(std::wstring_view text) {
  return utf16_to_utf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace talvenor
