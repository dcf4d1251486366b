// AreaTally: what the census found, per area and in total.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "areas/area_table.h"

namespace talvenor {

// A directory of an area that could not be listed.
struct UnlistedDirectory {
  std::string dos_directory;  // as composed, with its final separator
  std::string reason;         // "not found", "drive C: is not mapped", ...
};

// Counts and byte sums per area (slot i for AreaTable entry i) and in total,
// in 64 bits so that large areas are shown in full.
struct AreaTally {
  std::array<std::uint64_t, AreaTable::kCapacity> area_files{};
  std::array<std::uint64_t, AreaTable::kCapacity> area_bytes{};
  std::uint64_t total_files = 0;
  std::uint64_t total_bytes = 0;
  // Per area (slot i for entry i), the directories it could not list.
  std::vector<std::vector<UnlistedDirectory>> area_unlisted;
};

}  // namespace talvenor
