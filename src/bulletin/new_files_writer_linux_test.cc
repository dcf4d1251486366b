// Linux only: the dates are those of TZ=UTC, set with setenv.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <regex>

#include "bulletin/new_files_writer.h"
#include "bulletin_lines.h"
#include "control/load_settings.h"
#include "host/work_pool.h"

namespace talvenor {
namespace {

using testing::lines_of;
using testing::visible;

// Not derived from kInstant, which lies 7 minutes 9 seconds earlier: the page prints this text as
// given, while the files' dates are worked out from their own times and the instant.
constexpr char kStamp[] = "Tue Mar 05, 1991  14:07:09";
constexpr std::time_t kInstant = 668181600;  // 1991-03-05 14:00:00 UTC

// Holds what a page is composed from. `utc` stands first because members are initialised in
// declaration order, so TZ is set before the settings are read; it stays set for the rest of the
// process.
struct Fixture {
  struct InUtc {
    InUtc() {
      ::setenv("TZ", "UTC", 1);
      ::tzset();
    }
  } utc;
  RunSettings settings;
  AreaTable table;
  AreaTally tally;

  explicit Fixture(std::string_view control) : settings(run_settings_from_text(control)) {}
  // Adds to the table and the tally together, so that entry i of one belongs to entry i of the
  // other. The name is padded with blanks to the full description width. Callers finish with the
  // returned reference before they add another area, since a container may move its elements as it
  // grows.
  AreaNewFiles& add_area(std::string name) {
    name.resize(AreaEntry::kDescriptionWidth, ' ');
    table.entries.push_back(AreaEntry{static_cast<std::uint8_t>(table.area_count() + 1), name,
                                      "C:\\X\\", "", false, 0});
    return tally.area_new_files.emplace_back();
  }
  // Keeps the area's and the run's counts and bytes in step with the list, because the page's
  // totals and headings come from these sums.
  void add_file(AreaNewFiles& area, const NewFile& file) {
    area.count += 1;
    area.bytes += file.size;
    tally.total_new_files += 1;
    tally.total_new_bytes += file.size;
    area.files.push_back(file);
  }
  BulletinData data() const {
    BulletinData d{settings, table, tally, kStamp};
    d.instant = kInstant;
    return d;
  }
};

// One row for each layout case: a description that is cut, one that is missing, an area without
// files, a name and size too wide for their columns, and a control character.
Fixture sample() {
  Fixture f("TITLE Weekly File Report\nNEWFILES 14\n");
  AreaNewFiles& utilities = f.add_area("General Utilities");
  // Name and size take 24 columns and the date 11 more; after one blank, 43 of the 79 remain, so
  // the first description line ends at "utility of cho".
  f.add_file(utilities, {"PKZ204G.EXE",
                         "pkz204g.exe",
                         202574,
                         kInstant - 3600,
                         {"PKZip 2.04g, the compression utility of choice for every board",
                          "| registered version"}});
  f.add_file(utilities, {"NOTES", "notes", 12, kInstant - 86400 * 2, {}});
  f.add_area("Games");  // no new files: no heading
  // An area name with numbers and a date in it must not read as a file line.
  AreaNewFiles& odd = f.add_area("1,024 Pictures 2024-01-01 x");
  // The 17-character name and the 17-character size overrun their 24 columns, so a single blank
  // parts them and the date moves right. The bell character is expected as "?".
  f.add_file(odd, {"PICS\\LONGNA~1.GIF",
                   "pics/Long name.gif",
                   1234567890123,
                   kInstant + 500,
                   {std::string("bell\x07"), "second", "third", "fourth"}});
  // A name wider than the columns of name and size together is still shown whole, with its size
  // one blank behind it.
  f.add_file(odd,
             {std::string(30, 'N'), std::string(30, 'n'), 5, kInstant - 10, {"after a long name"}});
  return f;
}

TEST(NewFilesBulletin, PlainLayout) {
  // The expected total is 202,574 + 12 + 1,234,567,890,123 + 5 = 1,234,568,092,714 bytes.
  std::vector<std::string> lines = lines_of(compose_plain_new_files(sample().data()));
  const std::vector<std::string> expected = {
      " ==============================================================================",
      "                              Weekly File Report                               ",
      "      New Files of the Last 14 Days, Updated: Tue Mar 05, 1991  14:07:09       ",
      " ==============================================================================",
      "                 4 new files occupying 1,234,568,092,714 bytes                 ",
      "",
      " -- General Utilities: 2 new files --------------------------------------------",
      "PKZ204G.EXE      202,574 1991-03-05 PKZip 2.04g, the compression utility of cho",
      "                                    | registered version",
      "NOTES                 12 1991-03-03",
      "",
      " -- 1,024 Pictures 2024-01-01 x: 2 new files ----------------------------------",
      "PICS\\LONGNA~1.GIF 1,234,567,890,123 1991-03-05 bell?",
      "                                    second",
      "                                    third",
      "                                    fourth",
      "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN 5 1991-03-05 after a long name",
      "",
      " ==============================================================================",
      "   Created by Talvenor v1.0  (c) 2026 The Talvenor Developers",
  };
  EXPECT_EQ(lines, expected);
}

TEST(NewFilesBulletin, OnlyFileLinesMatchTheScriptsPattern) {
  // A file line starts in column 1 with a non-blank; headings, rules, centred and continuation
  // lines start with a blank and so cannot match. The description group is optional for files such
  // as NOTES.
  const std::regex file_line(R"(^(\S.*?) +([0-9,]+) +(\d{4}-\d\d-\d\d)(?: +(.*))?$)");
  Fixture f = sample();
  std::vector<std::string> names;
  for (const AreaNewFiles& area : f.tally.area_new_files) {
    for (const ShownFile& file : area.files) names.emplace_back(file.name);
  }
  // Names are collected in page order and compared as a whole list, so a missing, doubled or
  // misplaced file line fails, as does any other line that looks like one.
  std::vector<std::string> matched;
  for (const std::string& line : lines_of(compose_plain_new_files(f.data()))) {
    std::smatch m;
    if (std::regex_match(line, m, file_line)) matched.push_back(m[1]);
    EXPECT_LE(line.size(), 79u) << line;
  }
  // The long name pushes its line past 79 columns only by what the name
  // needs; the description gives way first.
  EXPECT_EQ(matched, names);
}

TEST(NewFilesBulletin, AnsiLinesAreTheSameTextIn79ColouredColumns) {
  Fixture f = sample();
  std::vector<std::string> plain = lines_of(compose_plain_new_files(f.data()));
  std::vector<std::string> ansi = lines_of(compose_ansi_new_files(f.data()));
  ASSERT_EQ(ansi.size(), plain.size());
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    std::string shown = visible(ansi[i]);
    EXPECT_EQ(shown.size(), 79u) << i;
    EXPECT_TRUE(ansi[i].ends_with("\x1b[0m")) << i;
    // The reset is 4 bytes long, so a first occurrence at size - 4 means that no earlier one
    // interrupts the line's colours.
    EXPECT_EQ(ansi[i].find("\x1b[0m"), ansi[i].size() - 4) << "one reset, at the end: " << i;
    // Trailing blanks are dropped on both sides, as only the ANSI lines are filled to 79 columns.
    // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty
    // string.
    std::string a = shown.substr(0, shown.find_last_not_of(' ') + 1);
    std::string p = plain[i].substr(0, plain[i].find_last_not_of(' ') + 1);
    // Centred lines of even length stand one column further right.
    if (a != p) {
      EXPECT_EQ(a, " " + p) << i;
    }
  }
  // The colours of the main bulletin: the name in COLOR7, the size in
  // COLOR8, the date in COLOR9, the description in COLOR10.
  const std::string& row = ansi[7];
  // Blanks belong to a colour run too: those after the name are in the name's colour, the one
  // before the date in the date's.
  EXPECT_TRUE(row.starts_with(f.settings.colours[7].sgr + "PKZ204G.EXE      " +
                              f.settings.colours[8].sgr + "202,574" + f.settings.colours[9].sgr +
                              " 1991-03-05" + f.settings.colours[10].sgr + " PKZip"))
      << row;
}

TEST(NewFilesBulletin, NoNewFiles) {
  Fixture f("NEWFILES 1\n");
  f.add_area("General");
  std::vector<std::string> lines = lines_of(compose_plain_new_files(f.data()));
  // Ten lines: four of page head, the totals, a blank, the message in place of the areas, a blank,
  // the rule and the footer.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[2],
            "       New Files of the Last 1 Day, Updated: Tue Mar 05, 1991  14:07:09        ");
  EXPECT_EQ(lines[4],
            "                         0 new files occupying 0 bytes                         ");
  EXPECT_EQ(lines[6],
            "                       No new files in the last 1 days.                        ");
}

