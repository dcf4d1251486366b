/*
 * Counts small trees of real files and checks the tally of each area, the totals and the exact
 * console bytes. Most tests lay out a TempTree, hand it to census() with areas and patterns, and
 * read the tally and console text it returns; the colour test calls gather_file_information itself
 * with its own Console. Names on disk often differ in case from the DOS paths, so the lookup of
 * folders is exercised as well.
 */
#include "census/census.h"

#include <gtest/gtest.h>

#include "census_run.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

using testing::census;
using testing::entry;

TEST(Census, CountsMatchingVisibleFiles) {
  testing::TempTree tree;
  tree.sparse_file("c/files/A.ZIP", 1000);
  tree.sparse_file("c/files/b.zip", 2500);
  tree.file("c/files/C.ARC");
  tree.sparse_file("c/files/README.TXT", 300);
  tree.sparse_file("c/files/.D.ZIP", 400);  // hidden
  testing::Census c = census(tree, {entry(1, "Utilities", "C:\\FILES\\")}, {"*.ZIP", "*.ARC"});
  EXPECT_EQ(c.tally.area_files[0], 3u);
  EXPECT_EQ(c.tally.area_bytes[0], 3500u);
  EXPECT_EQ(c.tally.total_files, 3u);
  EXPECT_EQ(c.tally.total_bytes, 3500u);
  // The name is padded to 35 columns, 9 letters and 26 blanks, and the line ends in a bare CR so
  // that the next one overwrites it.
  EXPECT_EQ(c.console, "Gathering file information...\r\nProcessing:\r\n Area 1  - Utilities" +
                           std::string(26, ' ') + "\r");
}

TEST(Census, EveryMatchingPatternCountsOnce) {
  testing::TempTree tree;
  tree.sparse_file("c/f/A.ZIP", 10);
  tree.sparse_file("c/f/B.TXT", 1);
  // With *.* and *.ZIP, A.ZIP counts under both and B.TXT under one: 3 files, 10 + 1 + 10 = 21
  // bytes. A pattern given twice doubles its files likewise.
  struct Case {
    std::vector<std::string> patterns;
    std::uint64_t files, bytes;
  } cases[] = {
      {{}, 0, 0},
      {{"*.*", "*.ZIP"}, 3, 21},
      {{"*.ZIP", "*.ZIP"}, 2, 20},
      {{"*.ZIP", "*.ARC"}, 1, 10},
      {{"*.NONE"}, 0, 0},
  };
  for (const Case& k : cases) {
    testing::Census c = census(tree, {entry(1, "A", "C:\\F\\")}, k.patterns);
    EXPECT_EQ(c.tally.area_files[0], k.files) << k.patterns.size();
    EXPECT_EQ(c.tally.area_bytes[0], k.bytes) << k.patterns.size();
  }
}

TEST(Census, MissingDirectoriesCountZeroAndSameDirectoryCountsTwice) {
  testing::TempTree tree;
  tree.sparse_file("c/f/A.ZIP", 100);
  tree.file("c/notadir", "x");
  testing::Census c = census(tree,
                             {entry(1, "Missing", "C:\\NOWHERE\\"), entry(2, "Unmapped", "Q:\\F\\"),
                              entry(3, "A file", "C:\\NOTADIR\\"), entry(4, "Once", "C:\\F\\"),
                              entry(5, "Twice", "c:\\f\\")},
                             {"*.ZIP"});
  EXPECT_EQ(c.tally.area_files[0] + c.tally.area_files[1] + c.tally.area_files[2], 0u);
  EXPECT_EQ(c.tally.area_files[3], 1u);
  EXPECT_EQ(c.tally.area_files[4], 1u);
  // Areas 4 and 5 spell one folder in two ways; each counts its 100 bytes, and the totals do not
  // merge them.
  EXPECT_EQ(c.tally.total_files, 2u);
  EXPECT_EQ(c.tally.total_bytes, 200u);
}

TEST(Census, PatternWithSubdirectory) {
  testing::TempTree tree;
  tree.sparse_file("c/f/top.zip", 1);
  tree.sparse_file("c/f/New/a.zip", 10);
  tree.sparse_file("c/f/New/b.zip", 20);
  testing::Census c = census(tree, {entry(1, "A", "C:\\F\\")}, {"NEW\\*.ZIP", "*.ZIP", "new/A.*"});
  // NEW\*.ZIP gives 10 + 20, *.ZIP gives top.zip's 1 and new/A.* gives a.zip's 10 again: 4 files,
  // 41 bytes. Either slash and either case lead to the same subdirectory.
  EXPECT_EQ(c.tally.area_files[0], 4u);
  EXPECT_EQ(c.tally.area_bytes[0], 41u);
}

TEST(Census, TotalsAbove4GiBAreKeptInFull) {
  testing::TempTree tree;
  // Each of these two sizes fits in 32 bits, but their sum does not; big3.iso is past 4 GiB by
  // itself.
  tree.sparse_file("c/f/big1.iso", 3'000'000'000ULL);
  tree.sparse_file("c/f/big2.iso", 3'000'000'000ULL);
  tree.sparse_file("c/g/big3.iso", 5'000'000'000ULL);
  testing::Census c = census(tree, {entry(1, "A", "C:\\F\\"), entry(2, "B", "C:\\G\\")}, {"*.ISO"});
  EXPECT_EQ(c.tally.area_bytes[0], 6'000'000'000ULL);
  EXPECT_EQ(c.tally.total_bytes, 11'000'000'000ULL);
}

TEST(Census, ProgressLines) {
  testing::TempTree tree;
  // The folder must exist: a warning would end the progress line before it with CR LF, and the
  // overwriting checked here would not occur.
  tree.dir("c/A");
  std::string d9 = "Nine" + std::string(31, ' ');
  std::string d10 = "Ten%s" + std::string(30, ' ');
  std::string d0 = "Zero" + std::string(31, ' ');
  testing::Census c = census(tree,
                             {entry(9, "Nine", "C:\\A\\"), entry(10, "Ten%s", "C:\\A\\"),
                              entry(255, "Max", "C:\\A\\"), entry(0, "Zero", "C:\\A\\")},
                             {"*.*"});
  std::string expected = "Gathering file information...\r\nProcessing:\r\n";
  expected += " Area 9  - " + d9 + "\r";
  expected += " Area 10  - " + d10 + "\r";  // one longer: overwrites area 9 whole
  expected += " Area 255  - Max" + std::string(32, ' ') + "\r";
  // Fewer digits than the line before: blanks cover the rest of it.
  expected += " Area 0  - " + d0 + "  \r";
  EXPECT_EQ(c.console, expected);
}

TEST(Census, ProgressLineColours) {
  testing::TempTree tree;
  AreaTable table;
  table.entries = {entry(1, "A", "C:\\A\\")};
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kColourTerminal});
  AreaTally tally;
  // With no patterns there is no directory to list, so the unmapped drive C: brings no warning
  // into the bytes compared.
  gather_file_information(table, FileSpecList{}, fixed_environment({}), console, tally);
  EXPECT_EQ(out.text,
            "Gathering file information...\r\nProcessing:\r\n\x1b[1;33m Area 1 \x1b[1;36m - "
            "\x1b[22;36mA" +
                std::string(34, ' ') + "\r\x1b[1;36m");
}

}  // namespace
}  // namespace talvenor
