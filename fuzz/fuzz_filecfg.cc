// Fuzzes FILECFG.DAT's records and their selection, in memory: the input
// is a whole control text, a NUL, then the file's bytes. Each 234-byte
// record goes through take_area_record, as read_file_areas takes it, and
// the decoded record, the selection and the table must be what a plain
// reading of the record layout and the filters gives: the name's length
// byte at 0 (at most 66 characters), the directory's at 67, the
// description list's at 134; download
// level and flags at 204 and 206, search at 210 and 212, template at 216
// and 218; an area takes part when it has a name and a directory and
// passes every level test and flag mask switched on, and no EXCLUDE
// names its position; the first 200 are
// kept, each with its record position's low byte, its name cut or
// blank-filled to 35 and its directory ending in a backslash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "areas/area_reader.h"
#include "areas/area_selection.h"
#include "control/load_settings.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

constexpr std::size_t kRecord = 234;

std::string counted(std::span<const std::uint8_t> r, std::size_t at) {
  std::size_t length = r[at] > 66 ? 66 : r[at];
  return std::string(reinterpret_cast<const char*>(r.data()) + at + 1, length);
}

AreaAccess access(std::span<const std::uint8_t> r, std::size_t level_at, std::size_t flags_at) {
  AreaAccess a;
  a.level = static_cast<std::uint16_t>(r[level_at] | (r[level_at + 1] << 8));
  for (std::size_t i = 0; i < 4; ++i) a.flags[i] = r[flags_at + i];
  return a;
}

bool passes(const AccessFilter& filter, const AreaAccess& a) {
  if (filter.level_filter_on && a.level < filter.min_level) return false;
  if (!filter.flag_filter_on) return true;
  for (std::size_t s = 0; s < 4; ++s) {
    if ((a.flags[s] & filter.flag_masks[s]) != filter.flag_masks[s]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\0');
  std::string_view control = input.substr(0, cut);
  std::span<const std::uint8_t> file(data, size);
  file = cut == std::string_view::npos ? file.subspan(size) : file.subspan(cut + 1);

  RunSettings settings = run_settings_from_text(control);
  AreaTable table;
  FileAreaRecord record;
  std::size_t selected = 0;
  std::uint32_t seen = 0;
  for (std::size_t at = 0; at + kRecord <= file.size(); at += kRecord) {
    std::span<const std::uint8_t> r = file.subspan(at, kRecord);
    std::uint32_t number = ++seen;
    std::uint32_t visited = 0;
    take_area_record(kQuickbbsLayout, r, number, settings, table, record,
                     [&](std::uint32_t n, const FileAreaRecord&) { visited = n; });
    FUZZ_CHECK(visited == number);

    FileAreaRecord model;
    model.name = counted(r, 0);
    model.path = counted(r, 67);
    model.list_path = counted(r, 134);
    model.download = access(r, 204, 206);
    model.search = access(r, 210, 212);
    model.template_access = access(r, 216, 218);
    FUZZ_CHECK(record == model);

    bool chosen =
        !model.name.empty() && !model.path.empty() && settings.excluded_on_line(number) == 0 &&
        passes(settings.download, model.download) && passes(settings.search, model.search) &&
        passes(settings.template_filter, model.template_access);
    FUZZ_CHECK(select_area(record, settings, number) == chosen);
    FUZZ_CHECK(exclusion_reason(record, settings, number).has_value() == !chosen);
    if (!chosen) continue;
    ++selected;
    if (selected > AreaTable::kCapacity) continue;
    const AreaEntry& entry = table.entries.back();
    FUZZ_CHECK(table.entries.size() == selected);
    FUZZ_CHECK(entry.number == (number & 0xFF));
    std::string description = model.name.substr(0, AreaEntry::kDescriptionWidth);
    description.resize(AreaEntry::kDescriptionWidth, ' ');
    FUZZ_CHECK(entry.description == description);
    FUZZ_CHECK(entry.path == (model.path.back() == '\\' ? model.path : model.path + '\\'));
  }
  std::size_t kept = selected < AreaTable::kCapacity ? selected : AreaTable::kCapacity;
  FUZZ_CHECK(table.area_count() == kept);
  FUZZ_CHECK(table.left_out == selected - kept);
  return 0;
}
