// Windows hosts only: a DOS path already is a Windows path.
#include <gtest/gtest.h>
#include <windows.h>

#include "host/file_replace.h"
#include "host/host_path.h"
#include "host/wide_windows.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

TEST(DosPath, WindowsForms) {
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", "D:\\BBS"}});
  struct Case {
    const char* dos;
    std::optional<std::string> host;
  } cases[] = {
      {"C:\\QBBS\\FILECFG.DAT", "D:\\BBS\\QBBS\\FILECFG.DAT"},  // DOSBox's mount c D:\BBS
      {"C:FILES", "D:\\BBS\\FILES"},
      {"E:\\FILES\\", "E:\\FILES\\"},  // no mapping: the drive itself
      {"TXT/FILES.ASC", "TXT\\FILES.ASC"},
      {"C:\\CAF\x90", "D:\\BBS\\CAF\xc3\x89"},  // code page 437 to UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(map_dos_path(c.dos, env), c.host) << c.dos;
  EXPECT_EQ(resolve_host_case("D:\\Bbs\\qbbs"), "D:\\Bbs\\qbbs");  // no case lookup
}

TEST(ReplaceFile, DeviceNamesAndFoldersAreNoBulletin) {
  testing::TempTree tree;
  tree.dir("FILES.ASC");
  EXPECT_EQ(replace_file(tree.path("CON.ASC"), "x"), ReplaceStatus::kOpenError);
  EXPECT_EQ(replace_file(tree.path("nul.ans"), "x"), ReplaceStatus::kOpenError);
  EXPECT_EQ(replace_file(tree.path("FILES.ASC"), "x"), ReplaceStatus::kOpenError);
  EXPECT_EQ(replace_file(tree.path("NODIR/FILES.ASC"), "x"), ReplaceStatus::kOpenError);
  // The console's own names and the superscript-digit ports are devices too.
  for (const char* device : {"CONIN$.ASC", "conout$.ans", "COM\xC2\xB2.ASC", "LPT\xC2\xB9.ASC"}) {
    EXPECT_EQ(replace_file(tree.path(device), "x"), ReplaceStatus::kOpenError) << device;
  }
  // A read-only bulletin stays as it is, its attribute too.
  tree.file("RO.ASC", "old");
  std::wstring read_only = wide(tree.path("RO.ASC"));
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(replace_file(tree.path("RO.ASC"), "new"), ReplaceStatus::kOpenError);
  EXPECT_EQ(tree.read("RO.ASC"), "old");
  EXPECT_TRUE(GetFileAttributesW(read_only.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(replace_file(tree.path("NEW.ASC"), "new"), ReplaceStatus::kOk);
  ASSERT_EQ(replace_file(tree.path("NEW.ASC"), "newer"), ReplaceStatus::kOk);
  EXPECT_EQ(tree.read("NEW.ASC"), "newer");
}

}  // namespace
}  // namespace talvenor
