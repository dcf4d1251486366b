#include "bulletin/bulletin.h"

#include <gtest/gtest.h>

#include "control/load_settings.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

constexpr char kStamp[] = "Tue Mar 05, 1991  14:07:09";

struct Fixture {
  RunSettings settings;
  AreaTable table;
  AreaTally tally;

  explicit Fixture(std::string_view control) : settings(run_settings_from_text(control)) {}
  void add(std::string name, std::uint64_t files, std::uint64_t bytes) {
    std::size_t i = table.area_count();
    name.resize(AreaEntry::kDescriptionWidth, ' ');
    table.entries.push_back(AreaEntry{static_cast<std::uint8_t>(i + 1), name, "C:\\X\\"});
    tally.area_files[i] = files;
    tally.area_bytes[i] = bytes;
    tally.total_files += files;
    tally.total_bytes += bytes;
  }
  BulletinData data() const { return BulletinData{settings, table, tally, kStamp}; }
};

Fixture weekly() {
  Fixture f("TITLE Weekly File Report\n");
  f.add("General Utilities", 1234, 45678901);
  f.add("Games", 0, 0);
  f.add("Graphics and Pictures", 56, 2345678);
  return f;
}

std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(file.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The visible columns of an ANSI line: everything but the SGR sequences.
std::string visible(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      i = line.find('m', i);
      continue;
    }
    out += line[i];
  }
  return out;
}

TEST(PlainBulletin, SampleByteForByte) {
  const std::string expected =
      " ==============================================================================\r\n"
      "                              Weekly File Report                               \r\n"
      "        File Areas Statistics Last Updated: Tue Mar 05, 1991  14:07:09         \r\n"
      " ==============================================================================\r\n"
      "           3 Areas containing 1,290 files occupying 48,024,579 bytes           \r\n"
      "\r\n"
      "   Area Description                       Files          Bytes       Percent \r\n"
      "\r\n"
      " General Utilities                        1,234        45,678,901      95.66\r\n"
      " Games                                        0                 0       0.00\r\n"
      " Graphics and Pictures                       56         2,345,678       4.34\r\n"
      " ==============================================================================\r\n"
      "   Created by Talvenor v1.0  (c) 2026 The Talvenor Developers\r\n";
  EXPECT_EQ(compose_plain_bulletin(weekly().data()), expected);
}

TEST(AnsiBulletin, SampleByteForByte) {
  const std::string e = "\x1b";
  const std::string expected =
      e +
      "[0;31;40m ==============================================================================" +
      e + "[0m\r\n" + e +
      "[1;37;40m                               Weekly File Report                              " +
      e + "[0m\r\n" + e + "[1;33;40m         File Areas Statistics Last Updated: " + e +
      "[1;33;40mTue Mar 05, 1991  14:07:09        " + e + "[0m\r\n" + e +
      "[0;31;40m ==============================================================================" +
      e + "[0m\r\n" + e + "[1;37;40m           3" + e + "[1;32;40m Areas containing " + e +
      "[1;37;40m1,290 " + e + "[1;32;40mfiles occupying " + e + "[1;37;40m48,024,579 " + e +
      "[1;32;40mbytes           " + e + "[0m\r\n" + e +
      "[0;31;40m                                                                               " +
      e + "[0m\r\n" + e +
      "[1;32;40m   Area Description                       Files          Bytes       Percent   " +
      e + "[0m\r\n" + e +
      "[0;31;40m                                                                               " +
      e + "[0m\r\n" + e + "[1;33;40m General Utilities                  " + e +
      "[1;32;40m      1,234" + e + "[0;35;40m        45,678,901" + e + "[1;32;40m      95.66   " +
      e + "[0m\r\n" + e + "[1;33;40m Games                              " + e +
      "[1;32;40m          0" + e + "[0;35;40m                 0" + e + "[1;32;40m       0.00   " +
      e + "[0m\r\n" + e + "[1;33;40m Graphics and Pictures              " + e +
      "[1;32;40m         56" + e + "[0;35;40m         2,345,678" + e + "[1;32;40m       4.34   " +
      e + "[0m\r\n" + e +
      "[0;31;40m ==============================================================================" +
      e + "[0m\r\n" + e +
      "[0;36;40m   Created by Talvenor v1.0  (c) 2026 The Talvenor Developers                  " +
      e + "[0m\r\n";
  EXPECT_EQ(compose_ansi_bulletin(weekly().data()), expected);
}

