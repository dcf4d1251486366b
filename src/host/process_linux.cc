// Signal dispositions and the last-resort memory handler, on Linux.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>

#include "host/file_replace.h"
#include "host/process.h"
#include "host/write_all_linux.h"

namespace talvenor {
namespace {

std::string_view g_out_of_memory_text;

void on_terminating_signal(int signal_number) {
  remove_pending_temporary();
  // SA_RESETHAND has put back the default action: this ends the process.
  ::raise(signal_number);
}

[[noreturn]] void on_terminate() {
  if (!terminating_for_memory()) std::abort();
  write_all(STDOUT_FILENO, g_out_of_memory_text);
  ::_exit(1);
}

void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: every lower one is open.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

// Runs as the user who started the program, whatever the file's set-id bits.
void drop_set_id() {
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (uid == ::geteuid() && gid == ::getegid()) return;
  if (::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0 || ::geteuid() != uid ||
      ::getegid() != gid) {
    std::string text = "Error: cannot run as " + std::to_string(uid) + ".\n";
    write_all(STDERR_FILENO, text);
    ::_exit(3);
  }
}

}  // namespace

void prepare_process(std::string_view out_of_memory_text) {
  open_closed_standard_descriptors();
  drop_set_id();
  g_out_of_memory_text = out_of_memory_text;
  std::set_terminate(on_terminate);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  struct sigaction end {};
  end.sa_handler = on_terminating_signal;
  sigemptyset(&end.sa_mask);
  end.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &end, nullptr);
  }
}

bool console_takes_escapes() { return true; }

unsigned available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

std::vector<std::string> command_line_words(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace talvenor
