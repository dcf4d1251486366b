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

// A file's text as UTF-8: as it is when it is valid UTF-8 (a byte-order
// mark at its start dropped), else read in the Windows code page
// `code_page` (such as the ANSI code page, GetACP()).
std::string text_as_utf8(std::string_view text, unsigned code_page);

// A host path for the wide file API. One of 248 characters or more (where
// CreateDirectory's and, near it, every call's MAX_PATH limit begin) is made
// absolute and given the \\?\ prefix (\\?\UNC\ for a share), which
// lifts the limit on every Windows version; a shorter one stays as it is,
// so that what Windows does with it is unchanged.
std::wstring wide_path(std::string_view utf8);

}  // namespace talvenor
