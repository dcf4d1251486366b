// Fuzzes the control-file reader and the colour and flag stages after it,
// and checks the limits every later stage relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "control/load_settings.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

void check_filter(const AccessFilter& f) {
  FUZZ_CHECK(f.min_level <= kHighestLevel);
  for (std::size_t s = 0; s < 4; ++s) {
    const std::string& set = f.flag_sets[s];
    FUZZ_CHECK(set.empty() || set.size() == 8);
    std::uint8_t mask = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
      FUZZ_CHECK(set[i] < 'a' || set[i] > 'z');  // upper-cased
      if (set[i] == 'X') mask = static_cast<std::uint8_t>(mask | (1u << i));
    }
    FUZZ_CHECK(f.flag_masks[s] == mask);
  }
}

void check_sgr(const std::string& sgr) {
  FUZZ_CHECK(sgr.size() >= 8 && sgr.size() <= 18);
  FUZZ_CHECK(sgr[0] == '\x1b' && sgr[1] == '[' && sgr.back() == 'm');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunSettings s =
      run_settings_from_text(std::string_view(reinterpret_cast<const char*>(data), size));

  FUZZ_CHECK(s.bulletin_path.size() <= RunSettings::kPathLimit);
  FUZZ_CHECK(s.bulletin_path.find('/') == std::string::npos);
  FUZZ_CHECK(s.title.size() <= RunSettings::kTitleLimit);
  // Trailing blanks go before the cut to 70, so only a shorter title is
  // sure to end in something else.
  FUZZ_CHECK(s.title.size() == RunSettings::kTitleLimit || s.title.empty() ||
             s.title.back() != ' ');
  FUZZ_CHECK(s.file_specs.count() <= FileSpecList::kCapacity);
  for (const std::string& pattern : s.file_specs.specs) {
    FUZZ_CHECK(!pattern.empty());
    FUZZ_CHECK(pattern.find_first_of(" @") == std::string::npos);
  }
  for (const ColourSetting& c : s.colours) check_sgr(c.sgr);
  check_sgr(s.footer_colour.sgr);
  FUZZ_CHECK(s.footer_colour.sgr.substr(0, 7) == "\x1b[0;36;");
  check_filter(s.download);
  check_filter(s.search);
  check_filter(s.template_filter);
  return 0;
}
