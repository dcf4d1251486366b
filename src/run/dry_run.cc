#include "run/dry_run.h"

#include "areas/area_selection.h"
#include "census/census.h"
#include "dos/shown_text.h"
#include "host/host_path.h"

namespace talvenor {

void DryRun::see(std::uint32_t record_number, const FileAreaRecord& record) {
  records_.push_back(
      {record_number, std::string(record.name()), exclusion_reason(record, settings_)});
}

bool DryRun::report(const AreaTable& table, const EnvLookup& env, Output& out) const {
  bool all_listable = true;
  std::size_t selected = 0;
  std::size_t unlisted = 0;
  for (const Seen& seen : records_) {
    std::string line =
        "Record " + std::to_string(seen.record_number) + ": " + shown_text(seen.name) + ": ";
    if (seen.left_out) {
      out.write(line + "left out: " + *seen.left_out + "\n");
      continue;
    }
    if (selected >= table.area_count()) {
      ++selected;
      out.write(line + "selected, not reported: only the first " +
                std::to_string(AreaTable::kCapacity) + " areas are reported\n");
      continue;
    }
    const AreaEntry& area = table.entries[selected++];
    out.write(line + "selected as area " + std::to_string(area.number) + "\n");
    for (const std::string& dos_directory : census_directories(area, settings_.file_specs)) {
      std::string text = "  " + shown_text(dos_directory);
      if (std::optional<std::string> host = resolve_dos_path(dos_directory, env)) {
        text += " is " + shown_text(*host);
      }
      if (std::optional<std::string> reason = unlisted_reason(dos_directory, env)) {
        text += ": cannot be listed (" + *reason + ")";
        all_listable = false;
        ++unlisted;
      } else {
        text += ": can be listed";
      }
      out.write(text + "\n");
    }
  }
  out.write("Records: " + std::to_string(records_.size()) +
            ", selected: " + std::to_string(selected) +
            ", directories that cannot be listed: " + std::to_string(unlisted) + ".\n");
  return all_listable;
}

}  // namespace talvenor
