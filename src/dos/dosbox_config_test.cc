#include "dos/dosbox_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace talvenor {
namespace {

// The lines of real boards' files: DOSBox's own sections around them, CR LF
// ends, comments, quotes, options before and after, later lines winning.
TEST(DosboxConfig, AutoexecMountsAndQuick) {
  const char* text =
      "# This is the configuration file for DOSBox 0.74.\r\n"
      "[sdl]\r\n"
      "fullscreen=false\r\n"
      "[dosbox]\r\n"
      "machine=svga_s3\r\n"
      "mount x /not/autoexec\r\n"
      "[autoexec]\r\n"
      "# Lines in this section will be run at startup.\r\n"
      "@echo off\r\n"
      "MOUNT C /srv/bbs/c\r\n"
      "mount d \"/srv/bbs/cd rom\" -t cdrom -label BBSCD\r\n"
      "mount -t dir e files\r\n"
      "mount f ~/bbs -freesize 1024\r\n"
      "@mount g /srv/g\r\n"
      "mount -u g\r\n"
      "imgmount h /srv/bbs/disk.img -t hdd -fs fat\r\n"
      "mount c: /srv/bbs/real-c\r\n"
      "SET QUICK=C:\\QBBS\r\n"
      "set path=Z:\\;C:\\QBBS\r\n"
      "[serial]\r\n"
      "mount y /after\r\n"
      "[AUTOEXEC]\n"
      "set quick=C:\\BBS\\QBBS\n";
  DosboxConfig config = parse_dosbox_config(text, "/etc/dosbox", std::string("/home/bbs"));
  auto folder = [&](char letter) -> std::string {
    const std::optional<DosboxDrive>& d = config.drives[static_cast<std::size_t>(letter - 'A')];
    if (!d) return "-";
    return d->disk_image ? "image" : d->host_folder;
  };
  EXPECT_EQ(folder('C'), "/srv/bbs/real-c");  // the later line wins
  EXPECT_EQ(config.drives[2]->line, 17u);
  EXPECT_EQ(folder('D'), "/srv/bbs/cd rom");
  EXPECT_EQ(folder('E'), "/etc/dosbox/files");  // relative: from the file's folder
  EXPECT_EQ(folder('F'), "/home/bbs/bbs");
  EXPECT_EQ(folder('G'), "-");  // unmounted again
  EXPECT_EQ(folder('H'), "image");
  EXPECT_EQ(folder('X'), "-");  // outside [autoexec]
  EXPECT_EQ(folder('Y'), "-");
  EXPECT_EQ(config.quick, "C:\\BBS\\QBBS");
  EXPECT_EQ(config.quick_line, 23u);
}

// A file DOSBox 0.74-3 wrote itself (config -writeconf): every section of
// its settings with their comments, the [autoexec] section last.
TEST(DosboxConfig, WrittenByDosbox) {
  std::ifstream in(std::string(TALVENOR_SOURCE_DIR) +
                   "/fuzz/corpus/dosbox_config/written_by_dosbox_0.74.conf");
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_GT(text.str().size(), 10000u);
  DosboxConfig config = parse_dosbox_config(text.str(), "/etc", std::nullopt);
  ASSERT_TRUE(config.drives[2] && config.drives[3] && config.drives[4]);
  EXPECT_EQ(config.drives[2]->host_folder, "/srv/bbs/c");
  EXPECT_EQ(config.drives[3]->host_folder, "/srv/bbs/d");
  EXPECT_TRUE(config.drives[4]->disk_image);
  EXPECT_EQ(config.quick, "C:\\QBBS");
  for (std::size_t i = 5; i < config.drives.size(); ++i) EXPECT_FALSE(config.drives[i]);
}

// The environment wins; the file fills in what it leaves unset.
TEST(DosboxConfig, EnvironmentWins) {
  DosboxConfig config = parse_dosbox_config(
      "[autoexec]\nmount c /from/file\nmount d /d\nimgmount e x.iso -t iso\nset QUICK=C:\\Q\n",
      "/cfg", std::nullopt);
  EnvLookup env = environment_with_dosbox(
      fixed_environment({{"TALVENOR_DRIVE_C", "/from/env"}, {"HOME", "/h"}}), config);
  EXPECT_EQ(env("TALVENOR_DRIVE_C"), "/from/env");
  EXPECT_EQ(env("TALVENOR_DRIVE_D"), "/d");
  EXPECT_EQ(env("TALVENOR_DRIVE_E"), std::nullopt);
  EXPECT_EQ(env("TALVENOR_DISK_IMAGE_E"), "1");
  EXPECT_EQ(env("TALVENOR_DISK_IMAGE_D"), std::nullopt);
  EXPECT_EQ(env("QUICK"), "C:\\Q");
  EXPECT_EQ(env("HOME"), "/h");
  EXPECT_EQ(env("TALVENOR_DRIVE_"), std::nullopt);
}

}  // namespace
}  // namespace talvenor
