// The parts of the file services that need no host call.
#include "host/files.h"

namespace talvenor {

RecordFile::Read RecordFile::read(std::span<std::uint8_t> record) {
  std::size_t filled = 0;
  while (filled < record.size()) {
    std::optional<std::size_t> n =
        file_.read_some({reinterpret_cast<char*>(record.data()) + filled, record.size() - filled});
    if (!n) return Read::kError;
    if (*n == 0) return Read::kEnd;
    filled += *n;
  }
  return Read::kRecord;
}

}  // namespace talvenor
