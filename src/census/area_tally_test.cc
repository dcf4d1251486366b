#include "census/area_tally.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace talvenor {
namespace {

// Every file reads back as it was kept, whatever its names and lines: a
// host name equal to the shown name or not, no description against one
// empty line, empty lines among others, 8-bit bytes, a long line, the
// largest size, the times at both ends, and a date found or not.
TEST(ShownFiles, KeepsEachFileAsItWasGiven) {
  const std::vector<NewFile> files = {
      {"README.TXT", "README.TXT", 10, 1700000000, {}},
      {"README.TXT", "readme.txt", 11, -5, {""}},
      {"SUB\\LONGFI~1.ZIP", "Long file name.zip", 1ULL << 40, 1700000001, {"First", "", "third"}},
      {"", "", 0, 0, {"", ""}},
      {"CAF\x82.ZIP", "Caf\xc3\xa9.zip", 3, 2, {std::string(10000, 'x')}},
      {"BIG.ISO", "big.iso", ~0ULL, INT64_MAX, {"x"}},
      {"OLD.ZIP", "OLD.ZIP", 127, INT64_MIN, {}},
      {"C.ZIP", std::string(300, 'c'), 128, -64, {std::string(128, 'd')}},
      {"DATED.ZIP", "dated.zip", 5, 1700000002, {}, 20231114},
      {"LAST.ZIP", "last.zip", 6, 7, {"x"}, 99991231},
      {"A.B", "a.b", 4, 3, {"one line"}},
  };
  ShownFiles store;
  for (const NewFile& f : files) store.push_back(f);
  store.shrink_to_fit();
  ASSERT_EQ(store.size(), files.size());
  std::size_t i = 0;
  for (const ShownFile& got : store) {
    const NewFile& f = files[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got.name, f.name);
    EXPECT_EQ(got.host_name, f.host_name);
    EXPECT_EQ(got.size, f.size);
    EXPECT_EQ(got.modified, f.modified);
    EXPECT_EQ(got.date, f.date);
    EXPECT_EQ(got.description.size(), f.description.size());
    EXPECT_EQ(got.description.empty(), f.description.empty());
    EXPECT_EQ(got.description.lines(), f.description);
    ++i;
  }
  EXPECT_EQ(i, files.size());
  EXPECT_EQ(store.front().host_name, "README.TXT");
  EXPECT_EQ(store.back().description[0], "one line");
  EXPECT_EQ(store[2].description[2], "third");
  // Past the files whose starts are kept.
  ShownFiles many;
  for (int n = 0; n < 40; ++n) {
    many.push_back({"F" + std::to_string(n), "f" + std::to_string(n), 1, n, {std::to_string(n)}});
  }
  for (std::size_t n : {0, 1, 15, 16, 17, 31, 32, 39}) {
    EXPECT_EQ(many[n].host_name, "f" + std::to_string(n));
    EXPECT_EQ(many[n].description[0], std::to_string(n));
  }
  EXPECT_EQ(many.back().name, "F39");
}

}  // namespace
}  // namespace talvenor
