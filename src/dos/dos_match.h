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
#include <vector>

namespace talvenor {

// A name in its 8.3 form: 8 base and 3 extension characters, upper-cased,
// padded with zeros to 16 bytes so a pattern compares it in two words.
// Computed once per directory entry and compared against every pattern.
struct DosKey {
  std::array<char, 16> chars{};
  static DosKey of(std::string_view name);
};

class DosPatternSet;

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
  friend class DosPatternSet;
  bool matches_whole_name(std::string_view name) const;

  bool whole_name_ = false;
  std::string glob_;  // whole-name form, upper-cased
  // The literal text before the first and after the last wildcard of the
  // whole-name form: most names fail on these before any backtracking.
  std::string head_, tail_;
  // 8.3 form as two words each: the bytes a key must have where `care_`
  // is all ones; a '?' position has care 0.
  std::uint64_t value_[2] = {0, 0};
  std::uint64_t care_[2] = {0, 0};
};

// A list of patterns, as a census of one directory uses them: how many of
// them match a name, computed once per name. Patterns that care about the
// same 8.3 positions (all of *.ZIP, *.ARC, ... care about the extension
// only) are compared at once: the name's key is masked once per such group
// and looked up among the group's sorted values.
class DosPatternSet {
 public:
  explicit DosPatternSet(const std::vector<std::string>& patterns);
  // How many of the patterns match `name`; a pattern given twice counts
  // twice, as two DOS searches would.
  std::uint64_t count_matches(std::string_view name) const;

 private:
  using Words = std::array<std::uint64_t, 2>;
  struct Slot {
    Words value{};
    std::uint32_t count = 0;  // patterns with this value; 0: a free slot
  };
  // The patterns caring about the same positions, as an open-addressing
  // table of their values (a power of two in size, at most half full).
  struct Group {
    Words care;
    std::vector<Slot> slots;
    std::size_t mask = 0;
  };
  static std::size_t slot_of(const Words& w, std::size_t mask) {
    return static_cast<std::size_t>(
               ((w[0] * 0x9E3779B97F4A7C15ULL) ^ (w[1] * 0xC2B2AE3D27D4EB4FULL)) >> 32) &
           mask;
  }
  std::vector<Group> groups_;
  std::vector<DosPattern> whole_name_;
};

}  // namespace talvenor
