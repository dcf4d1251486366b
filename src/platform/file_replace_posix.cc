// Atomic replacement and the directory lock, on a POSIX host.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/file_replace.h"
#include "platform/write_all_posix.h"

namespace talvenor {
namespace {

// The temporary file's name while it exists under a name, so that a signal
// handler can remove it. Written only with those signals blocked.
char g_pending_name[PATH_MAX];
volatile sig_atomic_t g_pending = 0;

// Blocks SIGINT, SIGTERM and SIGHUP for its lifetime, so that a temporary
// file and its registration come and go together.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

void register_pending(const std::string& name) {
  if (name.size() >= sizeof g_pending_name) return;
  std::memcpy(g_pending_name, name.c_str(), name.size() + 1);
  g_pending = 1;
}

void clear_pending() { g_pending = 0; }

// Unlinks the temporary and forgets it.
void discard(const std::string& name) {
  SignalBlock block;
  ::unlink(name.c_str());
  clear_pending();
}

mode_t current_umask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A file system without Unix permissions (FAT, some shares) refuses to set
// them in one of these ways; the file is written all the same.
bool permissions_unsupported(int error) {
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

// What stands at the bulletin's name, after following acceptable links.
struct Target {
  std::string path;                // where the file is replaced
  std::optional<struct stat> old;  // the file there now, if any
};

constexpr int kMaxLinkHops = 40;

// Follows symbolic links from `requested` to the file to replace; nullopt
// when the name may not be written (see replace_file).
std::optional<Target> resolve_target(const std::string& requested) {
  std::string path = requested;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      // A missing name is a new file; at the end of a link it is a dangling link.
      if (hop == 0) return Target{path, std::nullopt};
      return std::nullopt;
    }
    if (S_ISREG(st.st_mode)) return Target{path, st};
    if (!S_ISLNK(st.st_mode)) return std::nullopt;  // directory, FIFO, device, socket
    // A link planted by another user must not steer what this process writes.
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return std::nullopt;
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return std::nullopt;
    std::string next(target, static_cast<size_t>(n));
    if (next[0] == '/') {
      path = std::move(next);
    } else {
      path = directory_of(path);
      path += '/';
      path += next;
    }
  }
  return std::nullopt;
}

// A name for a temporary file of this process in `dir`.
std::string temporary_name(const std::string& dir, unsigned attempt) {
  static unsigned counter = 0;
  return dir + "/" + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(++counter) + "-" + std::to_string(attempt);
}

// Gives the anonymous (O_TMPFILE) file `fd` a temporary name in `dir`;
// empty when the file system or the process cannot.
std::string name_anonymous_file(int fd, const std::string& dir) {
  std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporary_name(dir, attempt);
    SignalBlock block;
    // AT_EMPTY_PATH needs a capability root has; /proc serves the others.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      register_pending(name);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

// Sets owner, group and mode of the new file as replace_file promises.
bool set_permissions(int fd, const std::optional<struct stat>& old) {
  if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
    if (::fchown(fd, old->st_uid, old->st_gid) != 0 && !permissions_unsupported(errno)) {
      return false;
    }
  }
  mode_t mode = old ? (old->st_mode & 0777) : (0666 & ~current_umask());
  return ::fchmod(fd, mode) == 0 || permissions_unsupported(errno);
}

void flush_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems cannot flush a directory; the rename has happened
  // all the same, so this is done where it can be and never reported.
  ::fsync(fd);
  ::close(fd);
}

// One attempt: kOk, kOpenError, kWriteError, or nullopt when an anonymous
// temporary could not be named and a named one should be tried instead.
std::optional<ReplaceStatus> write_and_rename(const Target& target, const std::string& dir,
                                              std::string_view contents, bool anonymous) {
  std::string temp;
  int fd = -1;
  if (anonymous) {
    fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
  } else {
    SignalBlock block;
    temp = dir + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return ReplaceStatus::kOpenError;
    register_pending(temp);
  }
  bool ok = set_permissions(fd, target.old) && write_all(fd, contents) && ::fsync(fd) == 0;
  if (ok && anonymous) {
    temp = name_anonymous_file(fd, dir);
    if (temp.empty()) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    if (!temp.empty()) discard(temp);
    return ReplaceStatus::kWriteError;
  }
  if (::rename(temp.c_str(), target.path.c_str()) != 0) {
    int rename_errno = errno;
    discard(temp);
    if (rename_errno == EISDIR || rename_errno == ENOTDIR) return ReplaceStatus::kOpenError;
    return ReplaceStatus::kWriteError;
  }
  {
    SignalBlock block;
    clear_pending();
  }
  flush_directory(dir);
  return ReplaceStatus::kOk;
}

}  // namespace

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

ReplaceStatus replace_file(const std::string& path, std::string_view contents) {
  std::optional<Target> target = resolve_target(path);
  if (!target) return ReplaceStatus::kOpenError;
  std::string dir = directory_of(target->path);
  struct stat dir_st;
  if (::stat(dir.c_str(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) {
    return ReplaceStatus::kOpenError;
  }
  // An anonymous temporary leaves nothing behind even when the process is
  // killed outright; file systems without them get a named one.
  if (std::optional<ReplaceStatus> status = write_and_rename(*target, dir, contents, true)) {
    return *status;
  }
  return *write_and_rename(*target, dir, contents, false);
}

DirectoryLock::DirectoryLock(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {  // no locks on this file system: go on unlocked, remove nothing
    ::close(fd);
    return;
  }
  handle_ = fd;
  // Holding the lock, no other run is writing here: every temporary file
  // left is a killed run's.
  int list_fd = ::dup(fd);
  if (list_fd < 0) return;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(kTemporaryPrefix)) {
      ::unlinkat(fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

DirectoryLock::~DirectoryLock() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));  // closing releases the lock
}

void remove_pending_temporary() noexcept {
  if (g_pending) ::unlink(g_pending_name);
}

}  // namespace talvenor
