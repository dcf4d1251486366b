// A preloaded library that makes the host misbehave for end-to-end cases,
// chosen by TALVENOR_SHIM:
//   no-tmpfile        open with O_TMPFILE fails with EOPNOTSUPP, as on file
//                     systems without anonymous files
//   term-in-fsync     the first fsync raises SIGTERM (a kill while writing),
//                     and O_TMPFILE is refused so a named temporary exists
//   kill-in-fsync     the first fsync raises SIGKILL, anonymous files allowed
//   slow-statx        every statx waits 300 microseconds first, as a call to
//                     a network share waits for its round trip
//   emfile-at-linked  every other openat of a name LINKED.ZIP in each thread
//                     fails with EMFILE, as a descriptor limit met on the
//                     way: the first try fails, the next succeeds
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool shim_is(const char* what) {
  const char* value = std::getenv("TALVENOR_SHIM");
  return value != nullptr && std::strcmp(value, what) == 0;
}

bool refuse_tmpfile(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE && (shim_is("no-tmpfile") || shim_is("term-in-fsync"));
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// open and open64: refuse O_TMPFILE when asked to, else the real call.
int shimmed_open(const char* real, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    mode = static_cast<mode_t>(va_arg(args, unsigned));
  }
  if (refuse_tmpfile(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return next<int (*)(const char*, int, ...)>(real)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = shimmed_open("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = shimmed_open("open64", path, flags, args);
  va_end(args);
  return fd;
}

int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  static const bool emfile = shim_is("emfile-at-linked");
  // Counted per thread: with one count for all, threads that wait and
  // retry in step could meet only the failing turns, and the run would
  // rightly give up, which is not what the case is about.
  thread_local unsigned calls = 0;
  if (emfile && std::strcmp(path, "LINKED.ZIP") == 0 && calls++ % 2 == 0) {
    errno = EMFILE;
    return -1;
  }
  return next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
}

int statx(int folder, const char* path, int flags, unsigned mask, struct statx* out) {
  static const bool slow = shim_is("slow-statx");
  if (slow) {
    timespec wait{0, 300 * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }
  return next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx")(folder, path, flags,
                                                                                mask, out);
}

int fsync(int fd) {
  static bool raised = false;
  if (!raised) {
    raised = true;
    if (shim_is("term-in-fsync")) raise(SIGTERM);
    if (shim_is("kill-in-fsync")) raise(SIGKILL);
  }
  return next<int (*)(int)>("fsync")(fd);
}

}  // extern "C"
