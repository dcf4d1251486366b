// Windows hosts only: a whole run while a reader holds a bulletin open.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "filecfg_writer.h"
#include "host/wide_windows.h"
#include "run/driver.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

// A temporary tree mapped as drive C: with a control file, a one-area area file, one matching ZIP
// and a set of old outputs, and a way to run the program over it more than once.
struct Board {
  testing::TempTree tree;
  Board() {
    // PATH has no extension and stands for two files, FILES.ASC and FILES.ANS; with one each from
    // HTMLPATH and JSONPATH that makes the four of kOutputs.
    tree.file("TALVENOR.CTL",
              "PATH C:\\OUT\\FILES\nHTMLPATH C:\\OUT\\FILES.HTM\nJSONPATH C:\\OUT\\FILES.JSN\n"
              "FILESPECS *.ZIP\n");
    tree.file("FILECFG.DAT", testing::encode_area_list("Area | C:\\A |\n"));
    tree.file("A/X.ZIP", "12345");
    for (const char* name : kOutputs) tree.file(std::string("OUT/") + name, "old");
  }
  // Console, outputs and context are new on each call, so two runs share only the files in the
  // tree. The caller's strings are overwritten, not added to.
  ExitCode run_with_wait(std::chrono::milliseconds wait, std::string& standard_text,
                         std::string& console_text) {
    StringOutput console_bytes;
    StringOutput standard_output;
    Console console(console_bytes, {.form = ConsoleForm::kLog});
    EnvLookup env = fixed_environment(
        {{"TALVENOR_DRIVE_C", tree.root()}, {"QUICK", "C:\\"}, {"SOURCE_DATE_EPOCH", "0"}});
    RunContext context{env, console, standard_output};
    context.file_wait = wait;
    ExitCode code = run({"-F", "C:\\TALVENOR.CTL"}, context);
    console.restore();
    standard_text = standard_output.text;
    console_text = console_bytes.text;
    return code;
  }
  static constexpr const char* kOutputs[] = {"FILES.ASC", "FILES.ANS", "FILES.HTM", "FILES.JSN"};
};

// FILES.ANS held open as fopen holds it: the run waits for it, and gives up
// with the whole old set in place, or writes the whole new set once the
// reader lets go.
TEST(Run, ABulletinHeldOpenLeavesTheOldSetOrTheNew) {
  Board board;
  // A file opened this way isn't shared for deletion, so Windows refuses to put another in its
  // place until the handle is closed.
  FILE* reader = _wfopen(wide(board.tree.path("OUT/FILES.ANS")).c_str(), L"rb");
  ASSERT_NE(reader, nullptr);
  std::string standard_text;
  std::string console_text;
  // Nothing closes the reader during this run, so the 300 ms must run out.
  EXPECT_EQ(board.run_with_wait(std::chrono::milliseconds(300), standard_text, console_text),
            ExitCode::kFile);
  EXPECT_EQ(standard_text, "Open error on C:\\OUT\\FILES.ANS.\n");
  EXPECT_NE(console_text.find("FILES.ANS: in use by another program."), std::string::npos)
      << console_text;
  // Looks at all four, since a set only partly replaced would show in the files that nobody held.
  for (const char* name : Board::kOutputs) {
    EXPECT_EQ(board.tree.read(std::string("OUT/") + name), "old") << name;
  }

  // From here the thread is the one to close the reader, after about 300 ms, far inside the 20000
  // ms the second run may wait.
  std::thread closer([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::fclose(reader);
  });
  EXPECT_EQ(board.run_with_wait(std::chrono::milliseconds(20000), standard_text, console_text),
            ExitCode::kSuccess)
      << standard_text << console_text;
  // A thread still joinable when destroyed ends the process; the check above is an EXPECT, so a
  // failed run still gets here.
  closer.join();
  for (const char* name : Board::kOutputs) {
    std::string contents = board.tree.read(std::string("OUT/") + name);
    EXPECT_NE(contents, "old") << name;
    EXPECT_GT(contents.size(), 100u) << name;
  }
}

}  // namespace
}  // namespace talvenor
