/*
 * Tests which area file a run picks and how its records end up in the area table. The choosing
 * tests feed control text and a made-up environment to the choosers and compare the path, layout
 * and wording they return. The reading tests encode records into a temporary tree, map drive C to
 * it with a variable, and run the whole reader, so decoding, selection and table filling are
 * checked together through the returned result, the console text and the table.
 */
#include "areas/area_reader.h"

#include <gtest/gtest.h>

#include "areas/area_selection.h"
#include "control/load_settings.h"
#include "filecfg_writer.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

TEST(LocateFilecfg, FromQuick) {
  // No value in `quick` means the variable is unset, which is not the same as empty: unset gives
  // the bare file name, empty gives the root folder.
  struct Case {
    std::optional<std::string> quick;
    const char* path;
  } cases[] = {
      {std::nullopt, "FILECFG.DAT"},
      {"c:\\qbbs", "C:\\QBBS\\FILECFG.DAT"},
      {"C:\\QBBS\\", "C:\\QBBS\\FILECFG.DAT"},
      {"d:\\bbs\\", "D:\\BBS\\FILECFG.DAT"},
      {"", "\\FILECFG.DAT"},
      {"/srv/bbs/100%", "/SRV/BBS/100%\\FILECFG.DAT"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string, std::less<>> vars;
    if (c.quick) vars["QUICK"] = *c.quick;
    // Set in every case, so a lookup that ignored case would show in the first one: its path would
    // be built from this sentence instead of being the bare FILECFG.DAT.
    vars["quick"] = "lower-case names are other variables";
    EXPECT_EQ(locate_filecfg(fixed_environment(vars)), c.path);
  }
}

// Which file the run reads: AREAFILE, then QUICK, RA and PROBOARD, then
// the current folder.
TEST(ChooseAreaFile, ControlFileThenVariables) {
  struct Case {
    const char* control;
    std::map<std::string, std::string, std::less<>> vars;
    const char* path;
    const AreaLayout& layout;
    const char* chosen_by;
  } cases[] = {
      {"", {}, "FILECFG.DAT", kQuickbbsLayout, "the current folder"},
      {"", {{"QUICK", "c:\\qbbs"}}, "C:\\QBBS\\FILECFG.DAT", kQuickbbsLayout, "QUICK"},
      {"", {{"RA", "c:\\ra"}}, "C:\\RA\\FILES.RA", kRemoteAccessLayout, "RA"},
      {"", {{"PROBOARD", "d:\\pb\\"}}, "D:\\PB\\FILECFG.PRO", kProboardLayout, "PROBOARD"},
      {"",
       {{"QUICK", "C:\\Q"}, {"RA", "C:\\RA"}, {"PROBOARD", "C:\\PB"}},
       "C:\\Q\\FILECFG.DAT",
       kQuickbbsLayout,
       "QUICK"},
      {"",
       {{"RA", "C:\\RA"}, {"PROBOARD", "C:\\PB"}},
       "C:\\RA\\FILES.RA",
       kRemoteAccessLayout,
       "RA"},
      // An empty RA or PROBOARD is unset; an empty QUICK is the root, as
      // the DOS program read it.
      {"",
       {{"RA", ""}, {"PROBOARD", "C:\\PB"}},
       "C:\\PB\\FILECFG.PRO",
       kProboardLayout,
       "PROBOARD"},
      {"", {{"RA", ""}, {"PROBOARD", ""}}, "FILECFG.DAT", kQuickbbsLayout, "the current folder"},
      {"", {{"QUICK", ""}, {"RA", "C:\\RA"}}, "\\FILECFG.DAT", kQuickbbsLayout, "QUICK"},
      {"TITLE x\nAREAFILE c:\\ra\\files.ra\n",
       {{"QUICK", "C:\\Q"}},
       "c:\\ra\\files.ra",
       kRemoteAccessLayout,
       "AREAFILE on line 2 of the control file"},
      {"AREAFILE D:FileCfg.Pro\n",
       {},
       "D:FileCfg.Pro",
       kProboardLayout,
       "AREAFILE on line 1 of the control file"},
      {"AREAFILE /srv/bbs/areas.dat  \n",
       {{"RA", "C:\\RA"}},
       "\\srv\\bbs\\areas.dat",
       kQuickbbsLayout,
       "AREAFILE on line 1 of the control file"},
      {"AREAFILE C:\\A\\FILES.RA\nAREAFILE\n",
       {},
       "C:\\A\\FILES.RA",
       kRemoteAccessLayout,
       "AREAFILE on line 1 of the control file"},  // the empty one is passed over
  };
  for (const Case& c : cases) {
    // A path from AREAFILE passes through the chooser unchanged, so c:\ra\files.ra keeps its small
    // letters while a folder from a variable is upper-cased. The turned slashes and dropped
    // trailing blanks expected above therefore come from parsing the control text.
    AreaFile file = choose_area_file(run_settings_from_text(c.control), fixed_environment(c.vars));
    EXPECT_EQ(file.dos_path, c.path) << c.control << c.path;
    // Compares addresses, since the chooser must point at the shared layout object itself; the
    // reader later follows that pointer.
    EXPECT_EQ(file.layout, &c.layout) << c.control << c.path;
    EXPECT_EQ(file.chosen_by, c.chosen_by) << c.control << c.path;
  }
}

// `result` is empty when the read succeeded and holds the fatal error otherwise.
struct ReaderRun {
  StageResult result;
  std::string console;
  AreaTable table;
};

// Runs the reader on a QuickBBS file with the given bytes, or on a directory of that name, in
// which case the bytes are ignored. The tree is needed only during the read; what is returned owns
// its texts.
ReaderRun read_areas(const std::string& filecfg_bytes, std::string_view control = "",
                     bool as_directory = false) {
  testing::TempTree tree;
  if (as_directory) {
    tree.dir("c/bbs/FILECFG.DAT");
  } else {
    // The host name is in small letters while the DOS path asked for is in capitals, so on a
    // case-sensitive host the file is found only if resolving the path ignores case.
    tree.file("c/bbs/filecfg.dat", filecfg_bytes);
  }
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});
  RunSettings settings = run_settings_from_text(control);
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal});
  ReaderRun run;
  // Only the path is given, so the layout is AreaFile's default, QuickBBS's.
  run.result = read_file_areas(settings, AreaFile{"C:\\BBS\\FILECFG.DAT"}, env, console, run.table);
  run.console = out.text;
  return run;
}

