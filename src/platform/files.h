// File services of the host: reading, directory listing and atomic
// replacement. All paths here are host paths (see dos_path.h).
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talvenor {

// Reads a whole file. nullopt when it cannot be opened or is a directory.
// A read error part way ends the content there, like the end of the file.
std::optional<std::string> read_file_until_error(const std::string& path);

// A file read in fixed-size records, read-only, without locks.
class RecordFile {
 public:
  enum class Read { kRecord, kEnd, kError };

  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  bool open(const std::string& path);
  // Fills `record` whole (kRecord). A short remainder at the end of the
  // file is not a record: it gives kEnd, as the end itself does.
  Read read(std::span<std::uint8_t> record);

 private:
  int fd_ = -1;
};

// One pass over a directory's visible entries (names not starting with '.').
class DirectoryScan {
 public:
  explicit DirectoryScan(const std::string& path);
  DirectoryScan(const DirectoryScan&) = delete;
  DirectoryScan& operator=(const DirectoryScan&) = delete;
  ~DirectoryScan();

  // False when the directory cannot be listed; next() then ends at once.
  bool ok() const { return dir_ != nullptr; }
  // The next visible entry's name, or nullptr at the end.
  const char* next();
  // The size of the current entry when it is a regular file, following
  // symbolic links; nullopt for anything else. Costs one stat at most.
  std::optional<std::uint64_t> regular_file_size() const;

 private:
  DIR* dir_ = nullptr;
  const dirent* entry_ = nullptr;
};

enum class ReplaceStatus { kOk, kOpenError, kWriteError };

// Replaces `path` by a file holding `contents`: written to a temporary file
// in the same directory, flushed to disk and renamed over the old file, so
// a reader sees either the old or the new file, never part of one. The old
// file's permission bits are kept; a new file gets 0666 less the umask. On
// any failure the temporary is removed and the old file stays as it was.
// kOpenError: the file cannot be created there (missing directory, a
// directory at its name); kWriteError: a write, flush or close failed.
ReplaceStatus replace_file(const std::string& path, std::string_view contents);

// The prefix of the temporary files replace_file makes.
inline constexpr std::string_view kTemporaryPrefix = ".talvenor-tmp-";

}  // namespace talvenor
