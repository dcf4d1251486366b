/*
 * Opens and reads regular files and lists directories through POSIX calls, turning errno into the
 * results callers see. After a successful open, read_some is called until it gives 0. A scan opens
 * its directory in the constructor, next steps through the visible entries, and regular_file_size
 * looks at the entry next last stopped on.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "platform/files.h"

namespace talvenor {

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

InputFile::Open InputFile::open(const std::string& path) {
  int fd;
  do {
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; the S_ISREG test below then turns both away.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Open::kCannotOpen;
  // Zeroed so that after a failed fstat the S_ISDIR test is false and the result is kCannotOpen.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    bool directory = S_ISDIR(st.st_mode);
    ::close(fd);
    return directory ? Open::kDirectory : Open::kCannotOpen;
  }
  handle_ = fd;
  return Open::kOk;
}

std::optional<std::size_t> InputFile::read_some(std::span<char> buffer) {
  if (handle_ < 0) return std::nullopt;
  ssize_t n;
  do {
    n = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::nullopt;
  return static_cast<std::size_t>(n);
}

struct DirectoryScan::Handle {
  DIR* dir = nullptr;
  const dirent* entry = nullptr;
};

namespace {

ListError list_error(int error) {
  switch (error) {
    case ENOMEM:
      throw std::bad_alloc();
    case ENOENT:
      return ListError::kNotFound;
    case ENOTDIR:
      return ListError::kNotADirectory;
    case EACCES:
    case EPERM:
      return ListError::kPermissionDenied;
    default:
      return ListError::kReadError;
  }
}

}  // namespace

DirectoryScan::DirectoryScan(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    error_ = list_error(errno);
    return;
  }
  handle_ = new Handle{dir, nullptr};
}

DirectoryScan::~DirectoryScan() {
  if (handle_ != nullptr) ::closedir(handle_->dir);
  delete handle_;
}

const char* DirectoryScan::next() {
  if (handle_ == nullptr) return nullptr;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    handle_->entry = ::readdir(handle_->dir);
    if (handle_->entry == nullptr) break;
    if (handle_->entry->d_name[0] != '.') return handle_->entry->d_name;
  }
  if (errno != 0) error_ = list_error(errno);
  return nullptr;
}

std::optional<std::uint64_t> DirectoryScan::regular_file_size() const {
  if (handle_ == nullptr || handle_->entry == nullptr) return std::nullopt;
  const dirent* entry = handle_->entry;
  // A link may lead to a regular file, and some file systems report DT_UNKNOWN, so both go on to
  // the stat, whose flags of 0 follow links.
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

}  // namespace talvenor