TEST(NewFilesBulletin, MoreThanTheShownFiles) {
  Fixture f("NEWFILES 7\n");
  AreaNewFiles& area = f.add_area("Big");
  f.add_file(area, {"ONE.ZIP", "one.zip", 1, kInstant, {}});
  // Raises the count alone, as if 1,000 files had been counted but not kept: the heading shows the
  // count, the closing line the count less the one listed file.
  area.count = 1001;
  std::vector<std::string> lines = lines_of(compose_plain_new_files(f.data()));
  EXPECT_EQ(lines[6],
            " -- Big: 1,001 new files ------------------------------------------------------");
  EXPECT_EQ(lines[8], " ... and 1000 more new files.");
}

// The run's pool composes the areas on its threads at once: the same bytes
// as one thread, in the areas' order, over many areas of many lines (some
// with none), and a date the census found is shown as found.
TEST(NewFilesBulletin, PoolWritesTheSameBytes) {
  Fixture f("NEWFILES 7\n");
  for (int a = 0; a < 150; ++a) {
    AreaNewFiles& area = f.add_area("Area " + std::to_string(a));
    // Areas 3, 10, 17 and so on have no files, nor do 0, 40, 80 and 120; the others have up to 39,
    // so the work per area is uneven.
    for (int i = 0; i < (a % 7 == 3 ? 0 : a % 40); ++i) {
      std::string name = "F" + std::to_string(a) + "_" + std::to_string(i) + ".ZIP";
      f.add_file(area, {name,
                        name,
                        static_cast<std::uint64_t>(1000 * i + a),
                        kInstant - 600 * i,
                        {"File " + std::to_string(i), "| of area " + std::to_string(a)}});
    }
  }
  std::string plain = compose_plain_new_files(f.data());
  std::string ansi = compose_ansi_new_files(f.data());
  for (unsigned workers : {2u, 5u}) {
    WorkPool pool(workers, workers);
    BulletinData data = f.data();
    data.pool = &pool;
    EXPECT_EQ(compose_plain_new_files(data), plain) << workers;
    EXPECT_EQ(compose_ansi_new_files(data), ansi) << workers;
  }
  // Equal results could both be empty or cut short. Area 39 has 39 files, numbered from 0, so its
  // last name must be on the page.
  EXPECT_NE(plain.find("F39_38.ZIP"), std::string::npos);

  Fixture dated("NEWFILES 7\n");
  AreaNewFiles& area = dated.add_area("Dated");
  NewFile file{"ONE.ZIP", "one.zip", 1, kInstant, {}};
  // A decimal YYYYMMDD, five days before the day of `modified`, so the row shows which of the two
  // was used.
  file.date = 19910228;
  dated.add_file(area, file);
  std::vector<std::string> lines = lines_of(compose_plain_new_files(dated.data()));
  EXPECT_EQ(lines[7].substr(0, 35), "ONE.ZIP                1 1991-02-28");
}

