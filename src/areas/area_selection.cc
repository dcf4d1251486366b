#include "areas/area_selection.h"

namespace talvenor {

namespace {

bool level_passes(const AccessFilter& filter, const FileAreaRecord& record, std::size_t offset) {
  return !filter.level_filter_on || record.level(offset) >= filter.min_level;
}

// Every flag marked in a non-zero mask must be set in the area's flag byte;
// other bits of the byte do not matter. The first set that fails, if any.
std::optional<std::size_t> failing_flag_set(const AccessFilter& filter,
                                            const FileAreaRecord& record, std::size_t offset) {
  if (!filter.flag_filter_on) return std::nullopt;
  for (std::size_t s = 0; s < filter.flag_masks.size(); ++s) {
    std::uint8_t mask = filter.flag_masks[s];
    if (mask != 0 && (record.flag_byte(offset, s) & mask) != mask) return s;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> exclusion_reason(const FileAreaRecord& record,
                                            const RunSettings& settings) {
  namespace L = area_layout;
  if (record.name_length() == 0) return "no name";
  if (record.path_length() == 0) return "no directory";
  struct Test {
    const char* kind;
    const AccessFilter& filter;
    std::size_t level_offset, flags_offset;
  };
  const Test tests[] = {
      {"download", settings.download, L::kDownloadLevel, L::kDownloadFlags},
      {"search", settings.search, L::kSearchLevel, L::kSearchFlags},
      {"template", settings.template_filter, L::kTemplateLevel, L::kTemplateFlags},
  };
  for (const Test& t : tests) {
    if (!level_passes(t.filter, record, t.level_offset)) {
      return std::string(t.kind) + " level " + std::to_string(record.level(t.level_offset)) +
             " is below " + std::to_string(t.filter.min_level);
    }
  }
  // All three level tests come before any flag test.
  for (const Test& t : tests) {
    if (std::optional<std::size_t> s = failing_flag_set(t.filter, record, t.flags_offset)) {
      return std::string(t.kind) + " flags lack set " + std::to_string(*s + 1) + " (" +
             t.filter.flag_sets[*s] + ")";
    }
  }
  return std::nullopt;
}

bool select_area(const FileAreaRecord& record, const RunSettings& settings) {
  return !exclusion_reason(record, settings).has_value();
}

void add_area_entry(AreaTable& table, const FileAreaRecord& record, std::uint32_t record_number) {
  if (table.entries.size() >= AreaTable::kCapacity) {
    ++table.left_out;
    return;
  }
  AreaEntry entry;
  entry.number = static_cast<std::uint8_t>(record_number & 0xFFu);
  entry.description = std::string(record.name());
  entry.description.resize(AreaEntry::kDescriptionWidth, ' ');
  entry.path = std::string(record.path());
  if (entry.path.empty() || entry.path.back() != '\\') entry.path += '\\';
  table.entries.push_back(std::move(entry));
}

}  // namespace talvenor
