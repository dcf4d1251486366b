// Fuzzes the control-file reader and the colour and flag stages after it,
// and checks the limits every later stage relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "areas/area_selection.h"
#include "control/colour.h"
#include "control/control_file.h"

using namespace talvenor;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_filter(const AccessFilter& f) {
  check(f.min_level <= kHighestLevel);
  for (std::size_t s = 0; s < 4; ++s) {
    const std::string& set = f.flag_sets[s];
    check(set.empty() || set.size() == 8);
    std::uint8_t mask = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
      check(set[i] < 'a' || set[i] > 'z');  // upper-cased
      if (set[i] == 'X') mask = static_cast<std::uint8_t>(mask | (1u << i));
    }
    check(f.flag_masks[s] == mask);
  }
}

void check_sgr(const std::string& sgr) {
  check(sgr.size() >= 8 && sgr.size() <= 18);
  check(sgr[0] == '\x1b' && sgr[1] == '[' && sgr.back() == 'm');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunSettings s;
  set_default_settings(s);
  read_control_text(s, std::string_view(reinterpret_cast<const char*>(data), size));
  build_colour_sequences(s);
  build_flag_masks(s);

  check(s.bulletin_path.size() <= RunSettings::kPathLimit);
  check(s.bulletin_path.empty() || s.bulletin_path.back() != '\\');
  check(s.bulletin_path.find('/') == std::string::npos);
  check(s.title.size() <= RunSettings::kTitleLimit);
  check(s.title.empty() || s.title.back() != ' ');
  check(s.file_specs.count() <= FileSpecList::kCapacity);
  for (const std::string& spec : s.file_specs.specs) {
    check(!spec.empty());
    check(spec.find_first_of(" @") == std::string::npos);
  }
  for (const ColourSetting& c : s.colours) check_sgr(c.sgr);
  check_sgr(s.footer_colour.sgr);
  check(s.footer_colour.sgr.substr(0, 7) == "\x1b[0;36;");
  check_filter(s.download);
  check_filter(s.search);
  check_filter(s.template_filter);
  return 0;
}
