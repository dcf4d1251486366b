// A pass-through FUSE file system that waits a fixed time in every call, as
// a share does whose every metadata call is a network round trip: for the
// census benchmark on shares.
//
//   latency_fs [--serial-lookups] SOURCE MOUNTPOINT MICROSECONDS [FUSE options]
//
// SOURCE is shown read-only at MOUNTPOINT. Every lookup, getattr, open,
// opendir, readdir, read and statfs waits MICROSECONDS first. Attributes,
// entries and missing names are never cached by the kernel (timeouts of
// 0), as on a share mounted without attribute caching, and calls are
// served by up to 256 threads at once, so calls from many threads overlap
// as far as the "server" lets them. Lookups of new names in one folder
// overlap too, as on NFS or SMB, unless --serial-lookups asks for FUSE's
// own default of one at a time per folder. Unmount with
// fusermount3 -u MOUNTPOINT.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

static const char* g_source;
static long g_latency_us;
static int g_parallel_dirops = 1;

// The kernel serialises the lookups of new names in one folder unless the
// file system's answer to its INIT request carries FUSE_PARALLEL_DIROPS,
// and libfuse 3.14 (Debian 12) never sends that flag although it asks for
// it (later versions do). NFS and SMB look names up in parallel, so the
// answer is amended on its way out: libfuse writes its replies with
// writev, and this definition takes precedence over the C library's.
enum { kParallelDirops = 1 << 18 };

ssize_t writev(int fd, const struct iovec* iov, int count) {
  static int init_seen;
  // The INIT answer: the reply header, then struct fuse_init_out, whose
  // fourth 32-bit word holds the flags.
  if (!init_seen && count == 2 && iov[0].iov_len == 16 && iov[1].iov_len >= 16) {
    init_seen = 1;
    uint32_t words[64];
    size_t n = iov[1].iov_len < sizeof words ? iov[1].iov_len : sizeof words;
    memcpy(words, iov[1].iov_base, n);
    if (words[0] == 7 && g_parallel_dirops) words[3] |= kParallelDirops;
    struct iovec amended[2] = {iov[0], {words, n}};
    return syscall(SYS_writev, fd, amended, 2);
  }
  return syscall(SYS_writev, fd, iov, count);
}

static void wait_round_trip(void) {
  if (g_latency_us <= 0) return;
  struct timespec t = {g_latency_us / 1000000, (g_latency_us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The path below SOURCE; 0 when it does not fit.
static int source_path(const char* path, char out[PATH_MAX]) {
  int n = snprintf(out, PATH_MAX, "%s%s", g_source, path);
  return n > 0 && n < PATH_MAX;
}

static void* lfs_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  (void)conn;
  cfg->use_ino = 1;
  cfg->attr_timeout = 0;
  cfg->entry_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->kernel_cache = 0;
  return NULL;
}

static int lfs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  char p[PATH_MAX];
  wait_round_trip();
  if (!source_path(path, p)) return -ENAMETOOLONG;
  return lstat(p, st) == 0 ? 0 : -errno;
}

static int lfs_readlink(const char* path, char* buf, size_t size) {
  char p[PATH_MAX];
  wait_round_trip();
  if (!source_path(path, p)) return -ENAMETOOLONG;
  ssize_t n = readlink(p, buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

static int lfs_opendir(const char* path, struct fuse_file_info* fi) {
  char p[PATH_MAX];
  wait_round_trip();
  if (!source_path(path, p)) return -ENAMETOOLONG;
  DIR* d = opendir(p);
  if (d == NULL) return -errno;
  fi->fh = (uint64_t)(uintptr_t)d;
  return 0;
}

static int lfs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)path;
  (void)offset;
  (void)flags;
  DIR* d = (DIR*)(uintptr_t)fi->fh;
  wait_round_trip();
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = e->d_ino;
    st.st_mode = (mode_t)(DTTOIF(e->d_type));
    if (fill(buf, e->d_name, &st, 0, 0) != 0) break;
  }
  return 0;
}

static int lfs_releasedir(const char* path, struct fuse_file_info* fi) {
  (void)path;
  closedir((DIR*)(uintptr_t)fi->fh);
  return 0;
}

static int lfs_open(const char* path, struct fuse_file_info* fi) {
  char p[PATH_MAX];
  wait_round_trip();
  if (!source_path(path, p)) return -ENAMETOOLONG;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  int fd = open(p, O_RDONLY);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int lfs_read(const char* path, char* buf, size_t size, off_t offset,
                    struct fuse_file_info* fi) {
  (void)path;
  wait_round_trip();
  ssize_t n = pread((int)fi->fh, buf, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int lfs_release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int lfs_statfs(const char* path, struct statvfs* out) {
  char p[PATH_MAX];
  wait_round_trip();
  if (!source_path(path, p)) return -ENAMETOOLONG;
  return statvfs(p, out) == 0 ? 0 : -errno;
}

static int lfs_access(const char* path, int mask) {
  char p[PATH_MAX];
  wait_round_trip();
  if (!source_path(path, p)) return -ENAMETOOLONG;
  if (mask & W_OK) return -EROFS;
  return access(p, mask) == 0 ? 0 : -errno;
}

static const struct fuse_operations kOperations = {
    .getattr = lfs_getattr,
    .readlink = lfs_readlink,
    .open = lfs_open,
    .read = lfs_read,
    .statfs = lfs_statfs,
    .release = lfs_release,
    .opendir = lfs_opendir,
    .readdir = lfs_readdir,
    .releasedir = lfs_releasedir,
    .init = lfs_init,
    .access = lfs_access,
};

int main(int argc, char* argv[]) {
  if (argc > 1 && strcmp(argv[1], "--serial-lookups") == 0) {
    g_parallel_dirops = 0;
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc < 4) {
    fprintf(stderr, "usage: %s [--serial-lookups] SOURCE MOUNTPOINT MICROSECONDS [FUSE options]\n",
            argv[0]);
    return 2;
  }
  static char source[PATH_MAX];
  if (realpath(argv[1], source) == NULL) {
    perror(argv[1]);
    return 1;
  }
  g_source = source;
  g_latency_us = strtol(argv[3], NULL, 10);
  // fuse_main gets: program, mountpoint, the options asked for, then ours.
  char* args[64];
  int n = 0;
  args[n++] = argv[0];
  args[n++] = argv[2];
  for (int i = 4; i < argc && n < 58; ++i) args[n++] = argv[i];
  args[n++] = "-o";
  args[n++] = "ro,default_permissions,allow_other,max_threads=256,max_idle_threads=256";
  args[n] = NULL;
  return fuse_main(n, args, &kOperations, NULL);
}
