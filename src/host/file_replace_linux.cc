// Atomic replacement under a folder lock, on Linux. Every step after
// the folder has been reached works relative to its descriptor.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "host/file_replace.h"
#include "host/files.h"
#include "host/walk_linux.h"
#include "host/write_all_linux.h"

namespace talvenor {
namespace {

// The temporary file while it exists under a name, so that a signal
// handler can remove it: its folder's descriptor and its name. Written
// only with those signals blocked.
int g_pending_folder = -1;
char g_pending_name[NAME_MAX + 1];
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

void register_pending(int folder, const std::string& name) {
  if (name.size() >= sizeof g_pending_name) return;
  std::memcpy(g_pending_name, name.c_str(), name.size() + 1);
  g_pending_folder = folder;
  g_pending = 1;
}

void clear_pending() { g_pending = 0; }

// Unlinks the temporary and forgets it.
void discard(int folder, const std::string& name) {
  SignalBlock block;
  ::unlinkat(folder, name.c_str(), 0);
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

Status open_error(std::string reason = {}) { return Status::open_error(std::move(reason)); }

Status write_error(std::string reason) { return Status::write_error(std::move(reason)); }

// The folder a file is replaced in, reached as file_replace.h says, and
// the file's name in it.
struct Target {
  UniqueFd folder;  // O_PATH
  std::string name;
  struct stat folder_stat;
  std::string path;         // as asked for, for the reasons of failures
  std::string folder_path;  // the folder part of `path`, with its final '/'
};

std::string error_text(int error) { return system_error_text(static_cast<unsigned long>(error)); }

// The target, or nullopt with `failure` set to an open error ("PATH: what
// stands in the way").
std::optional<Target> reach_target(const std::string& path, Status& failure) {
  std::string reason;
  WalkRules rules;
  rules.links = LinkRule::kOwnOrRoot;
  rules.follow_last = true;
  Walked walked = walk_path(path, rules);
  const std::string shown = absolute_host_path(path);
  if (!walked.status.ok()) {
    reason = shown + ": " + walked.status.reason();
  } else if (walked.link_refused) {
    reason = shown + ": a symbolic link that belongs to another user";
  } else if (walked.name == "." || walked.name == "..") {
    reason = shown + ": Is a directory";
  } else if (walked.last && !S_ISREG(walked.last->st_mode)) {
    // Directories, FIFOs, devices and sockets are never written through.
    reason = absolute_host_path(walked.shown) + ": " + file_type_text(walked.last->st_mode);
  } else if (!walked.last && walked.through_link) {
    reason = shown + ": a symbolic link to nothing";  // at its end, a missing name
  }
  if (!reason.empty()) {
    failure = open_error(std::move(reason));
    return std::nullopt;
  }
  Target target{std::move(walked.folder),
                std::move(walked.name),
                {},
                shown,
                shown.substr(0, shown.rfind('/') + 1)};
  if (::fstat(target.folder.get(), &target.folder_stat) != 0) {
    failure = open_error(shown + ": " + error_text(errno));
    return std::nullopt;
  }
  return target;
}

// A name for a temporary file that nobody can guess beforehand.
std::string temporary_name() {
  static unsigned counter = 0;
  unsigned long long noise = 0;
  if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    noise = static_cast<unsigned long long>(::getpid()) * 2654435761ULL + ++counter;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%d-%u-%llx", static_cast<int>(::getpid()), ++counter, noise);
  return std::string(kTemporaryPrefix) + text;
}

// Sets owner, group and mode of the new file as file_replace.h promises.
bool set_permissions(int fd, const std::optional<struct stat>& old) {
  if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
    // Keeping another owner or group is done where the process may; not
    // being allowed to is no error.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0 && !permissions_unsupported(errno)) {
      return false;
    }
  }
  mode_t mode = old ? (old->st_mode & 0777) : (0666 & ~current_umask());
  return ::fchmod(fd, mode) == 0 || permissions_unsupported(errno);
}

// Gives the anonymous (O_TMPFILE) file `fd` a temporary name in `folder`;
// empty when the file system or the process cannot.
std::string name_anonymous_file(int fd, int folder) {
  std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporary_name();
    SignalBlock block;
    // AT_EMPTY_PATH needs a capability root has; /proc serves the others.
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, proc_path.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      register_pending(folder, name);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

// A named temporary file in `folder`, registered for the signal handlers.
int create_named_temporary(int folder, std::string& name) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name();
    SignalBlock block;
    int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      register_pending(folder, name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void flush_folder(int folder) {
  // Some file systems cannot flush a folder, and a folder that may be
  // written but not read cannot be opened for it; the rename has happened
  // all the same, so this is done where it can be and never reported.
  UniqueFd readable = reopen_folder(folder);
  if (readable.valid()) ::fsync(readable.get());
}

// The bytes of a file being composed, written to its descriptor in pieces
// of 64 KiB. After a failed write the rest is dropped and the failure kept
// for finish().
class DescriptorOutput final : public Output {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) { buffer_.reserve(kPiece); }
  void write(std::string_view bytes) override {
    if (failed_) return;
    if (buffer_.size() + bytes.size() > kPiece) {
      flush();
      if (bytes.size() >= kPiece) {
        if (!failed_ && !write_all(fd_, bytes)) failed(errno);
        return;
      }
    }
    buffer_.append(bytes);
  }
  // Writes what is left: true when every write succeeded, else false with
  // errno the first failure's.
  bool finish() {
    flush();
    if (failed_) errno = errno_;
    return !failed_;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{64} << 10;
  void flush() {
    if (!failed_ && !buffer_.empty() && !write_all(fd_, buffer_)) failed(errno);
    buffer_.clear();
  }
  void failed(int error) {
    failed_ = true;
    errno_ = error;
  }
  int fd_;
  std::string buffer_;
  bool failed_ = false;
  int errno_ = 0;
};

// Sets the new file's permissions and writes what `compose` gives to it,
// flushed to the disk; false with errno set when a step fails.
bool write_contents(int fd, const std::optional<struct stat>& old, const FileComposer& compose) {
  if (!set_permissions(fd, old)) return false;
  DescriptorOutput out(fd);
  compose(out);
  return out.finish() && ::fsync(fd) == 0;
}

// One attempt: the result, or nullopt when an anonymous temporary could not
// be named and a named one should be tried instead.
std::optional<Status> write_and_rename(const Target& target, const FileComposer& compose,
                                       bool anonymous) {
  int folder = target.folder.get();
  std::optional<struct stat> old;
  struct stat st;
  if (::fstatat(folder, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) return open_error(target.path + ": " + file_type_text(st.st_mode));
    old = st;
  }
  std::string temp;
  int fd;
  if (anonymous) {
    fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
  } else {
    fd = create_named_temporary(folder, temp);
    if (fd < 0) return open_error(target.path + ": " + error_text(errno));
  }
  bool ok;
  try {
    ok = write_contents(fd, old, compose);
  } catch (...) {
    // Composing ran out of memory: nothing of it is left behind.
    ::close(fd);
    if (!temp.empty()) discard(folder, temp);
    throw;
  }
  int write_errno = ok ? 0 : errno;
  if (ok && anonymous) {
    temp = name_anonymous_file(fd, folder);
    if (temp.empty()) {
      ::close(fd);
      return std::nullopt;
    }
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    write_errno = errno;
  }
  if (!ok) {
    if (!temp.empty()) discard(folder, temp);
    return write_error(target.path + ": " + error_text(write_errno));
  }
  if (::renameat(folder, temp.c_str(), folder, target.name.c_str()) != 0) {
    int rename_errno = errno;
    discard(folder, temp);
    if (rename_errno == EISDIR || rename_errno == ENOTDIR) {
      return open_error(target.path + ": " + error_text(rename_errno));
    }
    return write_error(target.path + ": " + error_text(rename_errno));
  }
  {
    SignalBlock block;
    clear_pending();
  }
  flush_folder(folder);
  return Status();
}

// Opens the folder's lock file as file_replace.h describes; `owners_kept`
// is false on a file system that keeps no owners (FAT).
Status open_lock_file(int folder, const std::string& lock_path, UniqueFd& lock, bool& owners_kept) {
  auto failed = [&](const char* what) {
    return open_error(lock_path + ": " + (what != nullptr ? std::string(what) : error_text(errno)));
  };
  const char* name = kLockFileName.data();
  uid_t me = ::geteuid();
  owners_kept = true;
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return failed(nullptr);
      lock = UniqueFd(::openat(
          folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
      if (!lock.valid()) {
        if (errno == EEXIST) continue;  // another run made it meanwhile
        return failed(nullptr);
      }
      if (::fstat(lock.get(), &st) != 0) return failed(nullptr);
      // A new file that is not ours: the file system keeps no owners.
      owners_kept = st.st_uid == me;
    } else {
      if (!S_ISREG(st.st_mode)) return failed("the lock file is no regular file");
      // A lock with a second name counts as another user's: the name may
      // be a link to any file of this process's user (made where hard
      // links are not protected), which must never get the lock's mode.
      if (st.st_uid != me || st.st_nlink > 1) {
        // Another user's lock could be held by that user for ever: it is
        // made anew where the folder lets this process.
        if (::unlinkat(folder, name, 0) == 0) continue;
        return failed("the lock file belongs to another user");
      }
      lock =
          UniqueFd(::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      if (!lock.valid()) return failed(nullptr);
      struct stat opened;
      if (::fstat(lock.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
          opened.st_dev != st.st_dev || !S_ISREG(opened.st_mode)) {
        return failed("the lock file is no regular file");
      }
      if (opened.st_nlink > 1) {
        lock.reset();  // linked meanwhile: judged again
        continue;
      }
    }
    if (owners_kept && (st.st_mode & 07777) != 0600 && ::fchmod(lock.get(), 0600) != 0 &&
        !permissions_unsupported(errno)) {
      return failed(nullptr);
    }
    return {};
  }
  return failed(nullptr);
}

// Holding the lock, no other run is writing here: every temporary file of
// this user's left in the folder is a killed run's.
void sweep_temporaries(int folder, bool owners_kept) {
  UniqueFd readable = reopen_folder(folder);
  if (!readable.valid()) return;
  int list_fd = readable.get();
  DIR* dir = ::fdopendir(readable.release());
  if (dir == nullptr) {
    ::close(list_fd);
    return;
  }
  uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    if (!std::string_view(entry->d_name).starts_with(kTemporaryPrefix)) continue;
    struct stat st;
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && (!owners_kept || st.st_uid == me)) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

struct FileWriter::HeldLock {
  UniqueFd lock;
  dev_t device = 0;
  ino_t inode = 0;
};

FileWriter::FileWriter(std::chrono::milliseconds lock_wait) : lock_wait_(lock_wait) {}

FileWriter::~FileWriter() = default;  // closing the lock file releases the lock

Status FileWriter::replace(const std::string& path, std::string_view contents) {
  return replace(path, [contents](Output& out) { out.write(contents); });
}

Status FileWriter::replace(const std::string& path, const FileComposer& compose) {
  Status failure;
  std::optional<Target> target = reach_target(path, failure);
  if (!target) return failure;
  const struct stat& folder = target->folder_stat;
  if (!held_ || held_->device != folder.st_dev || held_->inode != folder.st_ino) {
    held_.reset();  // one folder's lock at a time
    auto held = std::make_unique<HeldLock>();
    held->device = folder.st_dev;
    held->inode = folder.st_ino;
    bool owners_kept = true;
    std::string lock_path = target->folder_path + std::string(kLockFileName);
    if (Status r = open_lock_file(target->folder.get(), lock_path, held->lock, owners_kept);
        !r.ok()) {
      return r;
    }
    auto deadline = std::chrono::steady_clock::now() + lock_wait_;
    auto pause = std::chrono::milliseconds(5);
    bool locked = false;
    for (;;) {
      if (::flock(held->lock.get(), LOCK_EX | LOCK_NB) == 0) {
        locked = true;
        break;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) break;  // no locks on this file system: go on unlocked
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return open_error("locked by another run");
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    if (locked) sweep_temporaries(target->folder.get(), owners_kept);
    held_ = std::move(held);
  }
  // An anonymous temporary leaves nothing behind even when the process is
  // killed outright; file systems without them get a named one.
  if (std::optional<Status> result = write_and_rename(*target, compose, true)) {
    return *result;
  }
  return *write_and_rename(*target, compose, false);
}

// A rename replaces a file whoever has it open: nothing to wait for.
std::optional<HeldFile> FileWriter::wait_until_replaceable(const std::vector<std::string>&) {
  return std::nullopt;
}

Status replaceable(const std::string& path) {
  Status failure;
  std::optional<Target> target = reach_target(path, failure);
  if (!target) return failure;
  int folder = target->folder.get();
  const std::string& shown_folder = target->folder_path;
  if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return open_error(shown_folder + ": " + error_text(errno));
  }
  struct stat st;
  if (::fstatat(folder, kLockFileName.data(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) {
      return open_error(shown_folder + kLockFileName.data() + ": not a regular file");
    }
    UniqueFd lock(::openat(folder, kLockFileName.data(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A lock this process cannot open is another user's, which a run makes
    // anew in a folder it may write.
    if (lock.valid() && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      return open_error("locked by another run");
    }
  }
  return Status();
}

void remove_pending_temporary() noexcept {
  if (g_pending) ::unlinkat(g_pending_folder, g_pending_name, 0);
}

}  // namespace talvenor
