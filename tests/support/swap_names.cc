// Changes names in a folder as fast as it can, for the race checks of
// tests/e2e/host_checks.py: what a board's user could do while a root run
// judges and reads the board.
//
//   swap_names exchange FOLDER A B SECONDS
//       exchanges the entries A and B (renameat2 RENAME_EXCHANGE), over and
//       over, so each name is always there but stands for the other entry
//       half the time;
//   swap_names move FOLDER A B SECONDS
//       renames A to B and back, over and over, so B comes and goes.
//
// It stops after SECONDS (a bound, should its caller die) or at SIGTERM.
// It prints "ready" once the first change is made.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t g_stop = 0;

void on_term(int) { g_stop = 1; }

int exchange(int folder, const char* a, const char* b) {
  return static_cast<int>(
      ::syscall(SYS_renameat2, folder, a, folder, b, static_cast<unsigned>(RENAME_EXCHANGE)));
}

double now() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 || (std::strcmp(argv[1], "exchange") != 0 && std::strcmp(argv[1], "move") != 0)) {
    std::fprintf(stderr, "usage: swap_names exchange|move FOLDER A B SECONDS\n");
    return 2;
  }
  bool exchanging = std::strcmp(argv[1], "exchange") == 0;
  int folder = ::open(argv[2], O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    std::perror(argv[2]);
    return 1;
  }
  const char* a = argv[3];
  const char* b = argv[4];
  double end = now() + std::atof(argv[5]);
  struct sigaction action {};
  action.sa_handler = on_term;
  ::sigaction(SIGTERM, &action, nullptr);
  unsigned long changes = 0;
  while (!g_stop && now() < end) {
    int rc;
    if (exchanging) {
      rc = exchange(folder, a, b);
    } else {
      rc = ::renameat(folder, a, folder, b);
      if (rc == 0) rc = ::renameat(folder, b, folder, a);
    }
    if (rc != 0) {
      std::perror("swap_names");
      return 1;
    }
    if (++changes == 1) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
