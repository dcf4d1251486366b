// The floor of the census: the least a program can do to count and size the
// matching files of some directories on Linux, one thread, no library: one
// getdents64 pass per directory and one fstatat per matching name. What
// talvenor's census is measured against (bench/census_bench.py).
//
// Usage: floor [--ext EXT,EXT...] DIR...
//   without --ext every visible entry (not starting with '.') is stat'ed;
//   with it, only names whose extension is one of them (any case).
// Prints the number of regular files and their bytes.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The head of a getdents64 record; the name follows the type byte.
struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
};
constexpr std::size_t kNameOffset = 19;

bool wanted(const char* name, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return true;
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  for (const std::string& e : extensions) {
    if (strcasecmp(dot + 1, e.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> extensions;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--ext") == 0) {
    std::string list = argv[2];
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      extensions.push_back(list.substr(start, comma - start));
      start = comma + 1;
    }
    first = 3;
  }
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  alignas(8) static char buffer[1 << 15];
  for (int i = first; i < argc; ++i) {
    int fd = ::open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    for (;;) {
      long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long pos = 0; pos < n;) {
        auto* entry = reinterpret_cast<LinuxDirent64*>(buffer + pos);
        const char* name = buffer + pos + kNameOffset;
        pos += entry->d_reclen;
        if (name[0] == '.' || !wanted(name, extensions)) continue;
        struct stat st;
        if (::fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
          ++files;
          bytes += static_cast<std::uint64_t>(st.st_size);
        }
      }
    }
    ::close(fd);
  }
  std::printf("%llu %llu\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(bytes));
  return 0;
}
