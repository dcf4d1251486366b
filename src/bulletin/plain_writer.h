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

}  // namespace talvenor
