// The ANSI bulletin (.ANS): the same page in colour, and the page's cells
// for the other writers that show colour.
#pragma once

#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "common/exit_code.h"
#include "dos/environment.h"
#include "host/file_replace.h"

namespace talvenor {

// The page as coloured lines (see bulletin.h).
std::vector<ColouredLine> coloured_bulletin_lines(const BulletinData& data);

// The whole file, with CR LF line ends.
std::string compose_ansi_bulletin(const BulletinData& data);

}  // namespace talvenor
