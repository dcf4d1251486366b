// AreaTally: what the census found, per area and in total.
#pragma once

#include <array>
#include <cstdint>

#include "areas/area_table.h"

namespace talvenor {

// Counts and byte sums per area (slot i for AreaTable entry i) and in total,
// in 64 bits so that large areas are shown in full.
struct AreaTally {
  std::array<std::uint64_t, AreaTable::kCapacity> area_files{};
  std::array<std::uint64_t, AreaTable::kCapacity> area_bytes{};
  std::uint64_t total_files = 0;
  std::uint64_t total_bytes = 0;
};

}  // namespace talvenor
