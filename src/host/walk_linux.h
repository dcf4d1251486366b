// Reaching a file one path component at a time through folder descriptors,
// on Linux: for the host layer's own files only.
//
// Each entry on the way is opened relative to the folder before it without
// following a link (O_PATH | O_NOFOLLOW), its type and owner are read from
// that descriptor, and a symbolic link met on the way is followed (its
// target read from the same descriptor) only when its owner passes the
// walk's rule, so
// that nobody who can change a folder on the way can steer where the walk
// ends once it has begun. A component that does not exist as written is
// looked up in its folder without regard to the case of a to z (the first
// match in byte order), as DOS names have no case.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "host/status.h"

namespace talvenor {

// An owned descriptor, closed with the value.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Which symbolic links a walk follows.
enum class LinkRule {
  kAny,        // every link (the owners are still reported)
  kOwnOrRoot,  // links owned by the process's effective user or by root
};

struct WalkRules {
  LinkRule links = LinkRule::kAny;
  // Follow a link at the last component too (to the file it ends at).
  bool follow_last = true;
  // Called with every folder, link and file met, the host path it was met
  // under and an O_PATH descriptor of it (valid during the call only); the
  // start folder included.
  std::function<void(const struct stat&, const std::string&, int)> on_item;
};

// Where a walk ended.
struct Walked {
  // Success, or why the last component's folder cannot be reached. Its
  // message is what stood in the way ("Too many levels of symbolic
  // links"), without a path: the caller names the path as it asked for it.
  Status status;
  UniqueFd folder;   // an O_PATH descriptor of the folder holding the last name
  std::string name;  // the last component as found ("." for a path that names a folder)
  std::optional<struct stat> last;  // the last component, not followed; nullopt when missing
  UniqueFd item;              // an O_PATH descriptor of that very last component, when it exists
  bool through_link = false;  // the last name was reached by following a link
  bool link_refused = false;  // the last name is a link the rule does not follow
  std::string shown;          // the host path of the last name as walked
};

// The end of a walk that judged an input (files.h): what InputFile opens.
struct JudgedFile {
  Walked walked;
  std::string path;  // as the walk was asked for it
};

// Why a file is not used when the name judged and the file opened differ.
inline constexpr const char* kChangedWhileOpened = "changed while it was being opened";

// Walks `path` (absolute, or relative to the current folder). A failure is
// of kind kNotFound, kNotADirectory, kPermissionDenied, kForeign (a link on
// the way that the rule refuses), kOutOfDescriptors, kOutOfMemory or
// kOpenError (more than 40 links, or another error of the system).
Walked walk_path(const std::string& path, const WalkRules& rules);

// The same from an open folder: a relative `path` starts there.
Walked walk_path_from(int start_folder, const std::string& start_shown, const std::string& path,
                      const WalkRules& rules);

// Whether a link owned by `uid` passes `rule` for this process.
bool link_allowed(LinkRule rule, uid_t uid);

// What stands at a name that is no regular file, for the reasons of
// failures ("Is a directory", "a FIFO, not a regular file", ...).
inline const char* file_type_text(mode_t mode) {
  if (S_ISDIR(mode)) return "Is a directory";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// Whether the open `fd` is the file `judged` describes, of the same type:
// a name swapped between the judging and the opening is not used. Device,
// inode and type are the kernel's own for an open file, never a cached
// attribute, so a share is not asked for them again.
bool opened_is(int fd, const struct stat& judged);

// Opens a folder descriptor for reading its entries (an O_PATH one cannot
// be listed or flushed).
UniqueFd reopen_folder(int folder);

}  // namespace talvenor
