// Linux only: modification times set with utimensat.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "census_run.h"
#include "dos/dosbox_names.h"

namespace talvenor {
namespace {

using testing::census;
using testing::entry;
using testing::TempTree;

constexpr std::int64_t kInstant = 1700000000;

void set_mtime(const TempTree& tree, const std::string& relative, std::int64_t seconds,
               long nanoseconds = 0) {
  struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                              {static_cast<time_t>(seconds), nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.path(relative).c_str(), times, 0), 0) << relative;
}

std::vector<std::string> names(const AreaNewFiles& area) {
  std::vector<std::string> out;
  for (const ShownFile& f : area.files) out.emplace_back(f.name);
  return out;
}

// The window's edges, the order, the names DOS shows and the
// descriptions, for one worker and for many.
TEST(CensusNewFiles, WindowOrderNamesAndDescriptions) {
  TempTree tree;
  const NewFilesQuery query{kInstant - 7 * 86400, kInstant};
  struct File {
    const char* name;
    std::int64_t seconds;
    long nanoseconds;
  } files[] = {
      {"c/A/edge.zip", kInstant - 7 * 86400, 0},  // at the edge: not after it
      {"c/A/just.zip", kInstant - 7 * 86400, 1},  // a nanosecond after it
      {"c/A/b.zip", kInstant - 60, 0},            // a tie with a.zip, by name
      {"c/A/a.zip", kInstant - 60, 0},
      {"c/A/later.zip", kInstant + 999, 0},           // after the instant: first
      {"c/A/Long File Name.zip", kInstant - 120, 0},  // shown by its short name
      {"c/A/SUB/deep.zip", kInstant - 30, 0},         // a pattern's subdirectory
      {"c/A/old.zip", kInstant - 8 * 86400, 0},
      {"c/A/notes.txt", kInstant - 5, 0},  // matches no pattern
  };
  for (const File& f : files) {
    tree.file(f.name, "data");
    set_mtime(tree, f.name, f.seconds, f.nanoseconds);
  }
  tree.file("c/A/FILES.BBS",
            "a.zip First\r\n | more of a\r\nLONGFI~1.ZIP By its short name\r\nDEEP.ZIP Below\r\n"
            "A.ZIP second line of a name: passed over\r\n");
  set_mtime(tree, "c/A/FILES.BBS", kInstant - 30 * 86400);
  for (unsigned workers : {1u, 8u}) {
    testing::Census c =
        census(tree, {entry(1, "A", "C:\\A\\")}, {"*.ZIP", "SUB\\*.ZIP"}, workers, query);
    ASSERT_EQ(c.tally.area_new_files.size(), 1u);
    const AreaNewFiles& area = c.tally.area_new_files[0];
    std::vector<std::string> expected = {"LATER.ZIP", "SUB\\DEEP.ZIP", "A.ZIP",
                                         "B.ZIP",     "LONGFI~1.ZIP",  "JUST.ZIP"};
    EXPECT_EQ(names(area), expected) << workers;
    EXPECT_EQ(area.count, 6u);
    EXPECT_EQ(area.bytes, 24u);
    EXPECT_EQ(c.tally.total_new_files, 6u);
    EXPECT_EQ(area.files[4].host_name, "Long File Name.zip");
    EXPECT_EQ(area.files[2].description.lines(), (std::vector<std::string>{"First", "more of a"}));
    EXPECT_EQ(area.files[4].description.lines(), std::vector<std::string>{"By its short name"});
    EXPECT_EQ(area.files[1].description.lines(), std::vector<std::string>{"Below"});
    EXPECT_TRUE(area.files[0].description.empty());
    EXPECT_EQ(area.list.outcome, DescriptionListState::Outcome::kRead);
    // The counts of the main bulletins are the census's own.
    EXPECT_EQ(c.tally.area_files[0], 8u);
  }
  // Without NEWFILES nothing of this is kept.
  testing::Census plain = census(tree, {entry(1, "A", "C:\\A\\")}, {"*.ZIP"}, 1);
  EXPECT_TRUE(plain.tally.area_new_files.empty());
  EXPECT_EQ(plain.tally.total_new_files, 0u);
}

// A file line names a file by its host name or the name DOS shows, a to z
// in either case, however long the name: the filter that most lines stop
// at lets every such name through, and no other.
TEST(CensusNewFiles, DescriptionsFoundByNamesInAnyCase) {
  TempTree tree;
  const std::vector<std::pair<std::string, std::string>> files = {
      // host name, the name the list gives it
      {"verylongname.zip", "VeryLongName.Zip"},
      {"Another-Long-Name.zip", "ANOTHER-LONG-NAME.ZIP"},
      {"short.zip", "SHORT.zip"},
      {"x.zip", "X.ZIP"},
      {"{curly}@name.zip", "{CURLY}@NAME.ZIP"},
  };
  std::string list;
  for (const auto& [host, listed] : files) {
    tree.file("c/A/" + host, "data");
    set_mtime(tree, "c/A/" + host, kInstant - 60);
    list += listed + " for " + host + "\r\n";
  }
  // Names that differ in more than the case of a to z describe nothing.
  tree.file("c/A/at@sign.zip", "data");
  set_mtime(tree, "c/A/at@sign.zip", kInstant - 60);
  list += "AT`SIGN.ZIP not this file\r\nverylongnamf.zip nor another\r\n";
  tree.file("c/A/FILES.BBS", list);
  set_mtime(tree, "c/A/FILES.BBS", kInstant - 30 * 86400);
  testing::Census c = census(tree, {entry(1, "A", "C:\\A\\")}, {"*.ZIP"}, 1,
                             NewFilesQuery{kInstant - 86400, kInstant});
  const AreaNewFiles& area = c.tally.area_new_files[0];
  ASSERT_EQ(area.files.size(), files.size() + 1);
  for (const ShownFile& f : area.files) {
    std::string host(f.host_name);
    if (host == "at@sign.zip") {
      EXPECT_TRUE(f.description.empty());
    } else {
      EXPECT_EQ(f.description.lines(), std::vector<std::string>{"for " + host}) << host;
    }
  }
}

// A list is read no further than every new file's description, and its
// end decides nothing once they are all found: but the continuations of
// the last file line found are read on into the list's next piece (64 KiB),
// however many pieces stand between.
TEST(CensusNewFiles, ReadsOnWhileTheLastDescriptionMayGoOn) {
  struct Case {
    std::size_t at;  // where the last new file's line starts
    const char* lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // The piece ends in its second line, then in its third, then right
      // after the third.
      {65536 - 17, "NEW.ZIP First\r\n | second\r\n | third\r\n", {"First", "second", "third"}},
      {65536 - 28, "NEW.ZIP First\r\n | second\r\n | third\r\n", {"First", "second", "third"}},
      {65536 - 37, "NEW.ZIP First\r\n | second\r\n | third\r\n", {"First", "second", "third"}},
      // A comment ends them in the next piece, a second piece further on.
      {2 * 65536 - 17,
       "NEW.ZIP First\r\n | second\r\n; end\r\n | not this\r\n",
       {"First", "second"}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.file("c/A/new.zip", "data");
    set_mtime(tree, "c/A/new.zip", kInstant - 60);
    tree.file("c/A/newer.zip", "data");
    set_mtime(tree, "c/A/newer.zip", kInstant - 30);
    tree.file("c/A/old.zip", "data");
    set_mtime(tree, "c/A/old.zip", kInstant - 30 * 86400);
    std::string list = "NEWER.ZIP At the top\r\n";
    while (list.size() + 100 < c.at) list += ";" + std::string(97, '-') + "\r\n";
    list += ";" + std::string(c.at - list.size() - 3, '-') + "\r\n";
    ASSERT_EQ(list.size(), c.at);
    list += c.lines;
    for (int i = 0; i < 2000; ++i) list += "OLD.ZIP An old file\r\n NEW.ZIP not this\r\n";
    tree.file("c/A/FILES.BBS", list);
    set_mtime(tree, "c/A/FILES.BBS", kInstant - 30 * 86400);
    testing::Census census_run = census(tree, {entry(1, "A", "C:\\A\\")}, {"*.ZIP"}, 1,
                                        NewFilesQuery{kInstant - 86400, kInstant});
    const AreaNewFiles& area = census_run.tally.area_new_files[0];
    ASSERT_EQ(area.files.size(), 2u);
    EXPECT_EQ(area.files[0].description.lines(), std::vector<std::string>{"At the top"});
    EXPECT_EQ(area.files[1].description.lines(), c.expected) << c.at;
  }
}

// An area of more new files than are shown keeps the newest 1,000 and
// counts the rest.
TEST(CensusNewFiles, KeepsTheNewestThousand) {
  TempTree tree;
  for (int i = 0; i < 2500; ++i) {
    std::string name = "c/A/F" + std::to_string(10000 + i) + ".ZIP";
    tree.file(name);
    set_mtime(tree, name, kInstant - 10 * i);
  }
  for (unsigned workers : {1u, 8u}) {
    testing::Census c = census(tree, {entry(1, "A", "C:\\A\\")}, {"*.ZIP"}, workers,
                               NewFilesQuery{kInstant - 86400, kInstant});
    const AreaNewFiles& area = c.tally.area_new_files[0];
    EXPECT_EQ(area.count, 2500u);
    ASSERT_EQ(area.files.size(), 1000u);
    EXPECT_EQ(area.files.front().name, "F10000.ZIP");
    EXPECT_EQ(area.files.back().name, "F10999.ZIP");
    EXPECT_EQ(area.list.outcome, DescriptionListState::Outcome::kMissing);
  }
}

// Files of the 1,000th newest time are told apart by name, across an
// area's folders, however many older files each folder drops first.
TEST(CensusNewFiles, TiesAtTheLastShownPlaceGoByName) {
  TempTree tree;
  const std::int64_t tie = kInstant - 100000;
  auto add = [&](const std::string& name, std::int64_t seconds) {
    tree.file(name);
    set_mtime(tree, name, seconds);
  };
  for (int i = 0; i < 990; ++i)
    add("c/A/F" + std::to_string(10000 + i) + ".ZIP", kInstant - 10 * i);
  for (int i = 0; i < 30; ++i) add("c/A/T" + std::to_string(10 + i) + ".ZIP", tie);
  for (int i = 0; i < 50; ++i) add("c/A/O" + std::to_string(10 + i) + ".ZIP", tie - 1);
  for (int i = 0; i < 5; ++i) add("c/A/SUB/A" + std::to_string(i) + ".ZIP", tie);
  for (unsigned workers : {1u, 8u}) {
    testing::Census c = census(tree, {entry(1, "A", "C:\\A\\")}, {"*.ZIP", "SUB\\*.ZIP"}, workers,
                               NewFilesQuery{kInstant - 86400 * 7, kInstant});
    const AreaNewFiles& area = c.tally.area_new_files[0];
    EXPECT_EQ(area.count, 1075u);
    ASSERT_EQ(area.files.size(), 1000u);
    std::vector<std::string> expected = {"F10989.ZIP",  "SUB\\A0.ZIP", "SUB\\A1.ZIP", "SUB\\A2.ZIP",
                                         "SUB\\A3.ZIP", "SUB\\A4.ZIP", "T10.ZIP",     "T11.ZIP",
                                         "T12.ZIP",     "T13.ZIP",     "T14.ZIP"};
    std::vector<std::string> got;
    for (std::size_t i = area.files.size() - 11; i < area.files.size(); ++i) {
      got.emplace_back(area.files[i].name);
    }
    EXPECT_EQ(got, expected) << workers;
  }
}

// The names shown are those DOSBox gives, which count every entry of the
// folder in the order it is listed: hidden names take alias numbers too,
// and of two names equal but for case the later is an alias.
TEST(CensusNewFiles, NamesAsDosboxNamesTheWholeFolder) {
  TempTree tree;
  std::vector<std::string> visible = {"Long file 9.zip", "readme.txt", "README.TXT", "Plain.zip",
                                      "F0000001.jpeg"};
  std::vector<std::string> hidden = {".Long file 1.zip", ".Long file 2.zip", ".Long file 3.zip",
                                     ".Long file 4.zip", ".F0000002.jpeg",   ".profile"};
  for (const std::vector<std::string>* names : {&visible, &hidden}) {
    for (const std::string& name : *names) {
      tree.file("c/A/" + name, "data");
      set_mtime(tree, "c/A/" + name, kInstant - 60);
    }
  }
  // DOSBox's names of the whole folder, in the order the host lists it.
  DosboxFolderNames whole;
  std::vector<std::string> listed;
  DIR* dir = ::opendir(tree.path("c/A").c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    listed.push_back(name);
    whole.add(name);
  }
  ::closedir(dir);
  std::map<std::string, std::string> expected;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i][0] != '.') expected[listed[i]] = std::string(whole.dos_name(i));
  }
  for (unsigned workers : {1u, 8u}) {
    testing::Census c = census(tree, {entry(1, "A", "C:\\A\\")}, {"*.ZIP", "*.TXT", "*.JPE"},
                               workers, NewFilesQuery{kInstant - 86400, kInstant});
    const AreaNewFiles& area = c.tally.area_new_files[0];
    EXPECT_EQ(area.count, visible.size()) << workers;  // hidden files are never counted
    std::map<std::string, std::string> got;
    for (const ShownFile& f : area.files) got[std::string(f.host_name)] = std::string(f.name);
    EXPECT_EQ(got, expected) << workers;
  }
}

}  // namespace
}  // namespace talvenor
