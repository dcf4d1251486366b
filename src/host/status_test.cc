#include "host/status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace talvenor {
namespace {

// The system's error numbers as failures of a walk or an opening: each
// kind the host layer tells apart, with the words shown where a failure
// has no message of its own, and the rest as an opening that failed.
TEST(Status, EachErrorNumberHasItsKindAndWords) {
  struct Case {
    int error;
    Status::Kind kind;
    const char* words;
  };
  const Case cases[] = {
      {ENOENT, Status::Kind::kNotFound, "not found"},
      {ENOTDIR, Status::Kind::kNotADirectory, "not a directory"},
      {EACCES, Status::Kind::kPermissionDenied, "permission denied"},
      {EPERM, Status::Kind::kPermissionDenied, "permission denied"},
      {EMFILE, Status::Kind::kOutOfDescriptors, "too many open files"},
      {ENFILE, Status::Kind::kOutOfDescriptors, "too many open files"},
      {ENOMEM, Status::Kind::kOutOfMemory, "out of memory"},
      {ELOOP, Status::Kind::kOpenError, "cannot be opened"},
      {EIO, Status::Kind::kOpenError, "cannot be opened"},
  };
  for (const Case& c : cases) {
    Status::Kind kind = Status::kind_of_errno(c.error);
    EXPECT_EQ(kind, c.kind) << c.error;
    EXPECT_EQ(Status(kind, {}).reason(), c.words) << c.error;
    // A message of its own wins over the kind's words.
    EXPECT_EQ(Status(kind, "/srv/x: Input/output error").reason(), "/srv/x: Input/output error");
  }
}

}  // namespace
}  // namespace talvenor