// Of the 300 records only the fourth and the last reach level 5 with both a name and a directory;
// those dropped still use up their positions.
TEST(ReadFileAreas, NumbersCountEveryRecord) {
  ReaderRun run = read_areas(testing::encode_area_list("Low | C:\\A | dl=4\n"
                                                       "!empty\n"
                                                       "No path | \n"
                                                       "Good | C:\\B | dl=5\n"
                                                       "!repeat 295 Filler %d | C:\\F | dl=1\n"
                                                       "At 300 | C:\\C | dl=9\n"),
                             "DOWNLOADSEC 5\n");
  ASSERT_FALSE(run.result.has_value());
  ASSERT_EQ(run.table.area_count(), 2u);
  EXPECT_EQ(run.table.entries[0].number, 4);
  // The last record is number 4 + 295 + 1 = 300, and `number` keeps only the low byte: 300 - 256 =
  // 44.
  EXPECT_EQ(run.table.entries[1].number, 44);
  EXPECT_EQ(run.console, "Analyzing file areas.\r\nProcessing 2 file areas.\r\n");
}

// Records are 234 bytes long, so 234 + 233 bytes hold one area and 100 bytes hold none. Neither a
// short tail nor an empty file is an error.
TEST(ReadFileAreas, SizesOfTheFile) {
  std::string one = testing::encode_area(testing::area_spec("A", "C:\\A"));
  struct Case {
    std::string bytes;
    std::size_t areas;
  } cases[] = {
      {"", 0},
      {one, 1},
      {one + one + one, 3},
      {one + one.substr(0, 233), 1},  // a partial tail is no record
      {one.substr(0, 100), 0},
  };
  for (const Case& c : cases) {
    ReaderRun run = read_areas(c.bytes);
    EXPECT_FALSE(run.result.has_value());
    EXPECT_EQ(run.table.area_count(), c.areas) << c.bytes.size() << " bytes";
  }
}

