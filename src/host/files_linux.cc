// Input files and folder listings, on Linux.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "dos/cp437.h"
#include "host/files.h"
#include "host/folder_budget.h"
#include "host/folder_slots_linux.h"
#include "host/walk_linux.h"

namespace talvenor {

namespace {

struct FolderSlots {
  std::mutex mutex;
  std::condition_variable closed;
  unsigned long holders = 0;  // threads that hold folder descriptors
  unsigned long closes = 0;   // folders closed
  unsigned long events = 0;   // attempts begun, failed and folders closed
};

FolderSlots& slots() {
  static FolderSlots* state = new FolderSlots;  // never destroyed: workers may outlive statics
  return *state;
}

}  // namespace

unsigned long folder_attempt_begins() {
  FolderSlots& s = slots();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.holders;
  return ++s.events;
}

AfterShortage folder_attempt_failed(unsigned long snapshot, bool shortage) {
  FolderSlots& s = slots();
  std::lock_guard<std::mutex> lock(s.mutex);
  --s.holders;
  bool alone_since = s.events == snapshot;
  ++s.events;  // what this attempt held is free again
  if (!shortage) return AfterShortage::kGiveUp;
  if (s.holders > 0) return AfterShortage::kWait;
  // Alone now: another thread's attempt during this one may have been what
  // took the descriptors, and has freed them since.
  return alone_since ? AfterShortage::kGiveUp : AfterShortage::kRetry;
}

void folder_closed() {
  FolderSlots& s = slots();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    --s.holders;
    ++s.closes;
    ++s.events;
  }
  s.closed.notify_all();
}

void wait_for_folder() {
  FolderSlots& s = slots();
  std::unique_lock<std::mutex> lock(s.mutex);
  unsigned long seen = s.closes;
  // Woken by a close; the timeout serves a walk of another thread's that
  // failed and so freed its descriptors without a folder closing.
  s.closed.wait_for(lock, std::chrono::milliseconds(50), [&] { return s.closes != seen; });
}

void pause_after_shortage() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

void throw_out_of_memory() { throw std::bad_alloc(); }

namespace {

// The descriptors this process has open now.
std::size_t descriptors_open() {
  if (DIR* d = ::opendir("/proc/self/fd")) {
    std::size_t n = 0;
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') ++n;
    }
    ::closedir(d);
    return n > 0 ? n - 1 : 0;  // not the listing's own
  }
  std::size_t n = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) ++n;
  }
  return n;
}

}  // namespace

FolderBudget& host_folder_budget() {
  static FolderBudget* budget = [] {
    constexpr std::size_t kMost = std::size_t{1} << 20;
    struct rlimit limit;
    std::size_t may_open = kMost;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < kMost) {
      may_open = static_cast<std::size_t>(limit.rlim_cur);
    }
    std::size_t open = descriptors_open();
    return new FolderBudget(folder_slots_for(may_open > open ? may_open - open : 0));
  }();  // never destroyed: workers may outlive statics
  return *budget;
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::string system_error_text(unsigned long code) {
  char text[256];
  // The GNU strerror_r: the text may or may not be in the buffer.
  return ::strerror_r(static_cast<int>(code), text, sizeof text);
}

std::string absolute_host_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string whole(cwd);
  std::string_view rest(path);
  while (rest.starts_with("./")) rest.remove_prefix(2);
  if (whole.back() != '/') whole += '/';
  return whole + std::string(rest);
}

namespace {

// Not in <linux/magic.h>: the file systems' own sources.
constexpr unsigned long kConfigfsMagic = 0x62656570UL;
constexpr unsigned long kFusectlMagic = 0x65735543UL;

// Whether `fd` lies on a file system of the kernel's own (proc, sysfs and
// the like), where a file's size says nothing of its content and a read
// can change the system: such a file is no input.
bool on_system_file_system(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case kConfigfsMagic:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case kFusectlMagic:
      return true;
    default:
      return false;
  }
}

}  // namespace