TEST(Bulletins, TitleCentring) {
  struct Case {
    std::size_t length;
    std::size_t plain_before, ansi_before;
  } cases[] = {{18, 30, 31}, {17, 31, 31}, {0, 39, 40}, {70, 4, 5}, {1, 39, 39}};
  for (const Case& c : cases) {
    Fixture f("TITLE " + std::string(c.length, 'T') + "\n");
    f.add("A", 1, 1);
    std::string plain = lines_of(compose_plain_bulletin(f.data()))[1];
    std::string ansi = visible(lines_of(compose_ansi_bulletin(f.data()))[1]);
    ASSERT_EQ(plain.size(), 79u);
    ASSERT_EQ(ansi.size(), 79u);
    EXPECT_EQ(plain.find_first_not_of(' '), c.length ? c.plain_before : std::string::npos);
    EXPECT_EQ(ansi.find_first_not_of(' '), c.length ? c.ansi_before : std::string::npos);
    EXPECT_EQ(plain, std::string(c.plain_before, ' ') + std::string(c.length, 'T') +
                         std::string(79 - c.length - c.plain_before, ' '));
  }
}

TEST(Bulletins, SingleAreaAtOneHundredPercent) {
  Fixture f("");
  f.add("All", 7, 70);
  std::vector<std::string> plain = lines_of(compose_plain_bulletin(f.data()));
  EXPECT_EQ(plain[8], " All" + std::string(32, ' ') + "          7                70      100.00");
  EXPECT_EQ(plain[8].size(), 77u);
  std::vector<std::string> ansi = lines_of(compose_ansi_bulletin(f.data()));
  EXPECT_TRUE(ansi[8].ends_with("     100.00  \x1b[0m")) << ansi[8];
}

TEST(Bulletins, EveryAnsiLineShows79ColumnsAndResetsOnceAtTheEnd) {
  Fixture f("TITLE caf\xe9 report\nBACKGROUND 1\nCOLOR5 99\n");
  for (int i = 0; i < 200; ++i) f.add("Area " + std::to_string(i), 99'999'999, 4'294'967'295ULL);
  std::vector<std::string> ansi = lines_of(compose_ansi_bulletin(f.data()));
  ASSERT_EQ(ansi.size(), 10u + 200u);
  for (const std::string& line : ansi) {
    EXPECT_EQ(visible(line).size(), 79u) << line;
    EXPECT_TRUE(line.ends_with("\x1b[0m"));
    EXPECT_EQ(line.find("\x1b[0m"), line.size() - 4) << "reset only at the line end";
    EXPECT_EQ(line.find("\x1b[2J"), std::string::npos);
    // With BACKGROUND every sequence but the reset carries the same background.
    for (std::size_t p = line.find('\x1b'); p + 4 < line.size(); p = line.find('\x1b', p + 1)) {
      EXPECT_EQ(line.substr(line.find('m', p) - 3, 4), ";44m") << line;
    }
  }
  std::vector<std::string> plain = lines_of(compose_plain_bulletin(f.data()));
  ASSERT_EQ(plain.size(), 10u + 200u);
  EXPECT_NE(
      plain[4].find("200 Areas containing 19,999,999,800 files occupying 858,993,459,000 bytes"),
      std::string::npos);
  EXPECT_EQ(plain[8], " Area 0" + std::string(30, ' ') + "99,999,999     4,294,967,295       0.50");
}

TEST(Bulletins, EmptyAreasAndHugeTotals) {
  Fixture f("");
  f.add("Empty", 0, 0);
  f.add("Huge", 3, 9'999'999'999'999ULL);
  std::vector<std::string> plain = lines_of(compose_plain_bulletin(f.data()));
  EXPECT_EQ(plain[8], " Empty" + std::string(30, ' ') + "          0                 0       0.00");
  EXPECT_EQ(plain[9], " Huge" + std::string(31, ' ') + "          3 9,999,999,999,999      100.00");
  EXPECT_NE(plain[4].find("2 Areas containing 3 files occupying 9,999,999,999,999 bytes"),
            std::string::npos);
}

TEST(BulletinFiles, WrittenThroughTheDosPathLayer) {
  testing::TempTree tree;
  tree.file("c/txt/weekly.asc", "old plain bulletin, much longer than nothing");
  Fixture f("PATH C:\\TXT\\WEEKLY\n");
  f.add("A", 1, 1);
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});
  EXPECT_FALSE(write_plain_bulletin(f.data(), env).has_value());
  EXPECT_FALSE(write_ansi_bulletin(f.data(), env).has_value());
  EXPECT_EQ(tree.read("c/txt/weekly.asc"), compose_plain_bulletin(f.data()));
  EXPECT_EQ(tree.read("c/txt/WEEKLY.ANS"), compose_ansi_bulletin(f.data()));

  Fixture missing("PATH C:\\NODIR\\WEEKLY\n");
  missing.add("A", 1, 1);
  StageResult r = write_plain_bulletin(missing.data(), env);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->code, ExitCode::kFile);
  EXPECT_EQ(r->route, Route::kStdout);
  EXPECT_EQ(r->text, "Open error on C:\\NODIR\\WEEKLY.ASC.\n");

  Fixture unmapped("PATH Q:\\WEEKLY\n");
  unmapped.add("A", 1, 1);
  r = write_ansi_bulletin(unmapped.data(), env);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->text, "Open error on Q:\\WEEKLY.ANS.\n");
}

}  // namespace
}  // namespace talvenor
