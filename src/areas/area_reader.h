// Finding and reading the board's area file into the AreaTable.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_layout.h"
#include "areas/area_record.h"
#include "areas/area_table.h"
#include "common/exit_code.h"
#include "control/run_settings.h"
#include "dos/console.h"
#include "dos/environment.h"
#include "host/files.h"

namespace talvenor {

// The DOS path of FILECFG.DAT: in the directory named by QUICK (upper-cased,
// with a backslash added where missing), or in the current directory when
// QUICK is not set.
std::string locate_filecfg(const EnvLookup& env);

// The variables that name the boards' folders, in the order they are
// tried: QUICK, RA, PROBOARD.
std::vector<std::string_view> area_file_variables();

// The area file of the run: the one AREAFILE names (its name says the
// board); else the first board whose variable is set, its file in that
// folder (QUICK as the DOS program took it; an empty RA or PROBOARD counts
// as unset); else FILECFG.DAT in the current folder. The variables'
// letters a to z are upper-cased, as QUICK's always were.
AreaFile choose_area_file(const RunSettings& settings, const EnvLookup& env);

// Reads every record of the file, decoded by its layout, and keeps the
// selected areas in `table`.
// Shows "Analyzing file areas." and "Processing %d file areas."; fails with
// exit code 3 when the file cannot be opened or a read fails, with the
// file's own DOS path in the message.
// `each_record`, when given, sees every record with its number, in order,
// before it is selected (for the dry run). `verdict` is the judge's word on
// the file in a run started by root (see BoardIdentityJudge).
using RecordVisitor = std::function<void(std::uint32_t record_number, const FileAreaRecord&)>;

// One whole record of the file, as read_file_areas takes each: decoded by
// the layout into `record`, shown to `each_record`, and kept in `table`
// when it is selected.
void take_area_record(const AreaLayout& layout, std::span<const std::uint8_t> bytes,
                      std::uint32_t record_number, const RunSettings& settings, AreaTable& table,
                      FileAreaRecord& record, const RecordVisitor& each_record = nullptr);
StageResult read_file_areas(const RunSettings& settings, const AreaFile& area_file,
                            const EnvLookup& env, Console& console, AreaTable& table,
                            const RecordVisitor& each_record = nullptr,
                            const InputVerdict& verdict = {});

}  // namespace talvenor
