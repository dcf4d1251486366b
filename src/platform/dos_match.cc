#include "platform/dos_match.h"

#include <algorithm>

#include "platform/ascii.h"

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

std::array<char, 11> eight_three(std::string_view text, bool is_pattern) {
  size_t dot = text.rfind('.');
  std::string_view base = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  char b[8];
  char e[3];
  fill_field(base, is_pattern, b);
  fill_field(ext, is_pattern, e);
  std::array<char, 11> out;
  std::copy(b, b + 8, out.begin());
  std::copy(e, e + 3, out.begin() + 8);
  return out;
}

// Classic wildcard match with one backtrack point; linear in practice.
bool glob_match(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == ascii_upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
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

DosKey DosKey::of(std::string_view name) { return DosKey{eight_three(name, false)}; }

DosPattern::DosPattern(std::string_view pattern) {
  whole_name_ = std::count(pattern.begin(), pattern.end(), '.') > 1;
  if (whole_name_) {
    glob_ = ascii_upper(pattern);
  } else {
    mask_ = eight_three(pattern, true);
  }
}

bool DosPattern::matches(const DosKey& key, std::string_view name) const {
  if (whole_name_) return glob_match(glob_, name);
  for (size_t i = 0; i < mask_.size(); ++i) {
    if (mask_[i] != '?' && mask_[i] != key.chars[i]) return false;
  }
  return true;
}

}  // namespace talvenor
