// RunSettings: everything the control file sets for one run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace talvenor {

// A colour number as written (PC text colour 0 to 15; larger values are
// passed on) and the ANSI select-graphic-rendition text built from it.
struct ColourSetting {
  std::uint16_t colour_number = 0;
  std::string sgr;
};

// One of the three access requirements an area carries: a minimum level
// and four flag sets, each test switched on by its keyword.
struct AccessFilter {
  bool level_filter_on = false;
  std::uint16_t min_level = 5;
  bool flag_filter_on = false;
  std::array<std::string, 4> flag_sets;  // empty, or exactly 8 characters
  std::array<std::uint8_t, 4> flag_masks{};
};

// The file-name patterns counted in every area, in control-file order.
struct FileSpecList {
  static constexpr std::size_t kCapacity = 30;
  std::vector<std::string> specs;
  std::size_t count() const { return specs.size(); }
};

struct RunSettings {
  static constexpr std::size_t kColourCount = 11;
  static constexpr std::size_t kPathLimit = 79;
  static constexpr std::size_t kTitleLimit = 70;

  std::string bulletin_path;
  std::string title;
  std::array<ColourSetting, kColourCount> colours;  // element n: keyword COLORn
  std::uint16_t background = 0;                     // a colour number; the SGR code once converted
  ColourSetting footer_colour;
  AccessFilter download;
  AccessFilter search;
  AccessFilter template_filter;  // TEMPLATESEC and TEMPLATESECFLAGS
  FileSpecList file_specs;
};

// Default colour numbers of COLOR0 to COLOR10.
inline constexpr std::array<std::uint16_t, RunSettings::kColourCount> kDefaultColours = {
    4, 15, 14, 14, 10, 15, 10, 14, 10, 5, 10};
// What a colour keyword without a value gives; COLOR3 and COLOR10 differ
// from their defaults.
inline constexpr std::array<std::uint16_t, RunSettings::kColourCount> kFallbackColours = {
    4, 15, 14, 15, 10, 15, 10, 14, 10, 5, 11};
inline constexpr std::uint16_t kFooterColour = 3;
inline constexpr std::uint16_t kFallbackLevel = 5;
inline constexpr std::uint16_t kHighestLevel = 64000;
inline constexpr char kNoFlags[] = "--------";
inline constexpr char kDefaultBulletinPath[] = "BULLET01";

// Puts every field to its default, bulletin_path excepted (the control-file
// reader sets that once the file is open).
void set_default_settings(RunSettings& settings);

}  // namespace talvenor
