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

// True when the record has a name and a path and passes every level and
// flag test that is switched on.
bool select_area(const FileAreaRecord& record, const RunSettings& settings);

// Why select_area leaves the record out ("no name", "download level 3 is
// below 10", ...), or nullopt when it selects it. Tests in select_area's
// order: the first that fails is named.
std::optional<std::string> exclusion_reason(const FileAreaRecord& record,
                                            const RunSettings& settings);

// Appends the record to the table as an AreaEntry; when the table is full
// the area is only counted in left_out.
void add_area_entry(AreaTable& table, const FileAreaRecord& record, std::uint32_t record_number);

}  // namespace talvenor
