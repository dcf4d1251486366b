// The file census: counts and sizes the matching files of every area.
#pragma once

#include "areas/area_table.h"
#include "census/area_tally.h"
#include "control/run_settings.h"
#include "platform/console.h"
#include "platform/environment.h"

namespace talvenor {

// For every area and every file spec, counts the visible regular files of
// the area's directory (or the spec's subdirectory of it) whose names match
// the spec's name pattern, as one DOS search per file spec would: a file
// matching two file specs counts twice. Each directory is listed once for
// all its file specs, and only matching entries are stat'ed. A directory
// that cannot be listed counts nothing. Shows a progress line per area.
void gather_file_information(const AreaTable& table, const FileSpecList& file_specs,
                             const EnvLookup& env, Console& console, AreaTally& tally);

}  // namespace talvenor
