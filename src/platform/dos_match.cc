/*
 * Matches names against DOS wildcards in one of two ways, chosen when the pattern is built. With
 * at most one dot, the pattern becomes a value and a mask over the 11 characters of the 8.3 form,
 * and names go through the same splitting code to be compared with it. With more dots, the
 * upper-cased pattern is kept as text and run against the whole name.
 */
#include "platform/dos_match.h"

#include <algorithm>
#include <cstring>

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

std::array<char, 16> eight_three(std::string_view text, bool is_pattern) {
  size_t dot = text.rfind('.');
  // Without a dot, `dot` is npos: the base takes the whole text and the extension stays blank.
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
      // Let the last * swallow one more character and try again from there.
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
    std::array<char, 16> form = eight_three(pattern, true);
    std::array<char, 16> care{};
    for (std::size_t i = 0; i < 11; ++i) {
      if (form[i] == '?') {
        // The comparison masks the key first, so a value byte with care 0 must itself be 0 or
        // nothing would match.
        form[i] = 0;
      } else {
        care[i] = static_cast<char>(0xFF);
      }
    }
    std::memcpy(value_, form.data(), sizeof value_);
    std::memcpy(care_, care.data(), sizeof care_);
  }
}

bool DosPattern::matches_whole_name(std::string_view name) const { return glob_match(glob_, name); }

}  // namespace talvenor
