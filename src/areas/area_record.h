// FileAreaRecord: one file area as every board's area file describes it,
// decoded from the board's own record by its layout (area_layout.h). The
// selection, the dry run and the area table take this record only, so
// they are the same for every board.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace talvenor {

// One of the three access filters of an area: the level a caller needs and
// the four flag sets (A to D). Byte s is flag set s+1 and bit i of it flag
// i+1, as FILECFG.DAT stores them; a layout whose board orders its flags
// otherwise turns them into this order.
struct AreaAccess {
  std::uint16_t level = 0;
  std::array<std::uint8_t, 4> flags{};

  bool operator==(const AreaAccess&) const = default;
};

struct FileAreaRecord {
  // The texts as stored, never longer than their field: the area's name,
  // its DOS directory (with or without a trailing backslash), and the DOS
  // path of its description list (empty when the record names none).
  std::string name;
  std::string path;
  std::string list_path;
  AreaAccess download;
  AreaAccess search;
  AreaAccess template_access;

  bool operator==(const FileAreaRecord&) const = default;
};

}  // namespace talvenor
