#include "dos/dos_match.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosMatch, FollowsEightThreeRules) {
  const MatchCase cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*.*", "Long Name With Blanks.html", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*.", "README", true},
      {"*.", "A.ZIP", false},
      {"*.ZIP", "A.ZIP", true},
      {"*.ZIP", "a.zip", true},
      {"*.zip", "A.ZIP", true},
      {"*.ZIP", "A.ZIPX", true},  // the extension is cut to 3
      {"*.ZIP", "A.ARC", false},
      {"*.ZIP", "ZIP", false},
      {"*.ZIP", "Long Name.zip", true},
      {"A?.ZIP", "A.ZIP", true},  // ? matches the filling blank
      {"A?.ZIP", "AB.ZIP", true},
      {"A?.ZIP", "ABC.ZIP", false},
      {"A*B.ZIP", "AXYZ.ZIP", true},  // what follows * in its field is ignored
      {"A*B.ZIP", "BA.ZIP", false},
      {"?.*", "A.TXT", true},
      {"?.*", "A", true},
      {"?.*", "AB.TXT", false},
      {"FILE????.*", "FILE1.TXT", true},
      {"LONGNAME.TXT", "longnameandmore.txt", true},  // both cut to 8
      {"*.GZ", "archive.tar.gz", true},               // split at the last dot
      {"*.TAR", "archive.tar.gz", false},
      {"*.TAR.GZ", "archive.tar.gz", true},  // several dots: the whole name
      {"*.TAR.GZ", "ARCHIVE.TAR.GZ", true},
      {"*.TAR.GZ", "archive.gz", false},
      {"*.TAR.GZ", "x.tar.gz.bak", false},
      {"A?C.TAR.GZ", "abc.tar.gz", true},
      {"A?C.TAR.GZ", "ac.tar.gz", false},
      {"*.TAR.GZ", "*at.x.tar.gz", true},  // a '*' in the name is no wildcard
      {"A*.B.C", "a*x.b.c", true},
      {"\xe9*.*", "\xe9t\xe9.txt", true},  // 8-bit bytes compare as they are
      {"\xc9*.*", "\xe9t\xe9.txt", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(DosPattern(c.pattern).matches(c.name), c.matches)
        << "pattern " << c.pattern << " name " << c.name;
  }
}

TEST(DosMatch, KeyIsComputedOncePerName) {
  DosKey key = DosKey::of("Photo.jpeg");
  EXPECT_EQ(std::string(key.chars.begin(), key.chars.begin() + 11), "PHOTO   JPE");
  EXPECT_TRUE(DosPattern("*.JPE").matches(key, "Photo.jpeg"));
  EXPECT_FALSE(DosPattern("*.JPG").matches(key, "Photo.jpeg"));
}

// A set counts, for every name, what its patterns count one by one.
TEST(DosMatch, PatternSetCountsLikeEachPatternAlone) {
  const std::vector<std::string> patterns = {
      "*.ZIP", "*.ARC", "*.ZIP", "A*.*", "B*.*",     "FILE????.*", "*.TAR.GZ", "*.*",
      "*",     "?.Z?P", "*.T*",  "X",    "A*.TAR.*", "*Z.GZ.GZ",   "*.JPE"};
  const char* names[] = {
      "A.ZIP",      "b.arc",  "FILE0001.TXT", "archive.tar.gz", "Long Name.zip", "x",
      "Photo.jpeg", "ZZZ",    "a.b.c.tar.gz", ".zip",           "Z.ZAP",         "AZ.GZ.GZ",
      "",           "tar.gz", "a.tar.gzip"};
  DosPatternSet set(patterns);
  for (const char* name : names) {
    std::uint64_t alone = 0;
    for (const std::string& p : patterns) alone += DosPattern(p).matches(name) ? 1 : 0;
    EXPECT_EQ(set.count_matches(name), alone) << name;
  }
  EXPECT_EQ(DosPatternSet({}).count_matches("A.ZIP"), 0u);
}

}  // namespace
}  // namespace talvenor
