// The table of selected areas, in FILECFG.DAT order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvenor {

struct AreaEntry {
  static constexpr std::size_t kDescriptionWidth = 35;
  std::uint8_t number = 0;  // low 8 bits of the record's position, from 1
  std::string description;  // always exactly 35 characters
  std::string path;         // the area's DOS directory, ending in a backslash
  // The DOS path of its description list, and whether the record named it
  // (else it is FILES.BBS in the area's directory).
  std::string list_path;
  bool list_named = false;
  std::uint32_t record_number = 0;  // the record's whole position, from 1
};

// The description list an area has when its record names none.
inline constexpr char kDefaultListName[] = "FILES.BBS";

struct AreaTable {
  static constexpr std::size_t kCapacity = 200;
  std::vector<AreaEntry> entries;  // at most kCapacity
  std::size_t left_out = 0;        // selected areas that found the table full

  std::size_t area_count() const { return entries.size(); }
};

}  // namespace talvenor
