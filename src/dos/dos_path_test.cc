#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include "temp_tree.h"

namespace talvenor {
namespace {

TEST(DosPath, NamesCreatableFile) {
  struct Case {
    const char* dos;
    bool creatable;
  } cases[] = {
      {"C:\\TXT\\FILES.ASC", true},
      {"FILES.ASC", true},
      {"C:FILES.ASC", true},
      {"A.B.ASC", true},
      {".X.ASC", true},
      {".ASC", false},
      {"C:.ASC", false},
      {"C:\\TXT\\.ANS", false},
      {"/srv/.ASC", false},
      {"*.ASC", false},
      {"C:\\FI?ES.ASC", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_creatable_file(c.dos), c.creatable) << c.dos;
}

}  // namespace
}  // namespace talvenor
