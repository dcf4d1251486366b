// The census record (JSONPATH).
#pragma once

#include <string>

#include "bulletin/bulletin.h"
#include "common/exit_code.h"
#include "dos/environment.h"
#include "host/file_replace.h"

namespace talvenor {

// The census as JSON (docs/WEB.md has its schema), UTF-8.
std::string compose_json_record(const BulletinData& data);

}  // namespace talvenor
