#include "dos/dosbox_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii.h"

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

// DOSBox's naming as DOSBox itself goes about it: two sorted arrays, and a
// new alias's number found by walking the aliases of its stem one by one.
// Quadratic, but plainly right; DosboxFolderNames must name every entry
// alike and find the same entries.
class StepByStepNames {
 public:
  void add(std::string_view host_name) {
    std::string upper = ascii_upper(host_name);
    std::size_t before = upper.size();
    upper.erase(std::remove(upper.begin(), upper.end(), ' '), upper.end());
    bool alias = upper.size() != before;
    std::string_view name = upper;
    std::size_t dot = name.find('.');
    if (dot != std::string_view::npos && name.size() - dot > 4) {
      name.remove_prefix(std::min(name.find_first_not_of('.'), name.size()));
      alias = true;
      dot = name.find('.');
    }
    std::size_t base = dot == std::string_view::npos ? name.size() : dot;
    alias = alias || base > 8 || find_index(without_dot(name)).has_value();
    std::string dos;
    std::uint32_t number = 0;
    if (alias) {
      std::uint32_t last = 0;
      if (std::optional<std::size_t> at = search(aliases_.size(), [&](std::size_t mid) {
            return alias_compare(name, dos_[aliases_[mid]]);
          })) {
        std::size_t i = *at;
        do {
          last = numbers_[aliases_[i]];
          ++i;
        } while (i < aliases_.size() && alias_compare(name, dos_[aliases_[i]]) == 0);
      }
      number = last + 1;
      std::string digits = std::to_string(number);
      std::size_t kept =
          base + digits.size() + 1 > 8 ? 8 - std::min<std::size_t>(8, digits.size() + 1) : base;
      dos = std::string(name.substr(0, kept)) + "~" + digits;
      if (dot != std::string_view::npos) {
        dos += name.substr(name.rfind('.'), 4);
        if (dos.size() > 12) dos.resize(12);
      }
    } else {
      dos = std::string(name);
    }
    dos = std::string(without_dot(dos));
    auto index = static_cast<std::uint32_t>(dos_.size());
    dos_.push_back(dos);
    hosts_.emplace_back(host_name);
    numbers_.push_back(number);
    auto later = [&](std::uint32_t a, std::uint32_t b) { return dos_[a] < dos_[b]; };
    if (alias)
      aliases_.insert(std::upper_bound(aliases_.begin(), aliases_.end(), index, later), index);
    all_.insert(std::upper_bound(all_.begin(), all_.end(), index, later), index);
  }
  const std::string& dos_name(std::size_t i) const { return dos_[i]; }
  std::optional<std::string> find(std::string_view name) const {
    std::string dos = ascii_upper(name);
    std::optional<std::size_t> index = find_index(without_dot(dos));
    if (!index) return std::nullopt;
    return hosts_[*index];
  }

 private:
  static int sign(int c) { return (c > 0) - (c < 0); }
  static std::string_view without_dot(std::string_view n) {
    if (n.size() < 2 || n.back() != '.' || n == "..") return n;
    return n.substr(0, n.size() - 1);
  }
  static int alias_compare(std::string_view name, std::string_view dos) {
    std::size_t tilde = dos.find('~');
    if (tilde == std::string_view::npos) return sign(name.compare(dos));
    std::size_t dot = dos.find('.', tilde);
    std::size_t number_size = (dot == std::string_view::npos ? dos.size() : dot) - tilde;
    std::size_t base = std::min<std::size_t>(std::min(name.find('.'), name.size()), 8);
    std::size_t count = base > tilde + number_size ? base - number_size : tilde;
    return sign(name.substr(0, count).compare(dos.substr(0, count)));
  }
  template <typename Compare>
  static std::optional<std::size_t> search(std::size_t size, Compare compare) {
    std::int64_t low = 0;
    std::int64_t high = static_cast<std::int64_t>(size) - 1;
    while (low <= high) {
      std::int64_t mid = (low + high) / 2;
      int res = compare(static_cast<std::size_t>(mid));
      if (res > 0) {
        low = mid + 1;
      } else if (res < 0) {
        high = mid - 1;
      } else {
        return static_cast<std::size_t>(mid);
      }
    }
    return std::nullopt;
  }
  std::optional<std::size_t> find_index(std::string_view dos) const {
    std::optional<std::size_t> at =
        search(all_.size(), [&](std::size_t mid) { return sign(dos.compare(dos_[all_[mid]])); });
    if (!at) return std::nullopt;
    return all_[*at];
  }
  std::vector<std::string> dos_;
  std::vector<std::string> hosts_;
  std::vector<std::uint32_t> numbers_;
  std::vector<std::uint32_t> all_;
  std::vector<std::uint32_t> aliases_;
};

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
    StepByStepNames model;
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
