// A pass-through FUSE file system that waits a fixed time in every call, as
// a share does whose every metadata call is a network round trip: for the
// census benchmark on shares.
//
//   latency_fs SOURCE MOUNTPOINT MICROSECONDS [FUSE options]
//
// SOURCE is shown read-only at MOUNTPOINT. Every lookup, getattr, open,
// opendir, readdir, read and statfs waits MICROSECONDS first. Attributes,
// entries and missing names are never cached by the kernel (timeouts of
// 0), as on a share mounted without attribute caching, and calls are
// served by up to 256 threads at once, so calls from many threads overlap
// as far as the "server" lets them. Unmount with fusermount3 -u MOUNTPOINT.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static const char* g_source;
static long g_latency_us;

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
  if (argc < 4) {
    fprintf(stderr, "usage: %s SOURCE MOUNTPOINT MICROSECONDS [FUSE options]\n", argv[0]);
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
