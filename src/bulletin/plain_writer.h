// The plain bulletin (.ASC): the statistics page as text.
#pragma once

#include <string>

#include "bulletin/bulletin.h"
#include "common/exit_code.h"
#include "dos/environment.h"
#include "host/file_replace.h"

namespace talvenor {

// The whole file, with CR LF line ends.
std::string compose_plain_bulletin(const BulletinData& data);

// Writes `bulletin_path` followed by ".ASC", replacing an existing file only
// once the new one is complete. Fails with "Open error on %s." or "Write
// error on %s." on standard output and exit code 3. `writer` holds the lock
// of the folder written last, so that both bulletins of one folder are
// written under one hold of it.
StageResult write_plain_bulletin(const BulletinData& data, const EnvLookup& env,
                                 FileWriter& writer);

}  // namespace talvenor
