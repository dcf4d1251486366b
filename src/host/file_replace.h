// The files the program writes (the bulletins, the web page, the census
// record): each replaced atomically, under a lock of its folder that keeps
// two runs from mixing them. All paths are host paths.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/output.h"
#include "host/status.h"

namespace talvenor {

// How long a run waits for another run's lock on a folder, and for a
// program that holds a file of the run open.
inline constexpr std::chrono::milliseconds kLockWait{60000};

// The reason given for a file another program holds open so that it
// cannot be replaced.
inline constexpr std::string_view kInUseReason = "in use by another program";

// A file of a set that another program holds open: its place in the set
// and the reason, naming it.
struct HeldFile {
  std::size_t index = 0;
  std::string reason;
};

// The name of the lock file in every folder written into. It stays there.
inline constexpr std::string_view kLockFileName = ".talvenor-lock";

// The prefix of the temporary files a replacement makes.
inline constexpr std::string_view kTemporaryPrefix = ".talvenor-tmp-";

// Composes a file's bytes into `out`, a piece at a time; the same bytes
// every time it is called.
using FileComposer = std::function<void(Output& out)>;

// Writes a run's files one after another. Each file is written to a
// temporary file in its folder, flushed, renamed over the old file, and the
// folder is flushed, so a reader sees either the old or the new file, and a
// power loss keeps one of them.
//
// The folder is reached without letting anyone who can change a folder on
// the way steer the write: on Linux one component at a time through
// descriptors, following a symbolic link only when it belongs to the
// process's user or root, and every later step works relative to the
// folder so reached. A link at the file's name is followed on the same
// terms and must end at a regular file, which is then replaced in its own
// folder.
//
// Every folder written into is locked with its `.talvenor-lock` file while
// its files are written: a file of the writer's own that nobody else may
// open (on Linux: mode 0600). Files of one folder written one after another
// share one hold of its lock; the writer holds one folder's lock at a time
// and releases it when it moves to another folder or ends. A lock held by
// another run is waited for at most `lock_wait`. Holding the lock, the
// writer removes the temporary files of killed runs from that folder.
//
// The old file keeps its permission bits (never set-id or sticky bits) and,
// where the process may set them, its owner and group; a new file gets 0666
// less the umask. Where the file system has no Unix permissions, failing to
// set them is no error.
//
// On Windows the lock file is hidden and held with LockFileEx, the old file
// is replaced with ReplaceFileW (which keeps its attributes and security),
// and a link (reparse point), a folder or a device name (CON, NUL, ...) at
// the file's name is never written through; the folder is reached by its
// path.
//
// replace() fails with kOpenError, with nothing changed: the folder cannot be reached or its
// lock cannot be had; on Windows, another program still holds the file
// open when `lock_wait` is up; a directory, FIFO, device or socket stands at the
// name; the name is a symbolic link that dangles, ends at no regular file,
// or belongs to a user other than the process's own and root.
// kWriteError: a write, flush or close failed (a full disk, a file-size
// limit); the temporary is removed and the old file stays as it was.
class FileWriter {
 public:
  explicit FileWriter(std::chrono::milliseconds lock_wait = kLockWait);
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  // The message of a failure says why, where that is worth telling
  // ("locked by another run").
  Status replace(const std::string& path, std::string_view contents);
  // The same for a file composed while it is written: its bytes go to the
  // temporary file as they come, so that a large file is never held whole.
  // `compose` runs once the folder is locked, and again with a fresh
  // temporary where a file system has no anonymous ones. A write that
  // fails part way is a kWriteError like any other: the temporary goes,
  // the old file stays as it was.
  Status replace(const std::string& path, const FileComposer& compose);

  // Before the first file of a set is replaced: waits, at most `lock_wait`
  // by a monotonic clock, until no other program holds any of `paths` open
  // in a way that keeps it from being replaced, so that a run replaces the
  // whole set or, stopped here, none of it. On Linux an open file never
  // keeps a rename from replacing it, and nothing is waited for. On Windows
  // a file opened without FILE_SHARE_DELETE, as a C program's fopen opens
  // it, cannot be replaced until it is closed; should another program open
  // one between this wait and its replacement, replace() waits for it the
  // same way. The first path still held when the time is up; nullopt when
  // none is.
  std::optional<HeldFile> wait_until_replaceable(const std::vector<std::string>& paths);

 private:
  struct HeldLock;  // the host's lock of the folder written last
  std::unique_ptr<HeldLock> held_;
  std::chrono::milliseconds lock_wait_;
};

// Whether `path` could be replaced now, found without writing anything and
// without waiting: its folder reached as FileWriter reaches it and writable
// by this process, its name usable, and the folder's lock, where one
// exists, free at this moment, and on Windows the file not held open by
// another program (see wait_until_replaceable). A failure of kOpenError
// with the reason when not.
Status replaceable(const std::string& path);

// Removes the temporary file being written, if any. Async-signal-safe: for
// the handlers of SIGINT, SIGTERM and SIGHUP.
void remove_pending_temporary() noexcept;

}  // namespace talvenor