TEST(NewFilesBulletin, PathAndDates) {
  struct Case {
    const char* control;
    const char* path;
  };
  // Without NEWPATH the last part of PATH is replaced by NEWFILES; what stands before it, a folder
  // or just a drive such as C:, is kept.
  const Case cases[] = {
      {"PATH C:\\QBBS\\TXT\\FILES\nNEWFILES 7\n", "C:\\QBBS\\TXT\\NEWFILES"},
      {"PATH BULLET\nNEWFILES 7\n", "NEWFILES"},
      {"PATH C:FILES\nNEWFILES 7\n", "C:NEWFILES"},
      {"PATH C:\\FILES\nNEWFILES 7\n", "C:\\NEWFILES"},
      {"PATH C:\\TXT\\FILES\nNEWPATH D:\\WEB\\NEW\nNEWFILES 7\n", "D:\\WEB\\NEW"},
      // Without NEWFILES no new-files bulletin is written, NEWPATH or not.
      {"PATH C:\\TXT\\FILES\nNEWPATH D:\\WEB\\NEW\n", ""},
      {"NEWFILES 0\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_settings_from_text(c.control).new_path, c.path) << c.control;
  }
  EnvLookup env = fixed_environment({});
  // The two paths differ only in case, which must still count as the same file.
  RunSettings same = run_settings_from_text("PATH X\\FILES\nNEWPATH x\\files\nNEWFILES 7\n");
  EXPECT_TRUE(new_files_conflict("x\\files.ASC", same, env).has_value());
  // Here no NEWPATH is given: the default name itself falls on the main bulletin's.
  RunSettings own = run_settings_from_text("PATH X\\NEWFILES\nNEWFILES 7\n");
  EXPECT_TRUE(new_files_conflict("X\\NEWFILES.ANS", own, env).has_value());
  RunSettings apart = run_settings_from_text("PATH X\\FILES\nNEWFILES 7\n");
  EXPECT_FALSE(new_files_conflict("X\\NEWFILES.ASC", apart, env).has_value());
  // Built for its constructor's effect on TZ, so that this test does not depend on another having
  // run first.
  Fixture utc("");  // the dates below are those of TZ=UTC
  // A time after the instant is the instant's.
  EXPECT_EQ(new_file_date(kInstant + 86400 * 400, kInstant), "1991-03-05");
  // 14 hours before 14:00:00 is midnight; one second more falls on the day before.
  EXPECT_EQ(new_file_date(kInstant - 14 * 3600 - 1, kInstant), "1991-03-04");
}

}  // namespace
}  // namespace talvenor
