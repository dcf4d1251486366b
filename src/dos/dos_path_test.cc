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

TEST(DosPath, ResolvesDotComponentsInTheText) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\BIG\\X\\..\\X\\..\\X", "C:\\BIG\\X"},
      {"C:\\BIG\\.\\X\\.", "C:\\BIG\\X"},
      {"C:\\QBBS\\..", "C:\\"},
      {"C:\\QBBS\\..\\", "C:\\"},
      {"C:\\SUB\\..\\FILES\\", "C:\\FILES\\"},  // a trailing backslash stays
      // ".." at a drive's root stays there, as on DOS.
      {"C:\\..\\..\\QBBS\\FILECFG.DAT", "C:\\QBBS\\FILECFG.DAT"},
      {"c:..\\QBBS", "c:QBBS"},  // "C:QBBS" leads into the drive's root
      {"\\..\\TXT", "\\TXT"},
      {"/srv/bbs/../x", "/srv\\x"},  // the root as written
      {"\\\\server\\share\\.\\x", "\\\\server\\share\\x"},
      // Without a drive or root, the ".." a path begins with stays.
      {"..\\..\\A\\..\\B", "..\\..\\B"},
      {"A\\..", "."},
      // A first component that would read as a drive keeps the ".\" before it.
      {".\\d:\\x", ".\\d:\\x"},
      {"A\\..\\C:X\\.", ".\\C:X"},
      // Without "." or "..", the text is kept as it is.
      {"C:\\BIG\\\\X\\", "C:\\BIG\\\\X\\"},
      {"C:\\...\\.X\\X.", "C:\\...\\.X\\X."},
      {"", ""},
  };
  for (const auto& [dos, resolved] : cases) EXPECT_EQ(resolve_dot_components(dos), resolved) << dos;
}

}  // namespace
}  // namespace talvenor
