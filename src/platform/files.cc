/*
 * Reads files whole or in fixed-size records, scans directories and replaces files, using POSIX
 * calls directly. Opens and reads interrupted by a signal are retried. RecordFile and
 * DirectoryScan hold their open handle until destruction, and a scan's size query refers to the
 * entry the latest next() stopped at, so it has to follow that call. A replacement is written and
 * flushed under a temporary name, then renamed over the target, so a failed write leaves the old
 * file's content alone.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace talvenor {

namespace {

int open_read_only(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t read_some(int fd, void* buf, size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buf, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress without an error counts as failure; otherwise the loop could spin forever.
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

mode_t current_umask() {
  // The mask can only be read by setting it, so it is zeroed and put straight back.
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

std::optional<std::string> read_file_until_error(const std::string& path) {
  int fd = open_read_only(path);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // A directory can be opened read-only, so it has to be turned away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string content;
  char buf[65536];
  for (;;) {
    ssize_t n = read_some(fd, buf, sizeof buf);
    // A read error ends the loop just as end of file does, and the bytes gathered so far are still
    // returned.
    if (n <= 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool RecordFile::open(const std::string& path) {
  fd_ = open_read_only(path);
  return fd_ >= 0;
}

RecordFile::Read RecordFile::read(std::span<std::uint8_t> record) {
  size_t filled = 0;
  while (filled < record.size()) {
    ssize_t n = read_some(fd_, record.data() + filled, record.size() - filled);
    if (n < 0) return Read::kError;
    // A short last record also reports kEnd: with 100 bytes left for a 128-byte record, the first
    // 100 bytes of the buffer are already overwritten.
    if (n == 0) return Read::kEnd;
    filled += static_cast<size_t>(n);
  }
  return Read::kRecord;
}

DirectoryScan::DirectoryScan(const std::string& path) { dir_ = ::opendir(path.c_str()); }

DirectoryScan::~DirectoryScan() {
  if (dir_ != nullptr) ::closedir(dir_);
}

const char* DirectoryScan::next() {
  if (dir_ == nullptr) return nullptr;
  while ((entry_ = ::readdir(dir_)) != nullptr) {
    // Drops "." and "..", and with them every other name that begins with a dot.
    if (entry_->d_name[0] != '.') return entry_->d_name;
  }
  return nullptr;
}

std::optional<std::uint64_t> DirectoryScan::regular_file_size() const {
  if (entry_ == nullptr) return std::nullopt;
  switch (entry_->d_type) {
    case DT_REG:
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return std::nullopt;  // directories, devices, FIFOs and sockets never count
  }
  struct stat st;
  // Flags of 0 follow links, so a link to a regular file yields that file's size, and an entry of
  // unknown type is settled here.
  if (::fstatat(::dirfd(dir_), entry_->d_name, &st, 0) != 0) return std::nullopt;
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
  // The temporary sits beside the target because rename cannot cross file systems.
  std::string temp = dir + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return ReplaceStatus::kOpenError;

  mode_t mode = have_old ? (old.st_mode & 07777) : (0666 & ~current_umask());
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && write_all(fd, contents);
  ok = ok && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even after an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return ReplaceStatus::kOk;
  // Saved before unlink can change errno; it describes the rename only when `ok` is true.
  int rename_errno = errno;
  ::unlink(temp.c_str());
  if (ok && (rename_errno == EISDIR || rename_errno == ENOTDIR)) return ReplaceStatus::kOpenError;
  return ReplaceStatus::kWriteError;
}

}  // namespace talvenor
