// The area files of the boards the program reads. Each board's layout lives
// in a file of its own (quickbbs_layout.cc and its siblings) and decodes one
// fixed-size record into a FileAreaRecord; area_layout.cc holds the table of
// them. A further board is one more such file and one more row there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "areas/area_record.h"

namespace talvenor {

struct AreaLayout {
  std::string_view board;       // as the census record names it: "quickbbs"
  std::string_view board_name;  // as --check shows it: "QuickBBS"
  std::string_view file_name;   // the area file's own name: "FILECFG.DAT"
  std::string_view variable;    // the variable naming the board's folder: "QUICK"
  std::size_t record_size;      // the file is a sequence of these, without a header
  // The longest each text of the record can be, so that a check can tell
  // that no decoded text reaches past its field.
  std::size_t name_room, path_room, list_room;
  // Fills `out` from one whole record of record_size bytes.
  void (*decode)(std::span<const std::uint8_t> record, FileAreaRecord& out);
};

extern const AreaLayout kQuickbbsLayout;
extern const AreaLayout kRemoteAccessLayout;
extern const AreaLayout kProboardLayout;

// Every layout, in the order their variables are tried when no AREAFILE
// names the file: QUICK, RA, PROBOARD.
std::span<const AreaLayout* const> area_layouts();

// The layout an area file's name says: the name after its last '\', '/'
// or drive colon, in any case, against each layout's file name; QuickBBS's
// for any other name.
const AreaLayout& layout_for_file(std::string_view dos_path);

// The area file a run reads: its DOS path and the layout of its board.
struct AreaFile {
  std::string dos_path;
  const AreaLayout* layout = &kQuickbbsLayout;
  // What chose it, as --check says: "AREAFILE on line 4 of the control
  // file", "QUICK", "RA", "PROBOARD" or "the current folder".
  std::string chosen_by = "the current folder";
  bool named_by_control_file = false;  // AREAFILE named it
};

// Helpers for the layouts' decoders: numbers are little-endian.
namespace area_bytes {
inline std::uint16_t u16(std::span<const std::uint8_t> r, std::size_t at) {
  return static_cast<std::uint16_t>(r[at] | (r[at + 1] << 8));
}
inline std::uint32_t u32(std::span<const std::uint8_t> r, std::size_t at) {
  return static_cast<std::uint32_t>(r[at]) | (static_cast<std::uint32_t>(r[at + 1]) << 8) |
         (static_cast<std::uint32_t>(r[at + 2]) << 16) |
         (static_cast<std::uint32_t>(r[at + 3]) << 24);
}
// A text with its length in the byte before it, in a field of `room`
// bytes after that byte; a length above the room (a damaged record) is the
// room, so nothing outside the field is read.
std::string counted_text(std::span<const std::uint8_t> r, std::size_t length_at, std::size_t room);
// A text ended by a zero byte in a field of `room` bytes; without a zero it
// is the whole field.
std::string zero_ended_text(std::span<const std::uint8_t> r, std::size_t at, std::size_t room);
// Four flag bytes as they stand.
AreaAccess access_at(std::span<const std::uint8_t> r, std::size_t level_at, std::size_t flags_at);
}  // namespace area_bytes

}  // namespace talvenor