Status InputFile::open(const JudgedFile& judged, const std::string& shown) {
  const Walked& walked = judged.walked;
  path_ = absolute_host_path(shown.empty() ? judged.path : shown);
  auto fail = [&](Status::Kind kind, const std::string& text) {
    status_ = Status(kind, path_ + ": " + text);
    return status_;
  };
  // The type is judged before the file is opened for reading, so that a
  // link to a device (a tape, a watchdog, a serial line) is refused without
  // the device being touched.
  if (!walked.status.ok()) return fail(walked.status.kind(), walked.status.reason());
  if (!walked.last || !walked.item.valid()) {
    return fail(Status::Kind::kNotFound, system_error_text(ENOENT));
  }
  if (!S_ISREG(walked.last->st_mode)) {
    return fail(S_ISDIR(walked.last->st_mode) ? Status::Kind::kIsADirectory
                                              : Status::Kind::kNotARegularFile,
                file_type_text(walked.last->st_mode));
  }
  if (::geteuid() == 0) {
    // Root reads no file of the kernel's own: a read of /proc/kmsg takes
    // the system log's messages from its reader, and what the board's user
    // cannot read must not become a reason text.
    if (on_system_file_system(walked.item.get())) {
      return fail(Status::Kind::kOpenError, "is a system file");
    }
    // Nor a file with a second name: anyone who could make that name, in
    // any folder, could have chosen what root reads.
    if (walked.last->st_nlink > 1) return fail(Status::Kind::kOpenError, "has more than one link");
  }
  // Opening the judged descriptor again reads that very file; without
  // /proc, the name is opened again from the judged folder and checked to
  // be the same file.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  std::string again = "/proc/self/fd/" + std::to_string(walked.item.get());
  int fd;
  do {
    fd = ::open(again.c_str(), kFlags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENOENT && walked.folder.valid()) {
    fd = ::openat(walked.folder.get(), walked.name.c_str(), kFlags | O_NOFOLLOW);
  }
  if (fd < 0) {
    int error = errno;
    return fail(Status::kind_of_errno(error), system_error_text(static_cast<unsigned long>(error)));
  }
  if (!opened_is(fd, *walked.last)) {
    ::close(fd);
    return fail(Status::Kind::kChanged, kChangedWhileOpened);
  }
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(walked.last->st_size);
  status_ = Status();
  return status_;
}

Status InputFile::open(const std::string& path, Owners owners) {
  if (owners == Owners::kAny || ::geteuid() != 0) {
    return open(JudgedFile{walk_path(path, WalkRules{}), path}, path);
  }
  // Root reads the file only when nobody but root could have chosen it.
  WalkRules rules;
  rules.links = LinkRule::kOwnOrRoot;
  bool foreign = false;
  rules.on_item = [&](const struct stat& st, const std::string&, int) {
    if (st.st_uid != 0) foreign = true;
  };
  JudgedFile judged{walk_path(path, rules), path};
  const Walked& walked = judged.walked;
  if (foreign || walked.link_refused || walked.status.kind() == Status::Kind::kForeign ||
      (walked.last && S_ISREG(walked.last->st_mode) && walked.last->st_nlink != 1)) {
    path_ = absolute_host_path(path);
    status_ = Status(Status::Kind::kForeign, path_ + ": belongs to another user");
    return status_;
  }
  return open(judged, path);
}

std::optional<std::size_t> InputFile::read_some(std::span<char> buffer) {
  if (handle_ < 0) {
    if (status_.ok()) status_ = Status(Status::Kind::kReadError, {});
    return std::nullopt;
  }
  ssize_t n;
  do {
    n = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    status_ = Status(Status::Kind::kReadError,
                     path_ + ": " + system_error_text(static_cast<unsigned long>(errno)));
    return std::nullopt;
  }
  return static_cast<std::size_t>(n);
}

struct DirectoryScan::Handle {
  DIR* dir = nullptr;
  const dirent* entry = nullptr;
  bool root_links_only = false;
};

namespace {

Status::Kind list_error(int error) {
  switch (error) {
    case ENOMEM:
      throw std::bad_alloc();
    case ENOENT:
      return Status::Kind::kNotFound;
    case ENOTDIR:
      return Status::Kind::kNotADirectory;
    case EACCES:
    case EPERM:
      return Status::Kind::kPermissionDenied;
    default:
      return Status::Kind::kReadError;
  }
}

// The system's error number for a walk's failure of `kind`, as
// open_folder_counted and list_error read it: a shortage as one, a link on
// the way that root does not follow as a folder it may not list.
int listing_errno(Status::Kind kind) {
  switch (kind) {
    case Status::Kind::kNotFound:
      return ENOENT;
    case Status::Kind::kNotADirectory:
      return ENOTDIR;
    case Status::Kind::kPermissionDenied:
    case Status::Kind::kForeign:
      return EACCES;
    case Status::Kind::kOutOfDescriptors:
      return EMFILE;
    case Status::Kind::kOutOfMemory:
      return ENOMEM;
    default:
      return EIO;
  }
}

// Sets errno to `error`: the failure of open_listing.
DIR* listing_failure(int error) {
  errno = error;
  return nullptr;
}

// A run as root follows, in the areas and on the way to them, only links
// that root owns: a folder reached only through another user's link cannot
// be listed, so FILECFG.DAT cannot make root publish what that user cannot
// see. Everyone else lists the folder as named.
DIR* open_listing(const std::string& path, bool root_links_only) {
  if (!root_links_only) return ::opendir(path.c_str());
  WalkRules rules;
  rules.links = LinkRule::kOwnOrRoot;
  Walked walked = walk_path(path, rules);
  if (!walked.status.ok()) return listing_failure(listing_errno(walked.status.kind()));
  if (walked.link_refused) return listing_failure(EACCES);
  if (!walked.last) return listing_failure(ENOENT);
  if (!S_ISDIR(walked.last->st_mode)) return listing_failure(ENOTDIR);
  walked.folder.reset();  // a descriptor less while the listing is opened
  // The very folder judged, opened for reading through its own descriptor.
  int fd = ::openat(walked.item.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int error = errno;
    ::close(fd);
    return listing_failure(error);
  }
  return dir;
}

}  // namespace

DirectoryScan::DirectoryScan(const std::string& path) {
  bool root_links_only = ::geteuid() == 0;
  DIR* dir = open_folder_counted([&] { return open_listing(path, root_links_only); });
  if (dir == nullptr) {
    error_ = list_error(errno);
    return;
  }
  handle_ = new Handle{dir, nullptr, root_links_only};
}

DirectoryScan::~DirectoryScan() {
  if (handle_ != nullptr) {
    ::closedir(handle_->dir);
    folder_closed();
  }
  delete handle_;
}

const char* DirectoryScan::next(bool with_hidden) {
  if (handle_ == nullptr) return nullptr;
  for (;;) {
    errno = 0;
    handle_->entry = ::readdir(handle_->dir);
    if (handle_->entry == nullptr) break;
    const char* name = handle_->entry->d_name;
    if (name[0] != '.') return name;
    if (with_hidden && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) return name;
  }
  if (errno != 0) error_ = list_error(errno);
  return nullptr;
}

namespace {

// The facts of the entry `name` of `folder` (its type as listed: `type`)
// when it is a regular file.
std::optional<FileFacts> entry_facts(int folder, const char* name, unsigned type,
                                     bool root_links_only) {
  switch (type) {
    case DT_REG:
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return std::nullopt;  // directories, devices, FIFOs and sockets never count
  }
  // The type, size and time only, as the file system has them now: on a
  // share (NFS, SMB, FUSE) the attributes that came with the lookup or the
  // listing serve, with no further round trip to refresh them; DOS too
  // took a file's size from the directory search itself. On a local file
  // system this is the plain stat. The entry itself is sized, never what a
  // link at its name ends at: a name the listing showed as a file may be a
  // link by now.
  constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_MTIME;
  auto facts_of = [](const struct statx& sx) {
    FileFacts facts{static_cast<std::uint64_t>(sx.stx_size), std::nullopt};
    if ((sx.stx_mask & STATX_MTIME) != 0) {
      facts.modified = FileTime{sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    }
    return facts;
  };
  struct statx sx;
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, kWanted, &sx) != 0 ||
      (sx.stx_mask & STATX_TYPE) == 0) {
    return std::nullopt;
  }
  if (S_ISREG(sx.stx_mode)) return facts_of(sx);
  if (!S_ISLNK(sx.stx_mode)) return std::nullopt;
  if (!root_links_only) {
    // Any other run follows every link, with its own rights.
    if (::statx(folder, name, AT_STATX_DONT_SYNC, kWanted, &sx) != 0 ||
        (sx.stx_mask & STATX_TYPE) == 0 || !S_ISREG(sx.stx_mode)) {
      return std::nullopt;
    }
    return facts_of(sx);
  }
  // A run as root follows a link through the walk, which reads its owner
  // and target from one descriptor of it: another user's link counts as a
  // broken one, and root's own is followed on the same terms all the way.
  // The walk opens descriptors of its own, so a shortage there is the
  // run's, never a file left out of the count: it is waited for (another
  // folder's close, or 50 ms) and tried again, and one that lasts ends the
  // run as a shortage of memory does. The listing this entry belongs to
  // stays open meanwhile, so waiting for every other folder to close, as a
  // listing's own opening does, could wait for ever.
  WalkRules rules;
  rules.links = LinkRule::kOwnOrRoot;
  Walked walked = walk_path_from(folder, ".", name, rules);
  for (int tries = 1; is_shortage(walked.status); ++tries) {
    if (tries >= kLonelyShortageTries) throw_out_of_memory();
    walked = Walked{};
    wait_for_folder();
    walked = walk_path_from(folder, ".", name, rules);
  }
  if (!walked.status.ok() || walked.link_refused || !walked.last) return std::nullopt;
  const struct stat& st = *walked.last;
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return FileFacts{static_cast<std::uint64_t>(st.st_size),
                   FileTime{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)}};
}

}  // namespace

