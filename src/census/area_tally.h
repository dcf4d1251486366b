// AreaTally: what the census found, per area and in total.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/area_table.h"

namespace talvenor {

// A directory of an area that could not be listed.
struct UnlistedDirectory {
  std::string dos_directory;  // as composed, with its final separator
  std::string reason;         // "not found", "drive C: is not mapped", ...
};

// A new file of an area, as the new-files bulletin shows it.
struct NewFile {
  // As the board's DOS shows it: the host name when it fits 8.3, else
  // DOSBox's short name for it; a pattern's subdirectory before it
  // (SUB\NAME.EXT).
  std::string name;
  std::string host_name;  // the host's own name, below the area's directory
  std::uint64_t size = 0;
  std::int64_t modified = 0;             // seconds since 1970
  std::vector<std::string> description;  // its lines (none without one)
};

// Where an area's description list was looked for, and what came of it.
struct DescriptionListState {
  std::string dos_path;                  // empty: no list was looked for
  std::optional<std::string> host_path;  // nullopt: on a drive that cannot be reached
  bool named = false;                    // the area record named it (not the default)
  enum class Outcome { kRead, kMissing, kUnreadable } outcome = Outcome::kMissing;
  std::string reason;  // for kUnreadable: why
};

// The new files of one area: every one counted, the newest shown.
struct AreaNewFiles {
  static constexpr std::size_t kMostShown = 1000;
  std::vector<NewFile> files;  // newest first, ties by name; at most kMostShown
  std::uint64_t count = 0;     // all new files of the area
  std::uint64_t bytes = 0;
  DescriptionListState list;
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
  // With NEWFILES: per area (slot i for entry i), its new files; empty
  // otherwise.
  std::vector<AreaNewFiles> area_new_files;
  std::uint64_t total_new_files = 0;
  std::uint64_t total_new_bytes = 0;
};

}  // namespace talvenor
