// The file census: counts and sizes the matching files of every area.
#pragma once

#include <array>
#include <cstdint>

#include "areas/area_table.h"
#include "control/run_settings.h"
#include "platform/environment.h"
#include "run/console.h"

namespace talvenor {

// Counts and byte sums per area (slot i for AreaTable entry i) and in total,
// in 64 bits so that large areas are shown in full.
struct AreaTally {
  std::array<std::uint64_t, AreaTable::kCapacity> area_files{};
  std::array<std::uint64_t, AreaTable::kCapacity> area_bytes{};
  std::uint64_t total_files = 0;
  std::uint64_t total_bytes = 0;
};

// For every area and every pattern of FILESPECS, counts the visible regular files of
// the area's directory that match, as one DOS search per pattern would: a file
// matching two specs counts twice. Each directory is listed once for all
// its specs, and only matching entries are stat'ed. A directory that cannot
// be listed counts nothing, silently. Shows a progress line per area.
void gather_file_information(const AreaTable& table, const FileSpecList& specs,
                             const EnvLookup& env, Console& console, AreaTally& tally);

}  // namespace talvenor
