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
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace talvenor {

// A name in its 8.3 form: 8 base and 3 extension characters, upper-cased,
// padded with zeros to 16 bytes so a pattern compares it in two words.
// Computed once per directory entry and compared against every pattern.
struct DosKey {
  std::array<char, 16> chars{};
  static DosKey of(std::string_view name);
};

class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);

  bool matches(std::string_view name) const { return matches(DosKey::of(name), name); }
  // `key` must be DosKey::of(name). Inline: the census calls it for every
  // directory entry and pattern.
  bool matches(const DosKey& key, std::string_view name) const {
    if (whole_name_) return matches_whole_name(name);
    std::uint64_t words[2];
    std::memcpy(words, key.chars.data(), sizeof words);
    return ((words[0] & care_[0]) == value_[0]) & ((words[1] & care_[1]) == value_[1]);
  }

 private:
  bool matches_whole_name(std::string_view name) const;

  bool whole_name_ = false;
  std::string glob_;  // whole-name form, upper-cased
  // 8.3 form as two words each: the bytes a key must have where `care_`
  // is all ones; a '?' position has care 0.
  std::uint64_t value_[2] = {0, 0};
  std::uint64_t care_[2] = {0, 0};
};

}  // namespace talvenor