// The count on the "Processing" line is of the areas kept, not of those selected: 250 pass, 200
// fit, and the other 50 appear only in the notice.
TEST(ReadFileAreas, MoreThan200AreReportedAsLeftOut) {
  ReaderRun run = read_areas(testing::encode_area_list("!repeat 250 Area %d | C:\\A%d\n"));
  EXPECT_EQ(run.table.area_count(), 200u);
  EXPECT_EQ(run.console,
            "Analyzing file areas.\r\nProcessing 200 file areas.\r\n"
            "Only the first 200 file areas are reported; 50 more were left out.\r\n");
}

// FILES.RA and FILECFG.PRO through the whole reader: empty slots are no
// areas, names are cut to 35 characters, directories end in a backslash,
// and a partial last record is neither selected nor counted.
TEST(ReadFileAreas, OtherBoards) {
  struct Case {
    testing::FixtureBoard board;
    const char* file_name;
    const AreaLayout& layout;
  } cases[] = {
      {testing::FixtureBoard::kRemoteAccess, "FILES.RA", kRemoteAccessLayout},
      {testing::FixtureBoard::kProboard, "FILECFG.PRO", kProboardLayout},
  };
  for (const Case& c : cases) {
    std::string bytes = testing::encode_area_list(
        "A name of forty characters, all of them!! | c:\\files\\one\n"
        "!empty\n"
        "No directory | \n"
        " | C:\\NO\\NAME\n"
        "Second | C:\\FILES\\TWO\\\n"
        "Partial | C:\\FILES\\THREE\n",
        c.board);
    // Makes sure the cut below falls in the sixth record: for FILES.RA, 6 * 168 - 1 = 1007 bytes
    // are five whole records and 167 bytes over.
    ASSERT_EQ(bytes.size(), 6 * c.layout.record_size);
    bytes.resize(bytes.size() - 1);
    testing::TempTree tree;
    tree.file(std::string("c/bbs/") + c.file_name, bytes);
    EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});
    StringOutput out;
    Console console(out, {.form = ConsoleForm::kPlainTerminal});
    AreaTable table;
    std::vector<std::uint32_t> seen;
    StageResult r = read_file_areas(
        run_settings_from_text(""), AreaFile{std::string("C:\\BBS\\") + c.file_name, &c.layout},
        env, console, table, [&](std::uint32_t n, const FileAreaRecord&) { seen.push_back(n); });
    ASSERT_FALSE(r.has_value()) << c.file_name;
    // The visitor runs before selection, so it also sees records 2 to 4, which the table drops;
    // the partial sixth never reaches it.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3, 4, 5})) << c.file_name;
    ASSERT_EQ(table.area_count(), 2u) << c.file_name;
    EXPECT_EQ(table.entries[0].number, 1);
    EXPECT_EQ(table.entries[0].description, "A name of forty characters, all of ");
    EXPECT_EQ(table.entries[0].path, "c:\\files\\one\\");
    EXPECT_EQ(table.entries[1].number, 5);
    // Shorter names are padded with spaces to the same 35 characters: 6 + 29.
    EXPECT_EQ(table.entries[1].description, "Second" + std::string(29, ' '));
    // The stored directory already ended in a backslash, and no second one is added.
    EXPECT_EQ(table.entries[1].path, "C:\\FILES\\TWO\\");
  }
}

TEST(ReadFileAreas, Failures) {
  // A directory is let through the opening step and fails at the first read, so the message says
  // "Reading" where a missing file would say "Opening".
  ReaderRun dir = read_areas("", "", true);
  ASSERT_TRUE(dir.result.has_value());
  EXPECT_EQ(dir.result->code, ExitCode::kFile);
  EXPECT_EQ(dir.result->route, Route::kConsole);
  EXPECT_EQ(dir.result->text, "\aError Reading C:\\BBS\\FILECFG.DAT.\r\n");

  AreaTable table;
  RunSettings settings = run_settings_from_text("");
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal});
  // The environment is empty, so nothing maps drive Q and the opening fails. The %s in the path
  // must come out as it stands, which shows that the path is not taken as a format.
  StageResult unmapped = read_file_areas(settings, AreaFile{"Q:\\100%s\\FILECFG.DAT"},
                                         fixed_environment({}), console, table);
  ASSERT_TRUE(unmapped.has_value());
  EXPECT_EQ(unmapped->text, "\aError Opening Q:\\100%s\\FILECFG.DAT.\r\n");
  // The error text is handed back in the result for the caller to show; the reader itself has
  // written only its first line.
  EXPECT_EQ(out.text, "Analyzing file areas.\r\n");
}

}  // namespace
}  // namespace talvenor
