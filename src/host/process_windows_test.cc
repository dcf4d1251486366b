// Windows hosts only: the temporary file and Ctrl+C.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "host/temporary_windows.h"
#include "host/wide_windows.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

HANDLE make_temporary(const std::wstring& path) {
  HANDLE h = create_pending_temporary(path);
  DWORD written = 0;
  if (h != INVALID_HANDLE_VALUE) WriteFile(h, "half a bulletin", 15, &written, nullptr);
  return h;
}

// Nobody else opens it, but the console handler can delete it while the
// writer still holds it open.
TEST(PendingTemporary, OthersCannotOpenItButItCanBeDeletedWhileOpen) {
  testing::TempTree tree;
  tree.dir("txt");
  std::wstring path = wide(tree.path("txt/temp"));
  HANDLE h = make_temporary(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Ctrl+C in the middle of a write: the temporary file goes, and the
// process ends as Windows programs stopped by Ctrl+C end.
TEST(PendingTemporaryDeathTest, CtrlCRemovesItAndEndsWithControlCExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempTree tree;
  tree.dir("txt");
  // The death test's child runs this test anew, in a tree of its own: it
  // writes into the parent's, named in the environment it inherits.
  std::string folder = tree.path("txt");
  if (const char* parent = std::getenv("TALVENOR_TEST_CTRL_C_FOLDER")) folder = parent;
  SetEnvironmentVariableA("TALVENOR_TEST_CTRL_C_FOLDER", folder.c_str());
  _putenv_s("TALVENOR_TEST_CTRL_C_FOLDER", folder.c_str());
  std::wstring path = wide(folder + "\\temp");
  EXPECT_EXIT(
      {
        make_temporary(path);
        end_on_console_interrupt();
      },
      ::testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
  _putenv_s("TALVENOR_TEST_CTRL_C_FOLDER", "");
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace talvenor
