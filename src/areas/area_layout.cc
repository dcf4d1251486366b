/*
 * Chooses the record layout for an area file by comparing the file's name, without directory or
 * drive, with each layout's own. The area_bytes helpers turn raw record bytes into text and access
 * values. They take offsets from the caller, and the record must hold the whole field.
 */
#include "areas/area_layout.h"

#include <algorithm>
#include <array>

#include "dos/ascii.h"

namespace talvenor {

namespace {

// The table of boards. QuickBBS's comes first: it is the board of any area
// file whose name says no other.
const AreaLayout* const kLayouts[] = {&kQuickbbsLayout, &kRemoteAccessLayout, &kProboardLayout};

}  // namespace

std::span<const AreaLayout* const> area_layouts() { return kLayouts; }

const AreaLayout& layout_for_file(std::string_view dos_path) {
  std::size_t cut = dos_path.find_last_of("\\/");
  std::string_view name = cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
  // Without a separator a drive may still precede the name: C:FILECFG.PRO is compared as
  // FILECFG.PRO.
  if (cut == std::string_view::npos && name.size() >= 2 && name[1] == ':' &&
      ascii_upper(name[0]) >= 'A' && ascii_upper(name[0]) <= 'Z') {
    name.remove_prefix(2);
  }
  for (const AreaLayout* layout : kLayouts) {
    if (equal_ignoring_case(name, layout->file_name)) return *layout;
  }
  return kQuickbbsLayout;
}

namespace area_bytes {

// A length byte above the room is cut to it: 200 with room 66 gives 66 characters.
std::string counted_text(std::span<const std::uint8_t> r, std::size_t length_at, std::size_t room) {
  std::size_t length = std::min<std::size_t>(r[length_at], room);
  return {reinterpret_cast<const char*>(r.data() + length_at + 1), length};
}

// Text that fills the field needs no zero; all of the room is then taken.
std::string zero_ended_text(std::span<const std::uint8_t> r, std::size_t at, std::size_t room) {
  std::span<const std::uint8_t> field = r.subspan(at, room);
  auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return {reinterpret_cast<const char*>(field.data()),
          static_cast<std::size_t>(end - field.begin())};
}

AreaAccess access_at(std::span<const std::uint8_t> r, std::size_t level_at, std::size_t flags_at) {
  AreaAccess access;
  access.level = u16(r, level_at);
  std::copy_n(r.begin() + static_cast<std::ptrdiff_t>(flags_at), access.flags.size(),
              access.flags.begin());
  return access;
}

}  // namespace area_bytes

}  // namespace talvenor
