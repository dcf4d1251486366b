// The file census: counts and sizes the matching files of every area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "census/area_tally.h"
#include "control/run_settings.h"
#include "dos/console.h"
#include "dos/environment.h"
#include "host/slow_store.h"
#include "host/status.h"
#include "host/storage.h"
#include "host/work_pool.h"

namespace talvenor {

// What a census runs on; each left null: the host's file system, this
// thread alone, a judgement of the store of its own.
struct CensusMeans {
  Storage* storage = nullptr;
  WorkPool* pool = nullptr;  // the run's one pool
  SlowStore* store = nullptr;
};

// What the census keeps for the new-files bulletin (NEWFILES): a matching
// file modified after `since` (seconds since 1970) is new; a time after the
// run's `instant` sorts as the instant.
struct NewFilesQuery {
  std::int64_t since = 0;
  std::int64_t instant = 0;
};

// For every area and every FILESPECS pattern, counts the visible regular
// files of the area's directory (or the pattern's subdirectory of it) whose
// names match, as one DOS search per pattern would: a file matching two
// patterns counts twice. Each directory is listed once for all its
// patterns, and only matching entries are stat'ed. Shows a
// progress line per area and, right after it, a warning for every
// directory of the area that cannot be listed (which counts nothing).
// The pool's threads count areas at once and, as slow_store.h sets out,
// size the files of one listing; the tally and the console bytes are the
// same for any number of them.
//
// With `new_files`, the same listings also keep each area's new files
// (name, size and modification time from the one call that sizes them),
// the newest 1,000 of them with their descriptions from the area's list,
// read on the same worker after its folders; a list the record named that
// cannot be read gets a warning after the area's progress line. Without
// it nothing more is kept.
void gather_file_information(const AreaTable& table, const FileSpecList& file_specs,
                             const EnvLookup& env, Console& console, AreaTally& tally,
                             const CensusMeans& means = {},
                             const std::optional<NewFilesQuery>& new_files = std::nullopt);

// Where an area's description list is and whether it can be read, as the
// census would find it, without reading it: what --check shows.
DescriptionListState description_list_state(const AreaEntry& area, const EnvLookup& env);

// The directories the census lists for an area, in the order in which the
// patterns first name them, as DOS texts with their final separator.
std::vector<std::string> census_directories(const AreaEntry& area, const FileSpecList& file_specs);

// Every directory the census lists, area after area, and where each was
// found (nullopt: on a drive that cannot be reached). Every area's path
// goes through the same few folders (C:\FILES\...): all are found at once,
// each folder listed at most once for the case and short-name lookups,
// however many areas lie below it.
struct AreaDirectories {
  std::vector<std::string> dos;
  std::vector<std::optional<std::string>> host;
  std::size_t per_area = 0;  // each area has as many, in the same order
};
AreaDirectories find_area_directories(const AreaTable& table, const FileSpecList& file_specs,
                                      const EnvLookup& env, const CensusMeans& means = {});

// Whether a DOS directory, found at `host_directory` (nullopt: on a drive
// that cannot be reached), can be listed: success, or the failure the
// census warns of (its reason() is the warning's), without counting
// anything.
Status listable(const std::string& dos_directory, const std::optional<std::string>& host_directory,
                const EnvLookup& env);

}  // namespace talvenor
