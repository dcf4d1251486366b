// One file replaced by a writer of its own: for the host layer's tests.
#pragma once

#include <string>
#include <string_view>

#include "host/file_replace.h"

namespace talvenor::testing {

inline Status::Kind replace_file(const std::string& path, std::string_view contents) {
  FileWriter writer;
  return writer.replace(path, contents).kind();
}

}  // namespace talvenor::testing
