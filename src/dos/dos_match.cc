/*
 * Matches host file names against DOS wildcard patterns. A pattern with at most one dot becomes 11
 * characters plus a mask of the positions that count, so testing a name's DosKey is a masked
 * comparison of two words. A pattern with more dots stays as upper-case text and is tested by its
 * literal ends, then by backtracking. DosPatternSet groups the first kind by mask into hash
 * tables, looks a name up once per group, and tries the second kind one by one.
 */
#include "dos/dos_match.h"

#include <algorithm>
#include <cstring>

#include "dos/ascii.h"

namespace talvenor {

namespace {

// Fills `field` from `text`: cut to the field's width, blank-filled, and for
// a pattern a * turns the rest of the field into ?.
template <size_t N>
void fill_field(std::string_view text, bool is_pattern, char (&field)[N]) {
  std::fill(field, field + N, ' ');
  for (size_t i = 0; i < N && i < text.size(); ++i) {
    if (is_pattern && text[i] == '*') {
      std::fill(field + i, field + N, '?');
      return;
    }
    field[i] = ascii_upper(text[i]);
  }
}

std::array<char, 16> eight_three(std::string_view text, bool is_pattern) {
  // Without a dot, `dot` is npos: the whole text is the base and the extension stays blank. That
  // is why "*" matches README but not README.TXT.
  size_t dot = text.rfind('.');
  std::string_view base = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  char b[8];
  char e[3];
  fill_field(base, is_pattern, b);
  fill_field(ext, is_pattern, e);
  std::array<char, 16> out{};
  std::copy(b, b + 8, out.begin());
  std::copy(e, e + 3, out.begin() + 8);
  return out;
}

// Classic wildcard match with one backtrack point; linear in practice.
bool glob_match(std::string_view pattern, std::string_view name) {
  // `pattern` must already be upper-case, since only the name's letters are converted here. `star`
  // is the last * met, and `resume` is where in the name the text after it is being tried.
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // A '*' of the pattern is a wildcard even where the name holds a '*'.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == ascii_upper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last * takes in one more character and the rest of the pattern starts
      // again. Earlier stars need no retry, because the last one can absorb whatever they would
      // have.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

DosKey DosKey::of(std::string_view name) {
  // eight_three() without the pattern rules: the census computes this for
  // every directory entry.
  DosKey key;
  // Only the 11 characters in use are blanked; the other five bytes stay zero.
  std::memset(key.chars.data(), ' ', 11);
  std::size_t dot = name.rfind('.');
  std::size_t base = std::min<std::size_t>(dot == std::string_view::npos ? name.size() : dot, 8);
  for (std::size_t i = 0; i < base; ++i) key.chars[i] = ascii_upper(name[i]);
  if (dot != std::string_view::npos) {
    std::size_t ext = std::min<std::size_t>(name.size() - dot - 1, 3);
    for (std::size_t i = 0; i < ext; ++i) key.chars[8 + i] = ascii_upper(name[dot + 1 + i]);
  }
  return key;
}

DosPattern::DosPattern(std::string_view pattern) {
  whole_name_ = std::count(pattern.begin(), pattern.end(), '.') > 1;
  if (whole_name_) {
    glob_ = ascii_upper(pattern);
    // "A?C.TAR.GZ" gives the head "A" and the tail "C.TAR.GZ". Without a wildcard the head is the
    // whole pattern and the tail is empty.
    std::size_t first = glob_.find_first_of("*?");
    std::size_t last = glob_.find_last_of("*?");
    head_ = glob_.substr(0, first);
    tail_ = last == std::string::npos ? std::string() : glob_.substr(last + 1);
  } else {
    std::array<char, 16> form = eight_three(pattern, true);
    std::array<char, 16> care{};
    for (std::size_t i = 0; i < 11; ++i) {
      if (form[i] == '?') {
        // The value must be 0 wherever the mask is 0, because a masked key has 0 there and would
        // otherwise never compare equal.
        form[i] = 0;
      } else {
        care[i] = static_cast<char>(0xFF);
      }
    }
    std::memcpy(value_, form.data(), sizeof value_);
    std::memcpy(care_, care.data(), sizeof care_);
  }
}

bool DosPattern::matches_whole_name(std::string_view name) const {
  // Keeps head and tail from sharing characters, and `from` below from wrapping: "A.*.A" must not
  // match "A.A".
  if (name.size() < head_.size() + tail_.size()) return false;
  for (std::size_t i = 0; i < head_.size(); ++i) {
    if (ascii_upper(name[i]) != head_[i]) return false;
  }
  std::size_t from = name.size() - tail_.size();
  for (std::size_t i = 0; i < tail_.size(); ++i) {
    if (ascii_upper(name[from + i]) != tail_[i]) return false;
  }
  // The ends alone do not decide: "abbc.tar.gz" has both ends of "A?C.TAR.GZ" but one character
  // too many between them.
  return glob_match(glob_, name);
}

DosPatternSet::DosPatternSet(const std::vector<std::string>& patterns) {
  std::vector<std::pair<Words, std::vector<Words>>> groups;
  for (const std::string& text : patterns) {
    DosPattern pattern(text);
    if (pattern.whole_name_) {
      whole_name_.push_back(std::move(pattern));
      continue;
    }
    Words care{pattern.care_[0], pattern.care_[1]};
    Words value{pattern.value_[0], pattern.value_[1]};
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == care; });
    if (group == groups.end()) group = groups.insert(groups.end(), {care, {}});
    group->second.push_back(value);
  }
  for (const auto& [care, values] : groups) {
    Group g{care, {}, 0};
    // At least twice as many slots as values, so three values get 8. A free slot always remains,
    // which is what ends the probing here and in count_matches.
    std::size_t size = 4;
    while (size < 2 * values.size()) size *= 2;
    g.slots.resize(size);
    g.mask = size - 1;
    for (const Words& v : values) {
      std::size_t i = slot_of(v, g.mask);
      while (g.slots[i].count != 0 && g.slots[i].value != v) i = (i + 1) & g.mask;
      // A repeated pattern finds its own value again and only raises the count, so "*.ZIP" given
      // twice takes one slot with count 2.
      g.slots[i].value = v;
      ++g.slots[i].count;
    }
    groups_.push_back(std::move(g));
  }
}

std::uint64_t DosPatternSet::count_matches(std::string_view name) const {
  DosKey key = DosKey::of(name);
  Words words;
  std::memcpy(words.data(), key.chars.data(), sizeof words);
  std::uint64_t count = 0;
  for (const Group& g : groups_) {
    Words masked{words[0] & g.care[0], words[1] & g.care[1]};
    // Probes in the same order as the constructor did, so a free slot proves that the value is not
    // in this group.
    for (std::size_t i = slot_of(masked, g.mask); g.slots[i].count != 0; i = (i + 1) & g.mask) {
      if (g.slots[i].value[0] == masked[0] && g.slots[i].value[1] == masked[1]) {
        count += g.slots[i].count;
        break;
      }
    }
  }
  for (const DosPattern& p : whole_name_) count += p.matches_whole_name(name) ? 1 : 0;
  return count;
}

}  // namespace talvenor
