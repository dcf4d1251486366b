// What a call of the host layer came to: success, or a failure of one kind
// with the reason the user is shown.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

namespace talvenor {

class Status {
 public:
  enum class Kind {
    kOk,
    kNotFound,          // nothing at the name
    kNotADirectory,     // a folder was wanted
    kIsADirectory,      // a file was wanted
    kNotARegularFile,   // a FIFO, device or socket where a file was wanted
    kPermissionDenied,  // this process may not
    kForeign,           // something on the way belongs to another user
    kChangeable,        // something on the way can be changed by other users
    kChanged,           // the name was swapped while it was being opened
    kCannotSwitchUser,  // a run started by root cannot become the board's user
    kOutOfDescriptors,  // the process or the system has no descriptor left
    kOutOfMemory,
    kOpenError,  // could not be opened or created, for another reason
    kReadError,
    kWriteError,  // a write, flush or close failed; nothing was changed
  };

  Status() = default;  // success
  Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  static Status open_error(std::string message = {}) {
    return {Kind::kOpenError, std::move(message)};
  }
  static Status write_error(std::string message) { return {Kind::kWriteError, std::move(message)}; }

  // The kind of failure that the system's error number (errno) stands for
  // where a name is walked or a file opened; kOpenError for one of no
  // kind of its own.
  static Kind kind_of_errno(int error) {
    switch (error) {
      case ENOENT:
        return Kind::kNotFound;
      case ENOTDIR:
        return Kind::kNotADirectory;
      case EACCES:
      case EPERM:
        return Kind::kPermissionDenied;
      case EMFILE:
      case ENFILE:
        return Kind::kOutOfDescriptors;
      case ENOMEM:
        return Kind::kOutOfMemory;
      default:
        return Kind::kOpenError;
    }
  }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  // The reason as the failure gave it: the host path and what the system
  // said ("/srv/bbs/c/txt/FILES.ASC: No space left on device"); empty
  // where no more is worth telling than the kind.
  const std::string& message() const { return message_; }
  // The message, or where there is none the kind's own words ("not
  // found", "changed while it was being opened"): never empty for a
  // failure.
  std::string reason() const { return message_.empty() ? std::string(kind_text(kind_)) : message_; }

  static std::string_view kind_text(Kind kind) {
    switch (kind) {
      case Kind::kOk:
        return "";
      case Kind::kNotFound:
        return "not found";
      case Kind::kNotADirectory:
        return "not a directory";
      case Kind::kIsADirectory:
        return "is a directory";
      case Kind::kNotARegularFile:
        return "not a regular file";
      case Kind::kPermissionDenied:
        return "permission denied";
      case Kind::kForeign:
        return "belongs to another user";
      case Kind::kChangeable:
        return "can be changed by other users";
      case Kind::kChanged:
        return "changed while it was being opened";
      case Kind::kCannotSwitchUser:
        return "the user's identity cannot be taken";
      case Kind::kOutOfDescriptors:
        return "too many open files";
      case Kind::kOutOfMemory:
        return "out of memory";
      case Kind::kOpenError:
        return "cannot be opened";
      case Kind::kReadError:
        return "read error";
      case Kind::kWriteError:
        return "write error";
    }
    return "read error";
  }

 private:
  Kind kind_ = Kind::kOk;
  std::string message_;
};

}  // namespace talvenor
