// The file census: counts and sizes the matching files of every area.
#pragma once

#include "areas/area_table.h"
#include "census/area_tally.h"
#include "control/run_settings.h"
#include "platform/environment.h"
#include "platform/console.h"

namespace talvenor {

// For every area and every pattern of FILESPECS, counts the visible regular files of
// the area's directory that match, as one DOS search per pattern would: a file
// matching two specs counts twice. Each directory is listed once for all
// its specs, and only matching entries are stat'ed. A directory that cannot
// be listed counts nothing, silently. Shows a progress line per area.
void gather_file_information(const AreaTable& table, const FileSpecList& specs,
                             const EnvLookup& env, Console& console, AreaTally& tally);

}  // namespace talvenor
