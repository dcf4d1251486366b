#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/walk_linux.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

TEST(RecordFile, PartialTailIsNoRecord) {
  testing::TempTree tree;
  tree.file("F.DAT", std::string(234 * 2 + 100, 'a'));
  RecordFile file;
  ASSERT_TRUE(file.open(tree.path("F.DAT")).ok());
  std::array<std::uint8_t, 234> record;
  EXPECT_EQ(file.read(record), RecordFile::Read::kRecord);
  EXPECT_EQ(file.read(record), RecordFile::Read::kRecord);
  EXPECT_EQ(file.read(record), RecordFile::Read::kEnd);
}

// A Linux name is UTF-8 when its bytes are; a name made by a DOS program
// under DOSBox holds code page 437 bytes, which are read as such.
TEST(ListedName, AsUtf8) {
  const std::map<std::string, std::string> cases = {
      {"plain.zip", "plain.zip"},
      {"Caf\xC3\xA9.zip", "Caf\xC3\xA9.zip"},        // UTF-8 as it is
      {"Caf\x82.zip", "Caf\xC3\xA9.zip"},            // code page 437's e acute
      {"\xC3", "\xE2\x94\x9C"},                      // a lead byte alone
      {"\xE0\x80\xAF", "\xCE\xB1\xC3\x87\xC2\xBB"},  // an overlong '/'
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},              // U+FFFD itself stays
  };
  for (const auto& [name, utf8] : cases) EXPECT_EQ(listed_name_as_utf8(name), utf8) << name;
}

