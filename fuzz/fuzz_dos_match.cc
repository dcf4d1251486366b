// Fuzzes DOS pattern matching against a plain reading of the 8.3 rule:
// input is "pattern NUL name". The model splits both at their last dot,
// cuts or blank-fills the fields, lets a '*' fill the rest of its field
// with '?', and compares character by character; a pattern of more than
// one dot is a whole-name match, tried at every split of a '*'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii.h"
#include "dos/dos_match.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

std::string field(std::string_view text, std::size_t width, bool pattern) {
  std::string out;
  for (char c : text) {
    if (out.size() == width) break;
    if (pattern && c == '*') {
      out.resize(width, '?');
      break;
    }
    out += ascii_upper(c);
  }
  out.resize(width, ' ');
  return out;
}

std::string eight_three(std::string_view text, bool pattern) {
  std::size_t dot = text.rfind('.');
  std::string_view base = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  return field(base, 8, pattern) + field(ext, 3, pattern);
}

// Whole-name matching by a table of (pattern prefix, name prefix) pairs.
bool whole_name(std::string_view pattern, std::string_view name) {
  std::vector<char> row(name.size() + 1, 0), next(name.size() + 1, 0);
  row[0] = 1;
  for (char p : pattern) {
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t n = 0; n <= name.size(); ++n) {
      if (p == '*') {
        next[n] = row[n] != 0 || (n > 0 && next[n - 1] != 0) ? 1 : 0;
      } else if (n > 0 && row[n - 1] != 0 &&
                 (p == '?' || ascii_upper(p) == ascii_upper(name[n - 1]))) {
        next[n] = 1;
      }
    }
    row.swap(next);
  }
  return row[name.size()] != 0;
}

bool model_matches(std::string_view pattern, std::string_view name) {
  std::size_t dots = 0;
  for (char c : pattern) dots += c == '.' ? 1 : 0;
  if (dots > 1) return whole_name(pattern, name);
  std::string p = eight_three(pattern, true);
  std::string n = eight_three(name, false);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\0');
  std::string_view pattern = input.substr(0, cut);
  std::string_view name = cut == std::string_view::npos ? input : input.substr(cut + 1);
  if (pattern.size() > 64 || name.size() > 64) return 0;  // the model is quadratic

  DosPattern p(pattern);
  bool matched = p.matches(name);
  FUZZ_CHECK(matched == model_matches(pattern, name));
  FUZZ_CHECK(matched == p.matches(DosKey::of(name), name));
  // A set counts what its patterns count one by one.
  std::string text(pattern);
  const std::vector<std::string> patterns = {text, "*.ZIP", text, "A*.*", "*.TAR.GZ", "?"};
  std::uint64_t alone = 0;
  for (const std::string& q : patterns) alone += model_matches(q, name) ? 1 : 0;
  FUZZ_CHECK(DosPatternSet(patterns).count_matches(name) == alone);
  return 0;
}
