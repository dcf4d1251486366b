// Linux only: Unix host paths.
#include <gtest/gtest.h>

#include "areas/area_selection.h"
#include "control/load_settings.h"
#include "filecfg_writer.h"
#include "run/dry_run.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

// The lines on the board's variables and its area file: FILECFG.DAT by
// QUICK or the current folder on QUICK's line as ever, any other file on
// a line of its own with its board, record size and what chose it.
TEST(DryRun, AreaFileAndItsSource) {
  // lines is the expected text from "QUICK is" to the end. In the PROBOARD row the variable's own
  // line keeps c:\pb as it was set, while the area file's line has C:\PB.
  struct Case {
    std::map<std::string, std::string, std::less<>> vars;
    const char* control;
    const char* lines;
  } cases[] = {
      {{}, "", "QUICK is not set: FILECFG.DAT is FILECFG.DAT\n"},
      {{{"QUICK", "C:\\Q"}, {"RA", "C:\\RA"}},
       "",
       "QUICK is C:\\Q (the environment): FILECFG.DAT is C:\\Q\\FILECFG.DAT\n"
       "RA is C:\\RA (the environment)\n"},
      {{{"RA", ""}, {"PROBOARD", "c:\\pb"}},
       "",
       "QUICK is not set\n"
       "RA is empty (the environment): not used\n"
       "PROBOARD is c:\\pb (the environment)\n"
       "Area file: C:\\PB\\FILECFG.PRO, ProBoard FILECFG.PRO (266-byte records), chosen by "
       "PROBOARD\n"},
      {{{"QUICK", "C:\\Q"}},
       "TITLE T\nAREAFILE C:\\QBBS\\AREAS.DAT\n",
       "QUICK is C:\\Q (the environment)\n"
       "Area file: C:\\QBBS\\AREAS.DAT, QuickBBS FILECFG.DAT (234-byte records), chosen by "
       "AREAFILE on line 2 of the control file\n"},
  };
  for (const Case& c : cases) {
    EnvLookup env = fixed_environment(c.vars);
    // The control text goes through the settings reader, so AREAFILE and its line number reach
    // choose_area_file as parsed. The process environment is left unset here, so report_drives
    // falls back on env and credits the values to the environment.
    DryRunInputs inputs{env, choose_area_file(run_settings_from_text(c.control), env), {}, false};
    StringOutput out;
    DryRun::report_sources(inputs, out);
    // Cuts off the drives, which aren't under test. Were the QUICK line gone, substr would throw
    // and the test fail.
    std::string text = out.text.substr(out.text.find("QUICK is"));
    EXPECT_EQ(text, c.lines) << c.control;
  }
}

// The dry run's lines, record by record, as the run itself would select
// and list them.
TEST(DryRun, OneLinePerRecordAndDirectory) {
  // Each entry serves one result: games can be listed but has no SUB, file.txt is no directory,
  // and txt gives PATH a folder to write to.
  testing::TempTree tree;
  tree.dir("c/games");
  tree.file("c/file.txt");
  tree.dir("c/txt");
  // The two patterns lie in different directories, so each area has two to list. Drive Q: is left
  // unmapped, which makes the JSON file the one output that can't be written.
  RunSettings settings = run_settings_from_text(
      "DOWNLOADSEC 10\nFILESPECS *.ZIP SUB\\*.ARJ\nPATH C:\\TXT\\FILES\nJSONPATH Q:\\R.JSON\n"
      "TITLE Caf\x82\n");
  struct Record {
    const char* name;
    const char* path;
    std::uint16_t level;
  };
  // Level 10 just meets DOWNLOADSEC 10 and level 9 just misses it; the other two pass on level and
  // fail on their paths.
  const Record records[] = {
      {"Games", "C:\\GAMES", 10},
      {"Low", "C:\\GAMES", 9},
      {"Unmapped", "Q:\\FILES", 20},
      {"File", "C:\\FILE.TXT", 20},
  };
  // Keeps a reference to settings, which must therefore outlive it.
  DryRun dry_run(settings);
  AreaTable table;
  std::uint32_t number = 0;
  for (const Record& r : records) {
    testing::AreaSpec area = testing::area_spec(r.name, r.path);
    area.download_level = r.level;
    FileAreaRecord record = testing::record_of(area);
    // Numbers start at 1. see() gets every record but the table only the selected ones, in the
    // same order, which is what report() relies on to pair them.
    dry_run.see(++number, record);
    if (select_area(record, settings, number)) add_area_entry(table, record, number);
  }
  StringOutput out;
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});
  // The note is written by hand and doesn't come from the settings above, so it tests only how
  // notes are shown. The last value turns on UTF-8, which the title's 82h byte needs to come out
  // as an accented letter.
  DryRunInputs inputs{env,
                      AreaFile{"FILECFG.DAT"},
                      {{"Line 3: FILESPEC *.ARJ is no keyword; the line is passed over."}},
                      true};
  DryRun::report_sources(inputs, out);
  // False on both counts: directories that can't be listed and an output that can't be written.
  EXPECT_FALSE(dry_run.report(table, inputs, out));
  std::string root = tree.root();
  EXPECT_EQ(
      out.text,
      "Drives:\n"
      "  C: is " +
          root +
          "/c (TALVENOR_DRIVE_C in the environment)\n"
          "QUICK is not set: FILECFG.DAT is FILECFG.DAT\n"
          "Settings:\n"
          "  PATH C:\\TXT\\FILES\n"
          "  HTMLPATH (none)\n"
          "  JSONPATH Q:\\R.JSON\n"
          "  TITLE Caf\xc3\xa9\n"  // shown in UTF-8
          "  FILESPECS *.ZIP SUB\\*.ARJ\n"
          "  DOWNLOADSEC 10, SEARCHSEC (no test), TEMPLATESEC (no test)\n"
          "  DOWNLOADSECFLAGS (no test)\n"
          "  SEARCHSECFLAGS (no test)\n"
          "  TEMPLATESECFLAGS (no test)\n"
          "  COLOR0 to COLOR10 4 15 14 14 10 15 10 14 10 5 10, BACKGROUND 0\n"
          "Control file notes:\n"
          "  Line 3: FILESPEC *.ARJ is no keyword; the line is passed over.\n"
          "Record 1: Games: selected as area 1\n"
          "  C:\\GAMES\\ is " +
          root +
          "/c/games: can be listed\n"
          "  C:\\GAMES\\SUB\\ is " +
          root +
          "/c/games/SUB: cannot be listed (not found)\n"
          "Record 2: Low: left out: download level 9 is below 10\n"
          "Record 3: Unmapped: selected as area 3\n"
          "  Q:\\FILES\\: cannot be listed (drive Q: is not mapped)\n"
          "  Q:\\FILES\\SUB\\: cannot be listed (drive Q: is not mapped)\n"
          "Record 4: File: selected as area 4\n"
          "  C:\\FILE.TXT\\ is " +
          root +
          "/c/file.txt: cannot be listed (not a directory)\n"
          "  C:\\FILE.TXT\\SUB\\ is " +
          root +
          "/c/file.txt/SUB: cannot be listed (not a directory)\n"
          "Files written:\n"
          "  C:\\TXT\\FILES.ASC is " +
          root +
          "/c/txt/FILES.ASC: can be written\n"
          "  C:\\TXT\\FILES.ANS is " +
          root +
          "/c/txt/FILES.ANS: can be written\n"
          "  Q:\\R.JSON: cannot be written (drive Q: is not mapped)\n"
          "Records: 4, selected: 3, directories that cannot be listed: 5, files that cannot be "
          "written: 1.\n");
}

}  // namespace
}  // namespace talvenor
