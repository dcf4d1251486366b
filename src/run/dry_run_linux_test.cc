// Linux only: Unix host paths.
#include <gtest/gtest.h>

#include "areas/area_selection.h"
#include "control/load_settings.h"
#include "filecfg_writer.h"
#include "run/dry_run.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

FileAreaRecord record_of(const testing::AreaSpec& area) {
  std::string bytes = testing::encode_area(area);
  FileAreaRecord record;
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  return record;
}

// The dry run's lines, record by record, as the run itself would select
// and list them.
TEST(DryRun, OneLinePerRecordAndDirectory) {
  testing::TempTree tree;
  tree.dir("c/games");
  tree.file("c/file.txt");
  RunSettings settings = run_settings_from_text("DOWNLOADSEC 10\nFILESPECS *.ZIP SUB\\*.ARJ\n");
  struct Record {
    const char* name;
    const char* path;
    std::uint16_t level;
  };
  const Record records[] = {
      {"Games", "C:\\GAMES", 10},
      {"Low", "C:\\GAMES", 9},
      {"Unmapped", "Q:\\FILES", 20},
      {"File", "C:\\FILE.TXT", 20},
  };
  DryRun dry_run(settings);
  AreaTable table;
  std::uint32_t number = 0;
  for (const Record& r : records) {
    testing::AreaSpec spec = testing::area_spec(r.name, r.path);
    spec.download_level = r.level;
    FileAreaRecord record = record_of(spec);
    dry_run.see(++number, record);
    if (select_area(record, settings)) add_area_entry(table, record, number);
  }
  StringOutput out;
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});
  EXPECT_FALSE(dry_run.report(table, env, out));
  std::string root = tree.root();
  EXPECT_EQ(out.text,
            "Record 1: Games: selected as area 1\n"
            "  C:\\GAMES\\ is " +
                root +
                "/c/games: can be listed\n"
                "  C:\\GAMES\\SUB\\ is " +
                root +
                "/c/games/SUB: cannot be listed (not found)\n"
                "Record 2: Low: left out: download level 9 is below 10\n"
                "Record 3: Unmapped: selected as area 3\n"
                "  Q:\\FILES\\: cannot be listed (drive Q: is not mapped)\n"
                "  Q:\\FILES\\SUB\\: cannot be listed (drive Q: is not mapped)\n"
                "Record 4: File: selected as area 4\n"
                "  C:\\FILE.TXT\\ is " +
                root +
                "/c/file.txt: cannot be listed (not a directory)\n"
                "  C:\\FILE.TXT\\SUB\\ is " +
                root +
                "/c/file.txt/SUB: cannot be listed (not a directory)\n"
                "Records: 4, selected: 3, directories that cannot be listed: 5.\n");
}

}  // namespace
}  // namespace talvenor