TEST(DirectoryScan, OnlyVisibleRegularFilesHaveASize) {
  testing::TempTree tree;
  tree.file("d/plain.zip", "12345");
  tree.file("d/.hidden.zip", "123");
  tree.dir("d/subdir.zip");
  tree.symlink("plain.zip", "d/link-to-file.zip");
  tree.symlink("subdir.zip", "d/link-to-dir.zip");
  tree.symlink("nowhere", "d/broken.zip");
  ASSERT_EQ(::mkfifo(tree.path("d/pipe.zip").c_str(), 0600), 0);
  tree.sparse_file("d/huge.zip", 5'000'000'000ULL);

  std::map<std::string, std::optional<std::uint64_t>> seen;
  std::vector<ScanEntry> kept;
  DirectoryScan scan(tree.path("d"));
  ASSERT_TRUE(scan.ok());
  EXPECT_FALSE(scan.on_network_file_system());  // a local disk or tmpfs
  while (const char* name = scan.next()) {
    seen[name] = scan.regular_file_size();
    kept.push_back(scan.keep());
  }
  // Entries kept are sized alike once the scan has moved on.
  std::map<std::string, std::optional<std::uint64_t>> sized_later;
  for (const ScanEntry& entry : kept) sized_later[entry.name] = scan.regular_file_size(entry);
  EXPECT_EQ(sized_later, seen);

  std::map<std::string, std::optional<std::uint64_t>> expected = {{"plain.zip", 5},
                                                                  {"subdir.zip", std::nullopt},
                                                                  {"link-to-file.zip", 5},
                                                                  {"link-to-dir.zip", std::nullopt},
                                                                  {"broken.zip", std::nullopt},
                                                                  {"pipe.zip", std::nullopt},
                                                                  {"huge.zip", 5'000'000'000ULL}};
  EXPECT_EQ(seen, expected);

  DirectoryScan missing(tree.path("nothing"));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.next(), nullptr);
}

// Without /proc the judged file is opened again by its name, which may
// have been given to another file since: that is refused, never read. The
// child hides /proc in a mount namespace of its own, so it needs root.
TEST(InputFile, ANameSwappedAfterTheJudgingIsRefused) {
  testing::TempTree tree;
  tree.file("A.CTL", "judged");
  tree.file("B.CTL", "planted");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    auto answer = [&](const std::string& text) {
      (void)!::write(pipe_fds[1], text.data(), text.size());
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      answer("skip");
    }
    JudgedFile judged{walk_path(tree.path("A.CTL"), WalkRules{}), tree.path("A.CTL")};
    if (::rename(tree.path("B.CTL").c_str(), tree.path("A.CTL").c_str()) != 0) answer("rename");
    InputFile file;
    Status status = file.open(judged);
    answer(std::to_string(static_cast<int>(status.kind())) + " " + status.reason());
  }
  ::close(pipe_fds[1]);
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  ::close(pipe_fds[0]);
  int wait_status = 0;
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  if (got == "skip") GTEST_SKIP() << "no mount namespace of its own (needs root)";
  EXPECT_EQ(got, std::to_string(static_cast<int>(Status::Kind::kChanged)) + " " +
                     tree.path("A.CTL") + ": changed while it was being opened");
}

// Each way an input can fail to open, with the reason the user is shown
// after the path.
TEST(InputFile, OnlyRegularFilesOpen) {
  testing::TempTree tree;
  tree.dir("DIR");
  tree.file("A.CTL", std::string("a\0b", 3));
  tree.symlink("A.CTL", "LINK");
  ASSERT_EQ(::mkfifo(tree.path("FIFO").c_str(), 0600), 0);  // would block a plain open
  using Kind = Status::Kind;
  using Owners = InputFile::Owners;
  struct Case {
    std::string path;
    Owners owners;
    Kind kind;
    std::string words;  // after "PATH: "
  };
  std::vector<Case> cases = {
      {tree.path("A.CTL"), Owners::kAny, Kind::kOk, ""},
      {tree.path("LINK"), Owners::kAny, Kind::kOk, ""},
      {tree.path("DIR"), Owners::kAny, Kind::kIsADirectory, "Is a directory"},
      {tree.path("NONE"), Owners::kAny, Kind::kNotFound, "No such file or directory"},
      {tree.path("A.CTL/X"), Owners::kAny, Kind::kNotADirectory, "Not a directory"},
      {tree.path("FIFO"), Owners::kAny, Kind::kNotARegularFile, "a FIFO, not a regular file"},
      {"/dev/zero", Owners::kAny, Kind::kNotARegularFile, "a device, not a regular file"},
  };
  if (::geteuid() == 0) {
    // What root refuses to read.
    tree.file("THEIRS.CTL");
    ASSERT_EQ(::chown(tree.path("THEIRS.CTL").c_str(), 4321, 4321), 0);
    tree.file("TWICE.CTL");
    ASSERT_EQ(::link(tree.path("TWICE.CTL").c_str(), tree.path("SECOND.CTL").c_str()), 0);
    cases.insert(
        cases.end(),
        {{"/proc/self/status", Owners::kAny, Kind::kOpenError, "is a system file"},
         {tree.path("TWICE.CTL"), Owners::kAny, Kind::kOpenError, "has more than one link"},
         {tree.path("THEIRS.CTL"), Owners::kAny, Kind::kOk, ""},
         {tree.path("THEIRS.CTL"), Owners::kRootOnly, Kind::kForeign, "belongs to another user"}});
  }
  for (const Case& c : cases) {
    InputFile file;
    Status opened = file.open(c.path, c.owners);
    EXPECT_EQ(opened.kind(), c.kind) << c.path;
    EXPECT_EQ(opened.message(), c.words.empty() ? "" : c.path + ": " + c.words) << c.path;
    EXPECT_EQ(file.status().kind(), c.kind) << c.path;
  }
  InputFile file;
  ASSERT_TRUE(file.open(tree.path("A.CTL")).ok());
  char buffer[8];
  EXPECT_EQ(file.read_some(buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), std::string("a\0b", 3));
  EXPECT_EQ(file.read_some(buffer), 0u);
  EXPECT_TRUE(file.status().ok());
}

}  // namespace
}  // namespace talvenor
