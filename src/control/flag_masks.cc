/*
 * Folds each flag set into one byte, in place, so the sets must be filled first.
 */
#include "control/flag_masks.h"

namespace talvenor {
namespace {

void build_masks(AccessFilter& filter) {
  for (std::size_t s = 0; s < filter.flag_sets.size(); ++s) {
    const std::string& set = filter.flag_sets[s];
    std::uint8_t mask = 0;
    for (std::size_t i = 0; i < 8 && i < set.size(); ++i) {
      // Position 0 is the lowest bit: "X------X" gives 0x81; a lower-case x sets nothing.
      if (set[i] == 'X') mask = static_cast<std::uint8_t>(mask | (1u << i));
    }
    filter.flag_masks[s] = mask;
  }
}

}  // namespace

void build_flag_masks(RunSettings& settings) {
  build_masks(settings.download);
  build_masks(settings.search);
  build_masks(settings.template_filter);
}

}  // namespace talvenor
