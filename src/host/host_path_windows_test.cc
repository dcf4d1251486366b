// Windows hosts only: a DOS path already is a Windows path.
#include <gtest/gtest.h>
#include <windows.h>

#include "host/file_replace.h"
#include "host/files.h"
#include "host/host_path.h"
#include "host/wide_windows.h"
#include "replace_file.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

using testing::replace_file;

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
  // A drive DOSBox mounts as a disk image is never Windows's own drive.
  EnvLookup image = fixed_environment({{"TALVENOR_DISK_IMAGE_D", "1"}});
  EXPECT_EQ(map_dos_path("D:\\FILES", image), std::nullopt);
  EXPECT_EQ(resolve_host_case("D:\\Bbs\\qbbs"), "D:\\Bbs\\qbbs");  // no case lookup
}

// Host paths go to the console in code page 437, as every other text does:
// one encoding in a log of both streams.
TEST(HostText, ShownInCodePage437) {
  struct Case {
    const char* host;
    const char* shown;
  } cases[] = {
      {"D:\\BBS\\Caf\xc3\xa9", "D:\\BBS\\Caf\x82"},  // é is 82h
      {"D:\\\xe2\x82\xac\\\xc5\x82\xc3\xb3"
       "d",
       "D:\\?\\?\xa2"
       "d"},                                      // no € or ł; ó is A2h
      {"D:\\\xf0\x9f\x98\x80.ZIP", "D:\\?.ZIP"},  // one '?' for a pair
      {"D:\\a\x1b[2J", "D:\\a?[2J"},              // no escape reaches a terminal
  };
  for (const Case& c : cases) EXPECT_EQ(shown_host_path(c.host), c.shown) << c.host;
  // A failure's reason names the file in the same code page.
  testing::TempTree tree;
  InputFile file;
  Status opened = file.open(tree.path("Caf\xc3\xa9\xe2\x82\xac.DAT"));
  EXPECT_EQ(opened.kind(), Status::Kind::kNotFound);
  EXPECT_NE(opened.message().find("Caf\x82?.DAT: "), std::string::npos) << opened.message();
}

