/*
 * Checks on real files that replacing one swaps its whole content, keeps its mode and link, and
 * leaves no temporary behind, and that a folder's lock is waited for, held and handed over. Tests
 * of a single replacement go through replace_file and look at the status kind; those about locking
 * keep a FileWriter alive, since the lock lasts between its calls. Another run is played by a
 * second descriptor on the lock file. The last test drives the folder-opening retry with fake
 * openers that set errno.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <new>

#include "host/file_replace.h"
#include "host/folder_slots_linux.h"
#include "replace_file.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

using testing::replace_file;

// The mask drops the file type bits stat puts in st_mode, so the result compares directly with a
// value such as 0640.
mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Looks at direct entries only, so pass the very folder the target lies in.
bool has_temporary(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(kTemporaryPrefix)) return true;
  }
  return false;
}

TEST(ReplaceFile, ReplacesContentAndKeepsMode) {
  testing::TempTree tree;
  // The old text is the longer one so that a tail left over from it would show in the comparison
  // below.
  tree.file("b/OLD.ASC", "old content that is longer than the new one");
  ::chmod(tree.path("b/OLD.ASC").c_str(), 0640);
  ASSERT_EQ(replace_file(tree.path("b/OLD.ASC"), "new"), Status::Kind::kOk);
  EXPECT_EQ(tree.read("b/OLD.ASC"), "new");
  EXPECT_EQ(mode_of(tree.path("b/OLD.ASC")), 0640u);
  EXPECT_FALSE(has_temporary(tree.path("b")));
}

TEST(ReplaceFile, NewFileGetsUmaskMode) {
  testing::TempTree tree;
  mode_t old = ::umask(027);
  // The status is checked only after the umask is restored: a failing ASSERT returns at once and
  // would leave 027 set for later tests. 0666 without the bits of 027 gives 0640.
  Status::Kind status = replace_file(tree.path("NEW.ASC"), "x");
  ::umask(old);
  ASSERT_EQ(status, Status::Kind::kOk);
  EXPECT_EQ(mode_of(tree.path("NEW.ASC")), 0640u);
}

TEST(ReplaceFile, WritesThroughASymbolicLink) {
  testing::TempTree tree;
  tree.file("real/FILES.ASC", "old");
  tree.symlink("real/FILES.ASC", "FILES.ASC");
  ASSERT_EQ(replace_file(tree.path("FILES.ASC"), "new"), Status::Kind::kOk);
  // A rename onto the link itself would also read back as "new", but would leave a regular file
  // here.
  EXPECT_TRUE(std::filesystem::is_symlink(tree.path("FILES.ASC")));
  EXPECT_EQ(tree.read("real/FILES.ASC"), "new");
}

TEST(ReplaceFile, CannotBeCreated) {
  testing::TempTree tree;
  tree.dir("ADIR.ASC");
  EXPECT_EQ(replace_file(tree.path("missing/X.ASC"), "x"), Status::Kind::kOpenError);
  EXPECT_EQ(replace_file(tree.path("ADIR.ASC"), "x"), Status::Kind::kOpenError);
  EXPECT_FALSE(has_temporary(tree.root()));
}

// Another run holds the folder's lock: the writer waits as long as it was
// told, then gives up with nothing changed.
TEST(FileWriter, WaitsForAnotherRunsLockThenGivesUp) {
  testing::TempTree tree;
  tree.file("b/FILES.ASC", "old");
  tree.file("b/.talvenor-lock");
  ::chmod(tree.path("b/.talvenor-lock").c_str(), 0600);
  int other = ::open(tree.path("b/.talvenor-lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // flock belongs to the open file description, so this descriptor conflicts with the writer's own
  // even within one process.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  auto start = std::chrono::steady_clock::now();
  {
    FileWriter writer(std::chrono::milliseconds(200));
    Status r = writer.replace(tree.path("b/FILES.ASC"), "new");
    EXPECT_EQ(r.kind(), Status::Kind::kOpenError);
    EXPECT_EQ(r.message(), "locked by another run");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(tree.read("b/FILES.ASC"), "old");
  ::close(other);  // released: the next writer goes ahead
  FileWriter writer(std::chrono::milliseconds(200));
  EXPECT_EQ(writer.replace(tree.path("b/FILES.ASC"), "new").kind(), Status::Kind::kOk);
  EXPECT_EQ(tree.read("b/FILES.ASC"), "new");
}

// One hold of a folder's lock serves every file written into it; moving to
// another folder lets the first go, so another run can have it meanwhile.
TEST(FileWriter, HoldsOneFolderLockAtATime) {
  testing::TempTree tree;
  tree.dir("a");
  tree.dir("b");
  FileWriter writer;
  ASSERT_EQ(writer.replace(tree.path("a/X.ASC"), "1").kind(), Status::Kind::kOk);
  // The errno test tells a held lock from other failures; closing the descriptor gives back a lock
  // the probe itself obtained.
  auto locked_by_another = [&](const char* dir) {
    int fd = ::open(tree.path(std::string(dir) + "/.talvenor-lock").c_str(), O_RDWR | O_CLOEXEC);
    bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
  };
  EXPECT_TRUE(locked_by_another("a"));
  ASSERT_EQ(writer.replace(tree.path("a/X.ANS"), "2").kind(), Status::Kind::kOk);
  ASSERT_EQ(writer.replace(tree.path("b/X.HTM"), "3").kind(), Status::Kind::kOk);
  EXPECT_FALSE(locked_by_another("a"));
  EXPECT_TRUE(locked_by_another("b"));
  EXPECT_EQ(mode_of(tree.path("b/.talvenor-lock")), 0600u);
}

TEST(FileWriter, LockFileThatIsNoRegularFileRefusesTheFolder) {
  testing::TempTree tree;
  tree.dir("b/.talvenor-lock");
  tree.dir("c");
  // The target is relative to c, so the link names b/FILES.ASC, which does not exist: opening the
  // lock through it with creation would make that file.
  tree.symlink("../b/FILES.ASC", "c/.talvenor-lock");
  EXPECT_EQ(replace_file(tree.path("b/FILES.ASC"), "x"), Status::Kind::kOpenError);
  EXPECT_EQ(replace_file(tree.path("c/FILES.ASC"), "x"), Status::Kind::kOpenError);
  EXPECT_FALSE(std::filesystem::exists(tree.path("b/FILES.ASC")));
}

// A shortage of descriptors with no other folder open can never end: it is
// the run's out of memory. One that ends is waited out.
TEST(FolderSlots, ShortageAloneIsOutOfMemory) {
  int calls = 0;
  auto never = [&]() -> int* {
    ++calls;
    errno = EMFILE;
    return nullptr;
  };
  EXPECT_THROW(open_folder_counted(never), std::bad_alloc);
  EXPECT_EQ(calls, kLonelyShortageTries);
  static int opened = 1;
  calls = 0;
  auto second_time = [&]() -> int* {
    // Fails once, then succeeds, so the shortage ends on the second call.
    if (++calls == 1) {
      errno = ENFILE;
      return nullptr;
    }
    return &opened;
  };
  EXPECT_EQ(open_folder_counted(second_time), &opened);
  // Pairs with the successful open above, so that no folder stays counted as open.
  folder_closed();
  auto missing = []() -> int* {
    errno = ENOENT;
    return nullptr;
  };
  // An error that is no shortage is handed back as null with errno intact, not thrown.
  EXPECT_EQ(open_folder_counted(missing), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace talvenor
