// Windows hosts only: file attributes and names outside code page 437.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "dos/dos_match.h"
#include "host/files.h"
#include "host/wide_windows.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

TEST(DirectoryScan, HiddenAndSystemFilesNeverCount) {
  testing::TempTree tree;
  tree.file("d/PLAIN.ZIP", "12345");
  tree.file("d/HIDDEN.ZIP", "123");
  tree.file("d/SYSTEM.ZIP", "12");
  tree.file("d/READONLY.ZIP", "1");
  tree.dir("d/SUB.ZIP");
  // The attributes go on after the files are written. next() skips an entry with the hidden or
  // system bit, so those two names must be missing from the map altogether, while SUB.ZIP is
  // listed without a size.
  ASSERT_TRUE(SetFileAttributesW(wide(tree.path("d/HIDDEN.ZIP")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(wide(tree.path("d/SYSTEM.ZIP")).c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(
      SetFileAttributesW(wide(tree.path("d/READONLY.ZIP")).c_str(), FILE_ATTRIBUTE_READONLY));
  std::map<std::string, std::optional<std::uint64_t>> seen;
  DirectoryScan scan(tree.path("d"));
  ASSERT_TRUE(scan.ok());
  while (const char* name = scan.next()) seen[name] = scan.regular_file_size();
  std::map<std::string, std::optional<std::uint64_t>> expected = {
      {"PLAIN.ZIP", 5}, {"READONLY.ZIP", 1}, {"SUB.ZIP", std::nullopt}};
  EXPECT_EQ(seen, expected);
  // DeleteFileW refuses a read-only file, so the attribute is cleared before the tree goes.
  SetFileAttributesW(wide(tree.path("d/READONLY.ZIP")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Creates a file under a UTF-8 name (the narrow C++ API would take the
// ANSI code page).
void create_named(const std::string& utf8_path) {
  HANDLE h = CreateFileW(wide(utf8_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT returns from this helper only; the calling test runs on.
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << utf8_path;
  CloseHandle(h);
}

TEST(DirectoryScan, NamesComeInCodePage437) {
  testing::TempTree tree;
  tree.dir("d");
  const std::string cafe = "d/caf\xc3\xa9.zip";  // é is in code page 437
  // The literal is split because a hex escape takes every hex digit after it: the d of "d.zip"
  // would otherwise join \xb3.
  const std::string lod =
      "d/\xc5\x82\xc3\xb3"
      "d.zip";  // ł is not; ó is
  create_named(tree.path(cafe));
  create_named(tree.path(lod));
  std::map<std::string, bool> seen;
  DirectoryScan scan(tree.path("d"));
  while (const char* name = scan.next()) seen[name] = true;
  EXPECT_TRUE(seen.count("caf\x82.zip")) << "é as 82h";
  EXPECT_TRUE(
      seen.count("@\xa2"
                 "d.zip"))
      << "ł as @, which only ? and * match";
  // The pattern's ? takes the '@' that stands for ł, A2h matches itself, and the letters match in
  // either case.
  EXPECT_TRUE(DosPattern("?\xa2"
                         "D.ZIP")
                  .matches("@\xa2"
                           "d.zip"));
  // A literal L does not match '@', though ł looks like one.
  EXPECT_FALSE(DosPattern("L\xa2"
                          "D.ZIP")
                   .matches("@\xa2"
                            "d.zip"));
}

TEST(DirectoryScan, ReasonsWhyAFolderCannotBeListed) {
  testing::TempTree tree;
  tree.file("file.txt", "x");
  // The parent folder exists, so file_on_the_way() finds no file on the path and the kind stays
  // kNotFound.
  DirectoryScan missing(tree.path("nothing"));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), Status::Kind::kNotFound);
  DirectoryScan file(tree.path("file.txt"));
  EXPECT_EQ(file.error().kind(), Status::Kind::kNotADirectory);
}

TEST(InputFile, DevicesAndFoldersAreNoInput) {
  testing::TempTree tree;
  tree.file("A.CTL", "abc");
  tree.dir("DIR");
  InputFile ok, device, folder, missing;
  EXPECT_TRUE(ok.open(tree.path("A.CTL")).ok());
  // CreateFileW opens NUL without an error; it is GetFileType that tells it from a disk file.
  EXPECT_EQ(device.open("NUL").kind(), Status::Kind::kNotARegularFile);
  // Only the end is compared, as the message starts with the full path.
  EXPECT_TRUE(device.status().message().ends_with(": a device or pipe, not a regular file"))
      << device.status().message();
  // FILE_FLAG_BACKUP_SEMANTICS lets the folder open, so its attributes name the reason; without
  // the flag it would be access denied.
  EXPECT_EQ(folder.open(tree.path("DIR")).kind(), Status::Kind::kIsADirectory);
  EXPECT_TRUE(folder.status().message().ends_with("DIR: Is a directory"))
      << folder.status().message();
  EXPECT_EQ(missing.open(tree.path("NONE")).kind(), Status::Kind::kNotFound);
}

}  // namespace
}  // namespace talvenor
