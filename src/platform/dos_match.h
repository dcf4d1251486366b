// DOS file-name matching with the wildcards * and ?, for host names of any
// length.
//
// A pattern with at most one dot is matched the 8.3 way: name and pattern
// are split at their last dot, the base is cut or blank-filled to 8
// characters and the extension to 3; a * fills the rest of its field with
// ?, and ? matches any character, the filling blank included.
// A pattern with more than one dot has no 8.3 form; it is matched against
// the whole name instead, * standing for any run of characters.
// Letters a to z match without regard to case.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace talvenor {

// A name in its 8.3 form: 8 base and 3 extension characters, upper-cased.
// Computed once per directory entry and compared against every pattern.
struct DosKey {
  std::array<char, 11> chars;
  static DosKey of(std::string_view name);
};

class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);

  bool matches(std::string_view name) const { return matches(DosKey::of(name), name); }
  // `key` must be DosKey::of(name).
  bool matches(const DosKey& key, std::string_view name) const;

 private:
  bool whole_name_ = false;
  std::string glob_;             // whole-name form, upper-cased
  std::array<char, 11> mask_{};  // 8.3 form; '?' matches anything
};

}  // namespace talvenor
