#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/files.h"

namespace talvenor {

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

mode_t current_umask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

InputFile::Open InputFile::open(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Open::kCannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    bool directory = S_ISDIR(st.st_mode);
    ::close(fd);
    return directory ? Open::kDirectory : Open::kCannotOpen;
  }
  fd_ = fd;
  return Open::kOk;
}

std::optional<std::size_t> InputFile::read_some(std::span<char> buffer) {
  if (fd_ < 0) return std::nullopt;
  ssize_t n;
  do {
    n = ::read(fd_, buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::nullopt;
  return static_cast<std::size_t>(n);
}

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

struct DirectoryScan::Handle {
  DIR* dir = nullptr;
  const dirent* entry = nullptr;
};

DirectoryScan::DirectoryScan(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) handle_ = new Handle{dir, nullptr};
}

DirectoryScan::~DirectoryScan() {
  if (handle_ != nullptr) ::closedir(handle_->dir);
  delete handle_;
}

const char* DirectoryScan::next() {
  if (handle_ == nullptr) return nullptr;
  while ((handle_->entry = ::readdir(handle_->dir)) != nullptr) {
    if (handle_->entry->d_name[0] != '.') return handle_->entry->d_name;
  }
  return nullptr;
}

std::optional<std::uint64_t> DirectoryScan::regular_file_size() const {
  if (handle_ == nullptr || handle_->entry == nullptr) return std::nullopt;
  const dirent* entry = handle_->entry;
  switch (entry->d_type) {
    case DT_REG:
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return std::nullopt;  // directories, devices, FIFOs and sockets never count
  }
  struct stat st;
  if (::fstatat(::dirfd(handle_->dir), entry->d_name, &st, 0) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

ReplaceStatus replace_file(const std::string& requested, std::string_view contents) {
  std::string path = requested;
  struct stat old;
  bool have_old = false;
  if (::lstat(path.c_str(), &old) == 0) {
    if (S_ISLNK(old.st_mode)) {
      // Replace what the link points to, and keep the link.
      char target[PATH_MAX];
      if (::realpath(path.c_str(), target) != nullptr) path = target;
    }
    if (::stat(path.c_str(), &old) == 0) {
      if (S_ISDIR(old.st_mode)) return ReplaceStatus::kOpenError;
      have_old = true;
    }
  }
  std::string dir = directory_of(path);
  std::string temp = dir + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return ReplaceStatus::kOpenError;

  mode_t mode = have_old ? (old.st_mode & 07777) : (0666 & ~current_umask());
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && write_all(fd, contents);
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return ReplaceStatus::kOk;
  int rename_errno = errno;
  ::unlink(temp.c_str());
  if (ok && (rename_errno == EISDIR || rename_errno == ENOTDIR)) return ReplaceStatus::kOpenError;
  return ReplaceStatus::kWriteError;
}

}  // namespace talvenor
