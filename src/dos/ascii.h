// DOS-style letter case: only the letters a to z have a case. Every other
// byte, 8-bit characters included, stays as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvenor {

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// FNV-1a of `text` with a to z upper-cased: names equal but for case hash
// alike.
constexpr std::uint64_t upper_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(ascii_upper(c))) * 1099511628211ULL;
  return hash;
}

// Keeps in `best` the first, in byte order, of the names equal to `name`
// ignoring case: DOS's way of finding a host name whatever its case.
inline void keep_first_case_match(std::optional<std::string>& best, std::string_view candidate,
                                  std::string_view name) {
  if (equal_ignoring_case(candidate, name) && (!best || candidate < *best)) {
    best = std::string(candidate);
  }
}

}  // namespace talvenor
