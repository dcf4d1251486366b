// RunSettings: everything the control file sets for one run, and its parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// The patterns of FILESPECS, in control-file order: each a DOS file-name
// pattern, optionally behind a subdirectory (SUB\*.ZIP).
struct FileSpecList {
  static constexpr std::size_t kCapacity = 30;
  std::vector<std::string> specs;
  std::size_t count() const { return specs.size(); }
};

// The control-file lines that the DOS reading passes over or bends (each
// line --check notes), for --strict to name: the first kKept line numbers
// in line order and how many lines in all, so that memory does not grow
// with the control file.
struct NotedLines {
  static constexpr std::size_t kKept = 1000;
  std::vector<std::size_t> first;
  std::size_t count = 0;
  // Counts `line` once, however many notes it gets.
  void see(std::size_t line) {
    if (count > 0 && last_ == line) return;
    last_ = line;
    ++count;
    if (first.size() < kKept) first.push_back(line);
  }

 private:
  std::size_t last_ = 0;
};

// Everything the control file sets for one run. A value-initialised
// record holds the defaults that apply before the control file is read.
struct RunSettings {
  static constexpr std::size_t kColourCount = 11;
  static constexpr std::size_t kPathLimit = 79;
  static constexpr std::size_t kTitleLimit = 70;

  std::string bulletin_path = "BULLET01";
  std::string html_path;  // HTMLPATH: the web page, written when set
  std::string json_path;  // JSONPATH: the census record, written when set
  std::string title;
  // Element n: keyword COLORn. Rule lines red, title white, and so on.
  std::array<ColourSetting, kColourCount> colours = {{{4, {}},
                                                      {15, {}},
                                                      {14, {}},
                                                      {14, {}},
                                                      {10, {}},
                                                      {15, {}},
                                                      {10, {}},
                                                      {14, {}},
                                                      {10, {}},
                                                      {5, {}},
                                                      {10, {}}}};
  std::uint16_t background = 0;        // a colour number as written
  ColourSetting footer_colour{3, {}};  // cyan; no keyword sets it
  AccessFilter download;
  AccessFilter search;
  AccessFilter template_filter;  // TEMPLATESEC and TEMPLATESECFLAGS
  FileSpecList file_specs;
  bool strict = false;  // STRICT: a warning or a noted line fails the run
  NotedLines noted_lines;
  // AREAFILE: the board's area file as a DOS path, and the control-file
  // line that named it; empty when the file is found by the variables.
  std::string area_file;
  std::size_t area_file_line = 0;
  // NEWFILES: write the new-files bulletins for the files modified in the
  // last n days (1 to 3650); unset without a valid NEWFILES line.
  std::optional<std::uint16_t> new_files_days;
  // NEWPATH: the new-files bulletins' path as PATH takes it. Once the
  // settings are loaded: empty without NEWFILES, and without NEWPATH the
  // main bulletins' folder with the base name NEWFILES.
  std::string new_path;
  // EXCLUDE: for record position n (1 to 65535), the first control-file
  // line that leaves it out, or 0; empty while no EXCLUDE names a record.
  std::vector<std::uint32_t> exclude_lines;

  // The EXCLUDE line that leaves out record `position`, or 0.
  std::uint32_t excluded_on_line(std::uint32_t position) const {
    return position < exclude_lines.size() ? exclude_lines[position] : 0;
  }
};

// The range NEWFILES takes, in days.
inline constexpr std::uint16_t kMostNewFilesDays = 3650;
// The highest record position EXCLUDE names.
inline constexpr std::uint32_t kHighestExcluded = 65535;

// The highest security level a level keyword takes.
inline constexpr std::uint16_t kHighestLevel = 64000;

}  // namespace talvenor
