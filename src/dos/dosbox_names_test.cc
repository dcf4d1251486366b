/*
 * Tests how a host folder's entries get DOS names, and how those names lead back to host entries,
 * against three yardsticks. Recorded listings give exact expected names; a separate step-by-step
 * model is compared over random folders; and names_of(), which may name only part of a folder, is
 * held to what naming the whole folder gives. That last comparison takes whole-folder naming as
 * right, so it leans on the first two. Entries go in by listing order, since a name depends on the
 * ones before it, and look-ups come after finish(). The random folders use fixed seeds, so a
 * failure comes back on the next run. The last tests cover the finder built on these names and the
 * test for an alias's form.
 */
#include "dos/dosbox_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox_names_model.h"

namespace talvenor {
namespace {

// One recorded folder. `order` and `shown` run in parallel: in the first listing "README.TXTX" at
// place 13 is shown as "README~1.TXT" at place 13, so an entry inserted into one list needs its
// partner in the other.
struct Listing {
  const char* what;
  std::vector<std::string> order;                          // the host's listing order
  std::vector<std::string> shown;                          // DOSBox 0.74's names, entry by entry
  // An empty host entry means that the name must find nothing, as with ADVENT~6 in the first
  // listing, where the aliases of that stem end at 5.
  std::vector<std::pair<std::string, std::string>> found;  // name -> host entry
};

// Each listing was read by DOSBox 0.74-3 itself (DIR of the folder, then
// DIR of each name shown), in this listing order.
const Listing kListings[] = {
    {"long, blank-holding, multi-dot, case-variant and alias-like names",
     {".",
      "..",
      "Utilities 2024",
      "My.Long.Dir.Name",
      "adventure2",
      "adventure",
      "abcdefgh~1xx",
      "a.b.c",
      "adventurous",
      "Caf\xc3\xa9 Games",
      ".adventure_cfg",
      "UTILIT~1",
      "readme.",
      "README.TXTX",
      "advent1x",
      "ab~1",
      "Games",
      "...abc",
      "games",
      "Ad Ventures",
      "ab cd"},
     {".",        "..",       "UTILIT~1",       "MY~1.NAM", "ADVENT~1", "ADVENT~2", "ABCDEF~1",
      "A.B.C",    "ADVENT~3", "CAF\xc3\xa9G~1", "ADVENT~4", "UTILIT~2", "README",   "README~1.TXT",
      "ADVENT1X", "AB~1",     "GAMES",          "ABC~1",    "GAMES~1",  "ADVENT~5", "ABCD~1"},
     {{"advent~3", "adventurous"},
      {"ADVENT~4", ".adventure_cfg"},  // a hidden entry takes a number too
      {"UTILIT~1", "Utilities 2024"},  // the real UTILIT~1 is shown as UTILIT~2
      {"UTILIT~2", "UTILIT~1"},
      {"GAMES~1", "games"},
      {"my~1.nam", "My.Long.Dir.Name"},
      {"README~1.TXT", "README.TXTX"},
      {"ABC~1", "...abc"},
      {"ADVENT~6", ""}}},
    {"ten and more aliases of one stem, one real name among them",
     {".", "..", "longname1", "longname2", "longname3", "longname4", "longname5", "longname6",
      "longname7", "longname8", "longname9", "LONGN~10", "longname10", "longname11"},
     {".", "..", "LONGNA~1", "LONGNA~2", "LONGNA~3", "LONGNA~4", "LONGNA~5", "LONGNA~6", "LONGNA~7",
      "LONGNA~8", "LONGNA~9", "LONGN~10", "LONGN~10", "LONGN~11"},
     {{"LONGNA~9", "longname9"},
      {"LONGN~10", "longname10"},  // of two entries shown alike, DOSBox finds this one
      {"LONGN~11", "longname11"}}},
    {"short stems numbered in turn",
     {".", "..", "a b", "A B", "x y z", "X Y Z"},
     {".", "..", "AB~1", "AB~2", "XYZ~1", "XYZ~2"},
     {{"AB~2", "A B"}, {"xyz~1", "x y z"}}},
    {"a stem without a dot, after a longer stem's alias that sorts first",
     {".", "..", "ab 2024", "a b", "A B", "ab"},
     {".", "..", "AB2024~1", "AB~1", "AB~1", "AB"},  // DOSBox's search misses its own AB~1
     {{"AB~1", "a b"}, {"AB~2", ""}, {"AB", "ab"}}},
    {"a real alias-like name listed before the long name",
     {".", "..", "UTILIT~1", "Utilities 2024"},
     {".", "..", "UTILIT~1", "UTILIT~1"},
     {{"UTILIT~1", "UTILIT~1"}, {"UTILIT~2", ""}}},
};

TEST(DosboxFolderNames, NamesAndLookupsAsDosboxShowsThem) {
  for (const Listing& listing : kListings) {
    SCOPED_TRACE(listing.what);
    DosboxFolderNames names;
    for (const std::string& entry : listing.order) names.add(entry);
    names.finish();
    // Stops this test on a mismatch, because the loop below reads `shown` at each place of `names`
    // and would run past its end.
    ASSERT_EQ(names.size(), listing.shown.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(names.dos_name(i), listing.shown[i]) << listing.order[i];
    }
    for (const auto& [name, host] : listing.found) {
      // A look-up that finds nothing is turned into "", which no listed entry is called, so hits
      // and misses go through the same comparison.
      std::optional<std::string_view> entry = names.find(name);
      EXPECT_EQ(entry.value_or(""), host) << name;
    }
  }
}

// Folders of names built to collide: long names of a few stems, names that
// hold blanks, dots and tildes, names that fit 8.3 and real alias-like
// names, in a random listing order; many aliases of one stem reach numbers
// of two and three digits, whose aliases keep fewer of the stem.
TEST(DosboxFolderNames, NamesAsDosboxWalksItsAliases) {
  const char* const pieces[] = {"LONG", "long", "NAME", "na", "a",   "B",    " ", ".",      "..",
                                "~",    "~1",   "1",    "10", "txt", "TEXT", "x", "utilit", "ies"};
  // One generator runs through all the folders, so adding or removing a single draw changes every
  // later folder, not just the current one.
  std::mt19937 random(27);
  for (int folder = 0; folder < 300; ++folder) {
    // The first ten folders are large so that numbers can grow to several digits; the others hold
    // 1 to 200 names.
    std::size_t count = folder < 10 ? 1500 : 1 + random() % 200;
    // Fixed for the folder: each name takes from one to this many pieces. With a limit of one, the
    // names come from only 18 pieces, apart from added digits, so equal names and names differing
    // only in case are frequent.
    std::size_t parts = 1 + random() % 6;
    testing::StepByStepNames model;
    DosboxFolderNames names;
    std::vector<std::string> order;
    for (std::size_t i = 0; i < count; ++i) {
      std::string name;
      std::size_t n = 1 + random() % parts;
      for (std::size_t k = 0; k < n; ++k) name += pieces[random() % std::size(pieces)];
      if (random() % 4 == 0) name += std::to_string(random() % 1000);
      order.push_back(name);
      // The model and the class under test must be fed the same names in the same order, as each
      // number depends on the aliases already given out.
      model.add(name);
      names.add(name);
    }
    names.finish();
    for (std::size_t i = 0; i < order.size(); ++i) {
      ASSERT_EQ(names.dos_name(i), model.dos_name(i)) << "folder " << folder << ": " << order[i];
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::string dos = model.dos_name(i);
      // The expected entry comes from the model and not from order[i]: where two entries are shown
      // under one name, the look-up lands on one of them, which need not be the i-th.
      ASSERT_EQ(names.find(dos), model.find(dos)) << "folder " << folder << ": " << dos;
      // Keeps what stands before the first tilde and puts a number from 0 to 199 after it,
      // dropping any extension: "README~1.TXT" may become "README~57". A name without a tilde is
      // kept whole, since find() then gives npos. Many of these names belong to no entry, so
      // misses are compared too.
      std::string other = dos.substr(0, dos.find('~')) + "~" + std::to_string(random() % 200);
      ASSERT_EQ(names.find(other), model.find(other)) << "folder " << folder << ": " << other;
    }
  }
}

// names_of() names only the entries whose aliases can meet the wanted
// ones'; each answer must be the whole folder's naming.
void expect_names_of_as_whole(const std::vector<std::string>& order,
                              const std::vector<std::size_t>& wanted, const std::string& what) {
  // finish() is left out because only dos_name() is read, and that answers from the entries as
  // they were added.
  DosboxFolderNames whole;
  for (const std::string& name : order) whole.add(name);
  std::vector<std::string_view> listing(order.begin(), order.end());
  std::vector<std::string> names = DosboxFolderNames::names_of(listing, wanted);
  // An ASSERT here leaves only this helper, so the calling test goes on to its next folder. It
  // also guards names[i] below against a short answer.
  ASSERT_EQ(names.size(), wanted.size()) << what;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    ASSERT_EQ(names[i], whole.dos_name(wanted[i])) << what << ": " << order[wanted[i]];
  }
}

// `count` names "<stem><n>.<ext>" for n = 0, 1, ...
std::vector<std::string> numbered(const std::string& stem, std::size_t count,
                                  const std::string& ext = ".ZIP") {
  std::vector<std::string> names;
  // The numbers are not padded, so the base grows with them: numbered("LONGFI", 150) makes bases
  // of up to eight characters for 0 to 99, which fit 8.3 with ".ZIP", and of nine from 100 on,
  // which need an alias.
  for (std::size_t n = 0; n < count; ++n) names.push_back(stem + std::to_string(n) + ext);
  return names;
}

TEST(DosboxFolderNames, NamesOfTheWantedAsTheWholeFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> order;
    std::vector<std::size_t> wanted;  // empty: every tenth and the last
  };
  // Takes one name of each part per round, so that the groups' aliases are handed out between one
  // another rather than group by group.
  auto joined = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (std::size_t i = 0; !parts.empty(); ++i) {
      // Interleaved, one of each in turn.
      bool any = false;
      for (auto& part : parts) {
        // A part that has run out is passed over while the longer ones go on. With 120 names and a
        // single "longfile", the latter lands at place 1 and the rest follow unbroken.
        if (i < part.size()) {
          all.push_back(part[i]);
          any = true;
        }
      }
      // A round that added nothing means every part is used up; this is what ends the loop.
      if (!any) break;
    }
    return all;
  };
  // Places count from 0 but aliases from 1, so places 8, 9 and 10 of one stem take the numbers 9,
  // 10 and 11: LONGFI~9, then LONGF~10, where the second digit costs a character of the stem.
  const Case cases[] = {
      {"one stem past one, two and three digits", numbered("Long file name ", 1200), {}},
      {"one stem, the wanted ones only at the numbers' turns",
       numbered("Long file name ", 1200),
       {8, 9, 10, 98, 99, 100, 998, 999, 1000, 1199}},
      {"stems of one pair that part before six characters",
       joined({numbered("LONGFILE", 150), numbered("LONGFJ", 150, ".TXT"), numbered("LONG F", 150),
               numbered("LO NG", 150), numbered("LOAF LONG", 40)}),
       {}},
      {"eight-character bases that differ in the sixth or later",
       numbered("F00000", 400, ".jpeg"),
       {}},
      {"a searched group of more names than are kept in arrays",
       joined({numbered("F0", 4200, ".jpeg"), numbered("F00000", 400, ".jpeg")}),
       {}},
      {"other pairs around the wanted pair, before and after it",
       joined({numbered("AB LONG", 300), numbered("LONGNAME", 300), numbered("ZZ LONG", 300),
               numbered("LONGNA ", 200, ".jpeg"), numbered("LOA ", 200)}),
       {}},
      {"bases of six and more that share their first six",
       joined({numbered("LONG FI", 150, ".Z"), numbered("LONGFI", 150), numbered("LONG FIL", 20)}),
       {}},
      {"a base of five, one stem: ten sorts before nine", numbered("LONG F.E", 15, ""), {}},
      {"long bases of one pair that part at the sixth character",
       joined({numbered("LONGFA NAME", 150), numbered("LONGFB NAME", 150)}),
       {}},
      {"an 8-bit character among the first six: ten sorts before nine",
       numbered("LONG\xc3\xa9 NAME", 150),
       {}},
      {"8-bit characters and tildes after the first two",
       joined({numbered("LONG\xc3\xa9 NAME", 150), numbered("LONG\xc3 NAME", 150),
               numbered("LONG~ NAME", 20), numbered("LO~NG NAME", 20)}),
       {}},
      {"past 10,000 an alias keeps two characters: other stems of the pair meet it",
       [] {
         // Five digits and the tilde leave 8 - 5 - 1 = 2 characters of the stem, "LO" for both
         // groups. The long names fill places 0 to 10000 and the "Loaf name" ones 10001 to 10020,
         // so the wanted places lie on both sides of the change of stem.
         std::vector<std::string> names = numbered("Long file name ", 10001);
         for (const std::string& name : numbered("Loaf name ", 20)) names.push_back(name);
         return names;
       }(),
       {9999, 10000, 10001, 10002, 10020}},
      {"a base of one character: the whole folder is named",
       {"Long file 1", "XA B.jpeg", "x.jpeg", "XAAAAAAA 1", "XZZZZZZZ 1", "Xa B.jpeg",
        "XA  B.jpeg"},
       {0, 1, 2, 3, 4, 5, 6}},
      {"a name that fits 8.3: the whole folder is named",
       joined({numbered("LONGFILENAME", 120), {"longfile"}}),
       {}},
      {"a name that fits 8.3 with a tilde: the whole folder is named",
       joined({numbered("LONGFILENAME", 120), {"LONGFI~1", "LONGFI~2"}}),
       {}},
      {"plain names among the aliases keep their names and take no number",
       joined({numbered("Long file name ", 300), numbered("F", 300), numbered("LONGFI", 50),
               numbered("lo", 50, ".txt")}),
       {}},
      {"plain names equal but for case: the later ones are aliases",
       {"readme.txt", "Long file 1", "README.TXT", "ReadMe.Txt", "Long file 2", "readme.txt.",
        "README~1.TXT"},
       {0, 1, 2, 3, 4, 5, 6}},
      {"an upper-case plain name, then its lower-case twin",
       {"README.TXT", "Long file 1", "readme.txt"},
       {0, 1, 2}},
      {"a plain name with a tilde: the whole folder is named",
       joined({numbered("Long file name ", 30), {"LONGFI~3.ZIP", "longfi~9"}}),
       {}},
      {"hidden names",
       {".profile", "Long file 1", ".Long file 2", ".zip", ".ZIP", "Long file 3"},
       {0, 1, 2, 3, 4, 5}},
      {"a tilde second in the stem: the whole folder is named",
       {"L~ong name", "Long file 1", "Long file 2", "Lozzzzzz x"},
       {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> wanted = c.wanted;
    if (wanted.empty()) {
      // When the size is one more than a multiple of ten, the last place is asked for twice: 121
      // entries give 0, 10, ... 120 and then 120 again. Each request must still get its own
      // answer.
      for (std::size_t i = 0; i < c.order.size(); i += 10) wanted.push_back(i);
      wanted.push_back(c.order.size() - 1);
    }
    expect_names_of_as_whole(c.order, wanted, c.what);
  }
}

// Generated folders whose stems share their first characters in every
// way that matters: pairs that sort together, prefixes of one to eight
// characters, bases of two to twelve, blanks, 8-bit characters, a few
// names that fit 8.3 or hold `~`; the wanted entries a few at random.
TEST(DosboxFolderNames, NamesOfTheWantedAsTheWholeFolderGenerated) {
  const char* const prefixes[] = {"LO",     "LP",     "LN",       "LONG",      "LONGF",  "LONGFI",
                                  "LONGFJ", "LONGFA", "LONGFILE", "long f",    "LO NG ", "AB",
                                  "ZZ",     "L\xc3",  "LON\xc3",  "LONGF\xe9", "L",      "X"};
  const char* const tails[] = {"",  "a", "b",  "i",   "0",  "1",     "9", "10",
                               "x", " ", "  ", "ame", "le", "ename", "~"};
  const char* const exts[] = {"", ".ZIP", ".jpeg", ".txt", ".", ".a.b", ".LONGER"};
  std::mt19937 random(30);
  for (int folder = 0; folder < 400; ++folder) {
    std::size_t count = folder < 8 ? 1100 : 1 + random() % 300;
    std::size_t families = 1 + random() % 5;
    std::vector<std::size_t> family;
    // The same prefix may be drawn more than once, which gives it a larger share of the folder's
    // names.
    for (std::size_t f = 0; f < families; ++f) family.push_back(random() % std::size(prefixes));
    bool plain = random() % 3 == 0;       // names that may fit 8.3 or hold `~`
    bool long_bases = random() % 3 == 0;  // every base of eight or more
    std::vector<std::string> order;
    for (std::size_t i = 0; i < count; ++i) {
      // No prefix is empty, so inserting a blank at position 1 further down is within range:
      // "LONG7.ZIP" becomes "L ONG7.ZIP".
      std::string name = prefixes[family[random() % families]];
      std::size_t n = random() % 4;
      for (std::size_t k = 0; k < n; ++k) {
        const char* tail = tails[random() % std::size(tails)];
        // Without `plain`, a tilde tail is replaced, since a tilde can make names_of() name the
        // whole folder and the narrower path would then go untested.
        if (!plain && tail[0] == '~') tail = "t";
        name += tail;
      }
      if (random() % 2 == 0) name += std::to_string(random() % 100);
      // Eight equal letters go before the extension. Even the prefix "L" then has a base of nine
      // characters, too long for 8.3, so such names take an alias in `plain` folders too.
      if (long_bases) name += std::string(8, "EFGH"[random() % 4]);
      name += exts[random() % std::size(exts)];
      // Most get an alias whatever the folder holds.
      if (!plain && name.find(' ') == std::string::npos) name.insert(1, " ");
      order.push_back(name);
    }
    std::vector<std::size_t> wanted;
    std::size_t picks = 1 + random() % 8;
    // The places are neither sorted nor distinct, so the answers must follow the order of the
    // request.
    for (std::size_t k = 0; k < picks; ++k) wanted.push_back(random() % count);
    expect_names_of_as_whole(order, wanted, "folder " + std::to_string(folder));
  }
}

TEST(DosboxFolderNames, FinderPrefersTheCaseRuleAndNeedsTheAliasForm) {
  // Builds a new finder for each call, as the component is fixed when it is made, and shows it all
  // the entries before asking. "-" stands for nothing found.
  auto find = [](std::string component, std::vector<std::string> entries) {
    FolderEntryFinder finder(component);
    for (const std::string& e : entries) finder.see(e);
    return finder.found().value_or("-");
  };
  // "ADVENT~1" exists by case: the case rule answers first.
  EXPECT_EQ(find("advent~1", {"adventure", "Advent~1"}), "Advent~1");
  // "adventure" has nine letters and is shown as ADVENT~1. No entry here equals the component by
  // case, so the alias decides. Alone in a folder it leaves no ADVENT~2, which the last check
  // relies on.
  EXPECT_EQ(find("ADVENT~1", {"adventure", "other"}), "adventure");
  EXPECT_EQ(find("ADVENTURE", {"adventure x"}), "-");  // not of an alias's form
  EXPECT_EQ(find("ADVENT~2", {"adventure"}), "-");
}

TEST(DosboxFolderNames, AliasForm) {
  // The eight characters of the base include the tilde and digits: "adven~12" has eight and
  // passes, "advent~12" and "ADVENTU~1" have nine and fail. Nothing need stand before the tilde,
  // and a dot may end the name, but at least one digit must follow the tilde and a second dot is
  // refused.
  const std::pair<const char*, bool> cases[] = {
      {"ADVENT~1", true},   {"adven~12", true},   {"MY~1.NAM", true}, {"~1.TXT", true},
      {"A~1.", true},       {"ADVENTU~1", false}, {"ADVENT~", false}, {"ADVENT~X", false},
      {"AB~1.TEXT", false}, {"AB~1.T.X", false},  {"ADVENT", false},  {"A~1B", false},
      {"advent~12", false},
  };
  for (const auto& [name, form] : cases) EXPECT_EQ(has_alias_form(name), form) << name;
}

}  // namespace
}  // namespace talvenor
