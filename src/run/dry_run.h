// The dry run (--check): what a run would read and list, on standard
// output, without counting or writing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/area_reader.h"
#include "areas/area_record.h"
#include "areas/area_table.h"
#include "control/control_file.h"
#include "control/run_settings.h"
#include "dos/dosbox_config.h"
#include "dos/environment.h"
#include "dos/output.h"

namespace talvenor {

// What the report shows beside the records.
struct DryRunInputs {
  const EnvLookup& env;        // the one the run uses
  AreaFile area_file;          // the board's area file and what chose it
  ControlNotes control_notes;  // see ControlTextReader
  bool utf8 = false;           // show DOS texts as their code page 437 characters in UTF-8
  // Where the drives come from: the process's environment, and the DOSBox
  // configuration file when one was read.
  std::optional<EnvLookup> environment = std::nullopt;
  std::optional<std::string> dosbox_file = std::nullopt;
  DosboxConfig dosbox = {};
};

// Collects what read_file_areas sees of every record.
class DryRun {
 public:
  explicit DryRun(const RunSettings& settings) : settings_(settings) {}
  // The record visitor of read_file_areas.
  void see(std::uint32_t record_number, const FileAreaRecord& record);
  // Writes the drives, QUICK and where they come from: before the area
  // file is opened, so that they show whatever happens to it.
  static void report_sources(const DryRunInputs& inputs, Output& out);
  // Writes the settings in
  // effect, the notes on the control file, one line per record and, for
  // each reported area, one per directory it would list, and every file the
  // run would write with whether it can be written; true when every such
  // directory can be listed and every such file written. Writes nothing else
  // and touches no file.
  bool report(const AreaTable& table, const DryRunInputs& inputs, Output& out) const;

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
