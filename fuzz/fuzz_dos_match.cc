// Fuzzes DOS pattern matching: input is "pattern NUL name".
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\0');
  std::string_view pattern = input.substr(0, cut);
  std::string_view name = cut == std::string_view::npos ? input : input.substr(cut + 1);

  DosPattern p(pattern);
  bool matched = p.matches(name);
  FUZZ_CHECK(matched == p.matches(DosKey::of(name), name));
  // Case never matters, for the letters a to z.
  FUZZ_CHECK(matched == DosPattern(ascii_upper(pattern)).matches(ascii_upper(name)));
  // *.* takes every name; a name always matches itself.
  FUZZ_CHECK(DosPattern("*.*").matches(name));
  if (name.find_first_of("*?") == std::string_view::npos)
    FUZZ_CHECK(DosPattern(name).matches(name));
  // A set counts what its patterns count one by one.
  std::string text(pattern);
  const std::vector<std::string> patterns = {text, "*.ZIP", text, "A*.*", "*.TAR.GZ"};
  std::uint64_t alone = 0;
  for (const std::string& q : patterns) alone += DosPattern(q).matches(name) ? 1 : 0;
  FUZZ_CHECK(DosPatternSet(patterns).count_matches(name) == alone);
  return 0;
}
