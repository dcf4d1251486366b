// One census over a test tree whose drive C: is the tree's folder "c", with
// the console's bytes kept: for the census tests.
#pragma once

#include <string>
#include <vector>

#include "census/census.h"
#include "dos/console.h"
#include "temp_tree.h"

namespace talvenor::testing {

inline AreaEntry entry(std::uint8_t number, std::string description, std::string path) {
  description.resize(AreaEntry::kDescriptionWidth, ' ');
  return AreaEntry{number, description, path, path + kDefaultListName, false, number};
}

struct Census {
  AreaTally tally;
  std::string console;  // as a plain terminal shows it
};

inline Census census(const TempTree& tree, const std::vector<AreaEntry>& areas,
                     std::vector<std::string> patterns, unsigned workers = 1,
                     const std::optional<NewFilesQuery>& new_files = std::nullopt) {
  AreaTable table;
  table.entries = areas;
  FileSpecList list;
  list.specs = std::move(patterns);
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal});
  Census result;
  WorkPool pool(workers, workers);
  gather_file_information(table, list, fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}}),
                          console, result.tally, CensusMeans{nullptr, &pool, nullptr}, new_files);
  result.console = out.text;
  return result;
}

}  // namespace talvenor::testing
