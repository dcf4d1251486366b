// FileAreaRecord: one 234-byte record of FILECFG.DAT, the BBS's file-area
// configuration. The file is a headerless sequence of these records;
// numbers are little-endian and texts carry a length byte in front.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talvenor {

namespace area_layout {
inline constexpr std::size_t kRecordSize = 234;
inline constexpr std::size_t kNameLength = 0;
inline constexpr std::size_t kNameText = 1;
inline constexpr std::size_t kTextField = 66;  // room for a name or a path
inline constexpr std::size_t kPathLength = 67;
inline constexpr std::size_t kPathText = 68;
inline constexpr std::size_t kDownloadLevel = 204;
inline constexpr std::size_t kDownloadFlags = 206;
inline constexpr std::size_t kSearchLevel = 210;
inline constexpr std::size_t kSearchFlags = 212;
inline constexpr std::size_t kTemplateLevel = 216;
inline constexpr std::size_t kTemplateFlags = 218;
}  // namespace area_layout

struct FileAreaRecord {
  std::array<std::uint8_t, area_layout::kRecordSize> bytes{};

  std::uint8_t name_length() const { return bytes[area_layout::kNameLength]; }
  std::uint8_t path_length() const { return bytes[area_layout::kPathLength]; }
  // A length byte above the field's size (a damaged record) is taken as the
  // field's size, so nothing outside the field is read.
  std::string_view name() const { return text(area_layout::kNameLength); }
  std::string_view path() const { return text(area_layout::kPathLength); }

  std::uint16_t level(std::size_t offset) const {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  std::uint8_t flag_byte(std::size_t offset, std::size_t set) const { return bytes[offset + set]; }

 private:
  std::string_view text(std::size_t length_offset) const {
    std::size_t length = bytes[length_offset];
    if (length > area_layout::kTextField) length = area_layout::kTextField;
    return {reinterpret_cast<const char*>(bytes.data() + length_offset + 1), length};
  }
};

}  // namespace talvenor
