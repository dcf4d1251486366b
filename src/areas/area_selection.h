// Which areas take part: levels and flags of the three access filters, and
// the table of those that do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "areas/area_record.h"
#include "areas/area_table.h"
#include "control/run_settings.h"

namespace talvenor {

// True when the record has a name and a path, passes every level and flag
// test that is switched on, and EXCLUDE does not name its position
// (`record_number`, from 1).
bool select_area(const FileAreaRecord& record, const RunSettings& settings,
                 std::uint32_t record_number);

// Why the record is left out ("no name", "download level 3 is below 10",
// ...), or nullopt when it is selected: the one statement of the rule, of
// which select_area is the yes or no. The tests run in the DOS program's
// order (name, path, the three levels, then the three flag sets), and the
// first that fails is named. EXCLUDE comes after the name and path tests:
// "left out by EXCLUDE on line 4".
std::optional<std::string> exclusion_reason(const FileAreaRecord& record,
                                            const RunSettings& settings,
                                            std::uint32_t record_number);

// Appends the record to the table as an AreaEntry; when the table is full
// the area is only counted in left_out. The entry's description list is
// the record's when it names one (a bare name is a file of the area's
// directory), else FILES.BBS in the area's directory.
void add_area_entry(AreaTable& table, const FileAreaRecord& record, std::uint32_t record_number);

}  // namespace talvenor
