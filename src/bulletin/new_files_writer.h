// The new-files bulletin (NEWFILES): the areas' files modified in the last
// n days, newest first, each with its description, as a plain (.ASC) and
// an ANSI (.ANS) file in the look of the statistics bulletins.
#pragma once

#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "common/exit_code.h"
#include "dos/environment.h"
#include "dos/output.h"
#include "host/file_replace.h"

namespace talvenor {

// The new-files page as coloured lines: `ansi` centres as the ANSI
// bulletin does and fills every line to 79 columns; otherwise the plain
// bulletin's margins and no filling.
std::vector<ColouredLine> new_files_lines(const BulletinData& data, bool ansi);

// The plain and the ANSI file, written into `out` a line at a time (what
// the run writes with), or composed whole.
void write_plain_new_files(const BulletinData& data, Output& out);
void write_ansi_new_files(const BulletinData& data, Output& out);
std::string compose_plain_new_files(const BulletinData& data);
std::string compose_ansi_new_files(const BulletinData& data);

// The date of a new file as the bulletin shows it (YYYY-MM-DD, local
// time); a time after the run's instant is the instant's.
std::string new_file_date(std::int64_t modified, std::time_t instant);

// Why the new-files bulletins may not be written at `new_path` (with or
// without its extension): they would replace the main bulletins. Nullopt
// when they may.
std::optional<std::string> new_files_conflict(const std::string& dos_name,
                                              const RunSettings& settings, const EnvLookup& env);

}  // namespace talvenor
