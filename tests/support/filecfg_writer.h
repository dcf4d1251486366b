// Writes the boards' area files (FILECFG.DAT, FILES.RA, FILECFG.PRO) from a
// readable list of areas, at the offsets of each format written out here.
// Test and demo support only: the program itself never writes them.
//
// One record per line, fields separated by '|':
//   name | path | dl=10 df=X-------,-------- sl=5 sf=... tl=0 tf=...
// Optional keys: dl/sl/tl (download, search, template level), df/sf/tf
// (flag sets; an X at position i sets bit i of that byte), namelen=N and
// pathlen=N (force a length byte), list=PATH (the description list),
// fill=HH (byte under every field). FILES.RA has no list; FILECFG.PRO has
// one level and flag field, written from dl and df.
// Directives:
//   !empty            an all-zero record
//   !repeat N line    N records from `line`, "%d" replaced by 1..N
//   !bytes HH N       N raw bytes of value HH (a damaged or partial tail)
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "areas/area_layout.h"
#include "areas/area_record.h"

namespace talvenor::testing {

struct AreaSpec {
  std::string name;
  std::string path;
  std::uint16_t download_level = 0, search_level = 0, template_level = 0;
  std::array<std::uint8_t, 4> download_flags{}, search_flags{}, template_flags{};
  std::string list_path;
  std::optional<std::uint8_t> name_length, path_length;  // override the length bytes
  std::uint8_t fill = 0;
};

inline AreaSpec area_spec(std::string name, std::string path) {
  AreaSpec area;
  area.name = std::move(name);
  area.path = std::move(path);
  return area;
}

enum class FixtureBoard { kQuickbbs, kRemoteAccess, kProboard };

// The board whose file the name after the last separator is (FILES.RA,
// FILECFG.PRO in any case; QuickBBS for any other).
FixtureBoard board_of_file(std::string_view out_path);

// One record: 234 bytes, or the other board's own size.
std::string encode_area(const AreaSpec& area, FixtureBoard board = FixtureBoard::kQuickbbs);

// The same record as the reader decodes it.
FileAreaRecord record_of(const AreaSpec& area);

// The whole file from a readable list (see above). Throws
// std::invalid_argument naming the line on a malformed list.
std::string encode_area_list(std::string_view list, FixtureBoard board = FixtureBoard::kQuickbbs);

// Four flag bytes from "X-------,--------" (missing sets are 0).
std::array<std::uint8_t, 4> parse_flag_sets(std::string_view text);

}  // namespace talvenor::testing
