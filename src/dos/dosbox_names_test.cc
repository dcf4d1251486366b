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

struct Listing {
  const char* what;
  std::vector<std::string> order;                          // the host's listing order
  std::vector<std::string> shown;                          // DOSBox 0.74's names, entry by entry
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
    ASSERT_EQ(names.size(), listing.shown.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(names.dos_name(i), listing.shown[i]) << listing.order[i];
    }
    for (const auto& [name, host] : listing.found) {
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
  std::mt19937 random(27);
  for (int folder = 0; folder < 300; ++folder) {
    std::size_t count = folder < 10 ? 1500 : 1 + random() % 200;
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
      model.add(name);
      names.add(name);
    }
    names.finish();
    for (std::size_t i = 0; i < order.size(); ++i) {
      ASSERT_EQ(names.dos_name(i), model.dos_name(i)) << "folder " << folder << ": " << order[i];
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
      std::string dos = model.dos_name(i);
      ASSERT_EQ(names.find(dos), model.find(dos)) << "folder " << folder << ": " << dos;
      std::string other = dos.substr(0, dos.find('~')) + "~" + std::to_string(random() % 200);
      ASSERT_EQ(names.find(other), model.find(other)) << "folder " << folder << ": " << other;
    }
  }
}

TEST(DosboxFolderNames, FinderPrefersTheCaseRuleAndNeedsTheAliasForm) {
  auto find = [](std::string component, std::vector<std::string> entries) {
    FolderEntryFinder finder(component);
    for (const std::string& e : entries) finder.see(e);
    return finder.found().value_or("-");
  };
  // "ADVENT~1" exists by case: the case rule answers first.
  EXPECT_EQ(find("advent~1", {"adventure", "Advent~1"}), "Advent~1");
  EXPECT_EQ(find("ADVENT~1", {"adventure", "other"}), "adventure");
  EXPECT_EQ(find("ADVENTURE", {"adventure x"}), "-");  // not of an alias's form
  EXPECT_EQ(find("ADVENT~2", {"adventure"}), "-");
}

TEST(DosboxFolderNames, AliasForm) {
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
