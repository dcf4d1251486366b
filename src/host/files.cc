// The parts of the file services that need no host call.
#include "host/files.h"

#include <algorithm>

namespace talvenor {

RecordFile::Read RecordFile::read(std::span<std::uint8_t> record) {
  std::size_t filled = 0;
  while (filled < record.size()) {
    if (used_ == chunk_.size()) {
      // Once a read has returned 0 bytes, the host is not asked again.
      if (ended_) return Read::kEnd;
      chunk_.resize(kChunk);
      used_ = 0;
      std::optional<std::size_t> n = file_.read_some(chunk_);
      if (!n) return Read::kError;
      chunk_.resize(*n);
      if (*n == 0) {
        ended_ = true;
        return Read::kEnd;
      }
    }
    // A record may span two chunks: with 100-byte records, a full chunk of 65536 bytes ends 36
    // bytes into the 656th, and the next chunk supplies the other 64.
    std::size_t take = std::min(record.size() - filled, chunk_.size() - used_);
    std::copy_n(chunk_.data() + used_, take, reinterpret_cast<char*>(record.data()) + filled);
    used_ += take;
    filled += take;
  }
  return Read::kRecord;
}

}  // namespace talvenor