// A DOSBox configuration is read as DOSBox on Windows reads it: UTF-8 when
// it is valid UTF-8, else in the ANSI code page; its SET values become DOS
// texts.
TEST(HostText, DosboxConfigurationEncodings) {
  struct Case {
    const char* file;
    unsigned code_page;
    const char* text;
  } cases[] = {
      {"mount c D:\\Caf\xc3\xa9", 1252, "mount c D:\\Caf\xc3\xa9"},              // UTF-8 stays
      {"\xef\xbb\xbfmount c D:\\Caf\xc3\xa9", 1252, "mount c D:\\Caf\xc3\xa9"},  // Notepad's mark
      {"mount c D:\\Caf\xe9", 1252, "mount c D:\\Caf\xc3\xa9"},                  // Windows-1252
      {"mount c D:\\\xcf\xf0", 1251, "mount c D:\\\xd0\x9f\xd1\x80"},            // Windows-1251
      {"mount c D:\\BBS", 1252, "mount c D:\\BBS"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_as_utf8(c.file, c.code_page), c.text) << c.file;
  EXPECT_EQ(dos_text_of_host_text("C:\\CAF\xc3\x89\\\xe2\x82\xac"), "C:\\CAF\x90\\?");
}

// A component of an alias's form names what DOSBox shows under it; any
// other stays as written, the file system finding it whatever its case.
TEST(DosPath, DosboxAliasesAmongTheLongNames) {
  testing::TempTree tree;
  tree.file("Adventure Games/CAVE.ZIP", "x");
  tree.dir("Utilities for DOS");
  std::string root = tree.path("");
  EXPECT_EQ(resolve_host_case(root + "ADVENT~1\\cave.zip"), root + "Adventure Games\\cave.zip");
  EXPECT_EQ(resolve_host_case(root + "utilit~1"), root + "Utilities for DOS");
  EXPECT_EQ(resolve_host_case(root + "ADVENT~2"), root + "ADVENT~2");  // no second one
}

TEST(LongPaths, PrefixedFromMaxPathOn) {
  std::string component(50, 'a');
  std::string deep = "C:\\BBS";
  for (int i = 0; i < 6; ++i) deep += "\\" + component;               // 307 characters
  EXPECT_EQ(wide_path("C:\\BBS\\FILES.ASC"), L"C:\\BBS\\FILES.ASC");  // short: as it is
  EXPECT_EQ(wide_path(deep), L"\\\\?\\" + wide(deep));
  EXPECT_EQ(wide_path("C:/BBS/x/.." + deep.substr(6)), L"\\\\?\\" + wide(deep));  // made whole
  EXPECT_EQ(wide_path("\\\\nas\\bbs" + deep.substr(6)),
            L"\\\\?\\UNC\\nas\\bbs" + wide(deep.substr(6)));
  EXPECT_EQ(wide_path(("\\\\?\\" + deep)), L"\\\\?\\" + wide(deep));  // already whole
}

// A bulletin in a folder whose path is 300 characters and more is written,
// listed and read back (Windows without the prefix would refuse it).
TEST(LongPaths, BulletinInADeepFolder) {
  testing::TempTree tree;
  std::string folder = tree.path("bbs");
  while (folder.size() < 300) folder += "\\" + std::string(40, 'f');
  std::string made;
  for (std::size_t pos = 0; pos != std::string::npos;) {
    pos = folder.find('\\', pos + 1);
    made = folder.substr(0, pos);
    CreateDirectoryW(wide_path(made).c_str(), nullptr);
  }
  ASSERT_NE(GetFileAttributesW(wide_path(folder).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(replace_file(folder + "\\FILES.ASC", "bulletin"), Status::Kind::kOk);
  EXPECT_EQ(replace_file(folder + "\\FILES.ASC", "bulletin 2"), Status::Kind::kOk);
  DirectoryScan scan(folder);
  ASSERT_TRUE(scan.ok());
  std::optional<std::uint64_t> size;
  while (const char* name = scan.next()) {
    if (std::string(name) == "FILES.ASC") size = scan.regular_file_size();
  }
  EXPECT_EQ(size, 10u);
  InputFile in;
  EXPECT_TRUE(in.open(folder + "\\FILES.ASC").ok());
}

TEST(ReplaceFile, DeviceNamesAndFoldersAreNoBulletin) {
  testing::TempTree tree;
  tree.dir("FILES.ASC");
  EXPECT_EQ(replace_file(tree.path("CON.ASC"), "x"), Status::Kind::kOpenError);
  EXPECT_EQ(replace_file(tree.path("nul.ans"), "x"), Status::Kind::kOpenError);
  EXPECT_EQ(replace_file(tree.path("FILES.ASC"), "x"), Status::Kind::kOpenError);
  EXPECT_EQ(replace_file(tree.path("NODIR/FILES.ASC"), "x"), Status::Kind::kOpenError);
  // The console's own names and the superscript-digit ports are devices too.
  for (const char* device : {"CONIN$.ASC", "conout$.ans", "COM\xC2\xB2.ASC", "LPT\xC2\xB9.ASC"}) {
    EXPECT_EQ(replace_file(tree.path(device), "x"), Status::Kind::kOpenError) << device;
  }
  // A read-only bulletin stays as it is, its attribute too.
  tree.file("RO.ASC", "old");
  std::wstring read_only = wide(tree.path("RO.ASC"));
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(replace_file(tree.path("RO.ASC"), "new"), Status::Kind::kOpenError);
  EXPECT_EQ(tree.read("RO.ASC"), "old");
  EXPECT_TRUE(GetFileAttributesW(read_only.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(replace_file(tree.path("NEW.ASC"), "new"), Status::Kind::kOk);
  ASSERT_EQ(replace_file(tree.path("NEW.ASC"), "newer"), Status::Kind::kOk);
  EXPECT_EQ(tree.read("NEW.ASC"), "newer");
}

}  // namespace
}  // namespace talvenor