std::optional<FileFacts> DirectoryScan::regular_file_facts() const {
  if (handle_ == nullptr || handle_->entry == nullptr) return std::nullopt;
  return entry_facts(::dirfd(handle_->dir), handle_->entry->d_name, handle_->entry->d_type,
                     handle_->root_links_only);
}

ScanEntry DirectoryScan::keep() const {
  ScanEntry kept;
  if (handle_ != nullptr && handle_->entry != nullptr) {
    kept.name = handle_->entry->d_name;
    kept.type = handle_->entry->d_type;
  }
  return kept;
}

std::optional<FileFacts> DirectoryScan::regular_file_facts(const ScanEntry& entry) const {
  if (handle_ == nullptr || entry.name.empty()) return std::nullopt;
  return entry_facts(::dirfd(handle_->dir), entry.name.c_str(), entry.type,
                     handle_->root_links_only);
}

namespace {

// Whether a file system of type `magic` (statfs's f_type) is a network one.
bool network_file_system_type(unsigned long magic) {
  // Not in <linux/magic.h>: the file systems' own sources.
  constexpr unsigned long kGpfsMagic = 0x47504653UL;
  constexpr unsigned long kLustreMagic = 0x0BD00BD0UL;
  switch (magic) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:   // smbfs
    case SMB2_SUPER_MAGIC:  // the SMB 2 and 3 client
    case CIFS_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:  // sshfs, rclone, s3fs, ...
    case CEPH_SUPER_MAGIC:
    case V9FS_MAGIC:  // 9P
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:  // kAFS
    case CODA_SUPER_MAGIC:
    case kGpfsMagic:
    case kLustreMagic:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DirectoryScan::on_network_file_system() const {
  if (handle_ == nullptr) return false;
  struct statfs fs;
  if (::fstatfs(::dirfd(handle_->dir), &fs) != 0) return false;
  return network_file_system_type(static_cast<unsigned long>(fs.f_type));
}

bool on_network_file_system(const std::string& path) {
  struct statfs fs;
  if (::statfs(path.empty() ? "." : path.c_str(), &fs) != 0) return false;
  return network_file_system_type(static_cast<unsigned long>(fs.f_type));
}

std::string listed_name_as_utf8(std::string_view name) {
  // A malformed sequence becomes U+FFFD on the way, so only a name that
  // is UTF-8 comes back as it went in.
  std::string utf8 = utf16_to_utf8(utf8_to_utf16(name));
  return utf8 == name ? utf8 : cp437_to_utf8(name);
}

}  // namespace talvenor
