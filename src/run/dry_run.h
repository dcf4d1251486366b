// The dry run (--check): what a run would read and list, on standard
// output, without counting or writing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/area_record.h"
#include "areas/area_table.h"
#include "control/run_settings.h"
#include "dos/environment.h"
#include "dos/output.h"

namespace talvenor {

// Collects what read_file_areas sees of every record.
class DryRun {
 public:
  explicit DryRun(const RunSettings& settings) : settings_(settings) {}
  // The record visitor of read_file_areas.
  void see(std::uint32_t record_number, const FileAreaRecord& record);
  // Writes one line per record and, for each reported area, one per
  // directory it would list; true when every such directory can be listed.
  bool report(const AreaTable& table, const EnvLookup& env, Output& out) const;

 private:
  struct Seen {
    std::uint32_t record_number;
    std::string name;
    std::optional<std::string> left_out;  // why; nullopt when selected
  };
  const RunSettings& settings_;
  std::vector<Seen> records_;
};

}  // namespace talvenor
