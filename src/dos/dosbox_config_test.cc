#include "dos/dosbox_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace talvenor {
namespace {

// The lines of real boards' files: DOSBox's own sections around them, CR LF
// ends, comments, quotes, options before and after, later SET lines
// winning and a mounted drive kept.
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
  EXPECT_EQ(folder('C'), "/srv/bbs/c");  // DOSBox refuses the second mount
  EXPECT_EQ(config.drives[2]->line, 10u);
  EXPECT_EQ(folder('D'), "/srv/bbs/cd rom");
  EXPECT_EQ(folder('E'), "/etc/dosbox/files");  // relative: from the file's folder
  EXPECT_EQ(folder('F'), "/home/bbs/bbs");
  EXPECT_EQ(folder('G'), "-");  // unmounted again
  EXPECT_EQ(folder('H'), "image");
  EXPECT_EQ(folder('X'), "-");  // outside [autoexec]
  EXPECT_EQ(folder('Y'), "-");
  ASSERT_TRUE(config.variable("QUICK"));
  EXPECT_EQ(config.variable("QUICK")->value, "C:\\BBS\\QBBS");
  EXPECT_EQ(config.variable("QUICK")->line, 23u);
  EXPECT_EQ(config.variables.size(), 1u);  // PATH was not asked for
}

// The lines DOSBox 0.74 reads otherwise than a plain reading would (each
// measured with DOSBox itself: SET > file, MOUNT): blanks after '@', blanks
// at the end of a value, "SET X=" removing X, and section lines that end
// [autoexec] only when DOSBox knows the section.
TEST(DosboxConfig, LinesAsDosboxReadsThem) {
  struct Case {
    const char* lines;
    const char* quick;  // nullptr: not set
    const char* drive_c;
  } cases[] = {
      {"SET QUICK=C:\\QBBS \t \nmount c /c", "C:\\QBBS", "/c"},
      {"set quick=C:\\QBBS\nSET QUICK=\nmount c /c", nullptr, "/c"},
      {"set quick=C:\\QBBS\nSET QUICK=   ", nullptr, "-"},
      {"SET QUICK= C:\\Q", " C:\\Q", "-"},                   // a blank after '=' is the value's
      {"SET QUICK =C:\\Q\nset  quick=C:\\R", "C:\\R", "-"},  // "QUICK " is another name
      {"@ set quick=C:\\Q\n  @\t mount c /c", "C:\\Q", "/c"},
      {"@@set quick=C:\\Q\n@@mount c /c", nullptr, "-"},
      {"[foo]\nset quick=C:\\Q\n[ autoexec ]\nmount c /c", "C:\\Q", "/c"},
      {"[dos\nmount c /c\n[]\nset quick=C:\\Q", "C:\\Q", "/c"},
      {"[CPU ]\n  [ cpu]\nmount c /c", nullptr, "/c"},
      {"[Cpu]\nmount c /c", nullptr, "-"},
      {"  [mixer]  \nmount c /c", nullptr, "-"},
      {"[ipx]x\nmount c /c\n[autoexec]x\nset quick=C:\\Q", "C:\\Q", "-"},
      {"[serial]\nset quick=C:\\Q\n[AutoExec]\nmount c /c", nullptr, "/c"},
      {"mount c /c\nimgmount c /x.img\nmount c /d", nullptr, "/c"},
      {"imgmount c /x.img\nmount c /d\nmount -u c\nmount c: /e", nullptr, "/e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    DosboxConfig config =
        parse_dosbox_config(std::string("[autoexec]\n") + c.lines + "\n", "/cfg", std::nullopt);
    const DosboxVariable* quick = config.variable("QUICK");
    EXPECT_EQ(quick ? quick->value : "(not set)", c.quick ? c.quick : "(not set)");
    EXPECT_EQ(config.drives[2] ? config.drives[2]->host_folder : std::string("-"), c.drive_c);
  }
}

// The variables are the ones the caller asks for, each by its own name.
TEST(DosboxConfig, VariablesAsked) {
  constexpr std::string_view kAsked[] = {"QUICK", "RA", "PROBOARD"};
  DosboxConfig config = parse_dosbox_config(
      "[autoexec]\nset ra=C:\\RA\nset Proboard=C:\\PB\nset QUICK=x\nset QUICK=\n"
      "set RAX=no\nset PATH=Z:\\\n",
      "/cfg", std::nullopt, kAsked);
  ASSERT_EQ(config.variables.size(), 2u);
  EXPECT_EQ(config.variable("RA")->value, "C:\\RA");
  EXPECT_EQ(config.variable("RA")->line, 2u);
  EXPECT_EQ(config.variable("PROBOARD")->value, "C:\\PB");
  EnvLookup env = environment_with_dosbox(fixed_environment({{"RA", "C:\\OWN"}}), config);
  EXPECT_EQ(env("RA"), "C:\\OWN");
  EXPECT_EQ(env("PROBOARD"), "C:\\PB");
  EXPECT_EQ(env("QUICK"), std::nullopt);
  EXPECT_EQ(env("RAX"), std::nullopt);
}

// `~` is the home folder before '/' or '\' or alone; "~name" and a '~'
// inside a name stay as written.
TEST(DosboxConfig, TildeIsTheHomeFolder) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"~/bbs", "/home/bbs/bbs"},
      {"~\\bbs", "/home/bbs/bbs"},
      {"~", "/home/bbs"},
      {"\"~/CD Images\"", "/home/bbs/CD Images"},
      {"~sysop/bbs", "/cfg/~sysop/bbs"},
      {"a~/b", "/cfg/a~/b"},
  };
  for (const auto& c : cases) {
    std::string text = std::string("[autoexec]\nmount c ") + c.path + "\n";
    DosboxConfig config = parse_dosbox_config(text, "/cfg", std::string("/home/bbs"));
    ASSERT_TRUE(config.drives[2].has_value()) << c.path;
    EXPECT_EQ(config.drives[2]->host_folder, c.folder) << c.path;
  }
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
  ASSERT_TRUE(config.variable("QUICK"));
  EXPECT_EQ(config.variable("QUICK")->value, "C:\\QBBS");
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
