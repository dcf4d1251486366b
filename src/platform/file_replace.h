// Atomic replacement of the files the program writes (the bulletins), and
// the lock that keeps two runs from mixing them. All paths are host paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvenor {

enum class ReplaceStatus { kOk, kOpenError, kWriteError };

// Replaces `path` by a file holding `contents`: written to a temporary file
// in the same directory, flushed, renamed over the old file, then the
// directory is flushed, so a reader sees either the old or the new file,
// and a power loss keeps one of them.
//
// The old file keeps its permission bits (never set-id or sticky bits) and,
// where the process may set them, its owner and group; a new file gets 0666
// less the umask. Where the file system has no Unix permissions, failing to
// set them is no error.
//
// kOpenError, with nothing changed: the directory is missing; a directory,
// FIFO, device or socket stands at the name; the name is a symbolic link
// that dangles, ends at no regular file, or is owned by a user other than
// the process's own and root. A link that passes is kept, and the file it
// ends at is replaced in that file's directory.
// kWriteError: a write, flush or close failed (a full disk, a file-size
// limit); the temporary is removed and the old file stays as it was.
ReplaceStatus replace_file(const std::string& path, std::string_view contents);

// An exclusive lock (flock) on a directory while files in it are replaced.
// Once it holds the lock, it removes the temporary files that runs killed
// while writing left there: no other run can be writing them.
class DirectoryLock {
 public:
  // Waits for the lock; without it (a missing directory) the holder goes
  // on unlocked and the replacement itself reports the failure.
  explicit DirectoryLock(const std::string& directory);
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();
  bool locked() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;  // the host's open directory or lock file
};

// The directory part of a host path ("." when it has none).
std::string directory_of(const std::string& path);

// The prefix of the temporary files replace_file makes.
inline constexpr std::string_view kTemporaryPrefix = ".talvenor-tmp-";

// Removes the named temporary file that replace_file is writing, if any.
// Async-signal-safe: for the handlers of SIGINT, SIGTERM and SIGHUP.
void remove_pending_temporary() noexcept;

}  // namespace talvenor
