// The file census: counts and sizes the matching files of every area.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "census/area_tally.h"
#include "control/run_settings.h"
#include "dos/console.h"
#include "dos/environment.h"

namespace talvenor {

// For every area and every FILESPECS pattern, counts the visible regular
// files of the area's directory (or the pattern's subdirectory of it) whose
// names match, as one DOS search per pattern would: a file matching two
// patterns counts twice. Each directory is listed once for all its
// patterns, and only matching entries are stat'ed. Shows a
// progress line per area and, right after it, a warning for every
// directory of the area that cannot be listed (which counts nothing).
// `workers` threads count areas at once (1: all in this thread); unless
// `fixed_workers`, more are taken, up to one per area (256 at most), once
// the first calls for file sizes take as long as a share's round trips.
// The tally and the console bytes are the same for any number.
void gather_file_information(const AreaTable& table, const FileSpecList& file_specs,
                             const EnvLookup& env, Console& console, AreaTally& tally,
                             unsigned workers = 1, bool fixed_workers = true);

// The directories the census lists for an area, in the order in which the
// patterns first name them, as DOS texts with their final separator.
std::vector<std::string> census_directories(const AreaEntry& area, const FileSpecList& file_specs);

// Why a DOS directory, found at `host_directory` (nullopt: on a drive that
// cannot be reached), cannot be listed, or nullopt when it can: what the
// census warns of, without counting anything.
std::optional<std::string> unlisted_reason(const std::string& dos_directory,
                                           const std::optional<std::string>& host_directory,
                                           const EnvLookup& env);

}  // namespace talvenor
