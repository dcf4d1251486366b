/*
 * Decides whether a decoded record takes part and turns one that does into a table entry. The
 * tests run in a fixed order and stop at the first failure, whose wording is the reason; selection
 * is merely the absence of a reason. Adding an entry repeats none of these tests, so the caller
 * must select first, as take_area_record does.
 */
#include "areas/area_selection.h"

#include "dos/ascii.h"

namespace talvenor {

namespace {

// The minimum itself passes: with a minimum of 5, level 5 is kept and level 4 is not.
bool level_passes(const AccessFilter& filter, const AreaAccess& access) {
  return !filter.level_filter_on || access.level >= filter.min_level;
}

// Every flag marked in a non-zero mask must be set in the area's flag byte;
// other bits of the byte do not matter. The first set that fails, if any.
std::optional<std::size_t> failing_flag_set(const AccessFilter& filter, const AreaAccess& access) {
  if (!filter.flag_filter_on) return std::nullopt;
  for (std::size_t s = 0; s < filter.flag_masks.size(); ++s) {
    std::uint8_t mask = filter.flag_masks[s];
    // With mask 0x05, flags 0x07 pass, but 0x04 fail because bit 0 is missing. The index returned
    // counts from 0; the message adds 1.
    if (mask != 0 && (access.flags[s] & mask) != mask) return s;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> exclusion_reason(const FileAreaRecord& record,
                                            const RunSettings& settings,
                                            std::uint32_t record_number) {
  if (record.name.empty()) return "no name";
  if (record.path.empty()) return "no directory";
  if (std::uint32_t line = settings.excluded_on_line(record_number)) {
    return "left out by EXCLUDE on line " + std::to_string(line);
  }
  struct Test {
    const char* kind;
    const AccessFilter& filter;
    const AreaAccess& access;
  };
  // The order of the rows decides which failure is named when several apply.
  const Test tests[] = {
      {"download", settings.download, record.download},
      {"search", settings.search, record.search},
      {"template", settings.template_filter, record.template_access},
  };
  for (const Test& t : tests) {
    if (!level_passes(t.filter, t.access)) {
      return std::string(t.kind) + " level " + std::to_string(t.access.level) + " is below " +
             std::to_string(t.filter.min_level);
    }
  }
  // All three level tests come before any flag test.
  for (const Test& t : tests) {
    if (std::optional<std::size_t> s = failing_flag_set(t.filter, t.access)) {
      return std::string(t.kind) + " flags lack set " + std::to_string(*s + 1) + " (" +
             t.filter.flag_sets[*s] + ")";
    }
  }
  return std::nullopt;
}

bool select_area(const FileAreaRecord& record, const RunSettings& settings,
                 std::uint32_t record_number) {
  return !exclusion_reason(record, settings, record_number).has_value();
}

void add_area_entry(AreaTable& table, const FileAreaRecord& record, std::uint32_t record_number) {
  if (table.entries.size() >= AreaTable::kCapacity) {
    ++table.left_out;
    return;
  }
  AreaEntry entry;
  entry.number = static_cast<std::uint8_t>(record_number & 0xFFu);
  entry.description = record.name;
  // Cuts a long name as well as padding a short one, so every description has the same width.
  entry.description.resize(AreaEntry::kDescriptionWidth, ' ');
  entry.path = record.path;
  if (entry.path.empty() || entry.path.back() != '\\') entry.path += '\\';
  // Relies on the backslash added just above.
  entry.list_path = entry.path + kDefaultListName;
  std::string_view named = record.list_path;
  while (!named.empty() && named.back() == ' ') named.remove_suffix(1);
  if (!named.empty()) {
    // GAMES.BBS is bare and goes under the area's directory; D:GAMES.BBS has a drive and stays as
    // written.
    bool bare = named.find_first_of("\\/") == std::string_view::npos &&
                !(named.size() >= 2 && named[1] == ':');
    std::string list = bare ? entry.path + std::string(named) : std::string(named);
    for (char& c : list) {
      if (c == '/') c = '\\';
    }
    // The area's own FILES.BBS, however written, is the default list.
    if (!equal_ignoring_case(list, entry.list_path)) {
      // For C:\GAMES, a record naming c:/games/files.bbs matches the default once its slashes are
      // turned, so `list_named` is left unset.
      entry.list_path = std::move(list);
      entry.list_named = true;
    }
  }
  entry.record_number = record_number;
  table.entries.push_back(std::move(entry));
}

}  // namespace talvenor
