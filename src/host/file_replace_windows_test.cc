// Windows hosts only: files that another program holds open.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/file_replace.h"
#include "host/wide_windows.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

using std::chrono::milliseconds;

// A reader that holds a file open until it is closed, as a C program, a
// door or a web server would.
class Reader {
 public:
  explicit Reader(std::function<void()> close) : close_(std::move(close)) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { close(); }
  // Clearing close_ lets the destructor follow an explicit close() without closing the same handle
  // or FILE twice.
  void close() {
    if (close_) close_();
    close_ = nullptr;
  }

 private:
  std::function<void()> close_;
};

// open takes hold of the file at the given path and returns the function that lets go of it, which
// a Reader then runs; how names the case in failure messages.
struct HoldCase {
  const char* how;
  std::function<std::function<void()>(const std::string&)> open;
};

// share is what other openers are still allowed while this handle lives. Without FILE_SHARE_DELETE
// in it, Windows refuses to delete the file or rename another over it.
std::function<void()> open_shared(const std::string& path, DWORD share) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
  return [h] { CloseHandle(h); };
}

// The ways of holding a file that keep it from being replaced: none shares
// deletion.
const HoldCase kHolds[] = {
    {"fopen",
     [](const std::string& path) -> std::function<void()> {
       FILE* f = _wfopen(wide(path).c_str(), L"rb");
       EXPECT_NE(f, nullptr) << path;
       return [f] { std::fclose(f); };
     }},
    {"read and write shared",
     [](const std::string& path) { return open_shared(path, FILE_SHARE_READ | FILE_SHARE_WRITE); }},
    {"read shared", [](const std::string& path) { return open_shared(path, FILE_SHARE_READ); }},
};

TEST(FileWriter, WaitsForASetWhoseFileIsHeldThenGivesUp) {
  for (const HoldCase& hold : kHolds) {
    testing::TempTree tree;
    tree.file("FILES.ASC", "old asc");
    tree.file("FILES.ANS", "old ans");
    const std::vector<std::string> set = {tree.path("FILES.ASC"), tree.path("FILES.ANS"),
                                          tree.path("FILES.HTM")};  // the last one new
    // Declared after tree, the reader is destroyed first, even when an ASSERT returns early, so
    // the file is let go before the tree is destroyed. Holding set[1] is what makes 1 the expected
    // index below.
    Reader reader(hold.open(set[1]));
    FileWriter writer(milliseconds(300));
    auto start = std::chrono::steady_clock::now();
    std::optional<HeldFile> held = writer.wait_until_replaceable(set);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(held.has_value()) << hold.how;
    EXPECT_EQ(held->index, 1u) << hold.how;
    EXPECT_TRUE(held->reason.ends_with("FILES.ANS: in use by another program")) << held->reason;
    // The bound is 50 ms under the writer's limit of 300 ms, which leaves room for coarse timers
    // yet still tells a wait from an immediate refusal.
    EXPECT_GE(waited, milliseconds(250)) << hold.how;
    Status why = replaceable(set[1]);
    ASSERT_FALSE(why.ok()) << hold.how;
    EXPECT_TRUE(why.message().ends_with("FILES.ANS: in use by another program")) << why.message();
    EXPECT_TRUE(replaceable(set[0]).ok()) << hold.how;
    // Replaced anyway, the held file is waited for and stays as it was.
    Status result = writer.replace(set[1], "new ans");
    EXPECT_EQ(result.kind(), Status::Kind::kOpenError) << hold.how;
    EXPECT_TRUE(result.message().ends_with("in use by another program")) << result.message();
    reader.close();
    EXPECT_EQ(tree.read("FILES.ANS"), "old ans") << hold.how;
    EXPECT_EQ(tree.read("FILES.ASC"), "old asc") << hold.how;
    WIN32_FIND_DATAW data;
    // No match is the good outcome: FindFirstFileW then returns INVALID_HANDLE_VALUE, and there is
    // no search handle to close.
    HANDLE find = FindFirstFileW(wide(tree.path(".talvenor-tmp-*")).c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "a temporary file was left";
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }
}

TEST(FileWriter, ASetHeldForAWhileIsReplacedWhole) {
  testing::TempTree tree;
  tree.file("FILES.ASC", "old asc");
  tree.file("FILES.ANS", "old ans");
  const std::vector<std::string> set = {tree.path("FILES.ASC"), tree.path("FILES.ANS")};
  auto reader = std::make_unique<Reader>(kHolds[0].open(set[0]));
  // The thread uses reader by reference and close() takes no lock, so reader must outlive the
  // thread and stay untouched here until the join.
  std::thread closer([&reader] {
    std::this_thread::sleep_for(milliseconds(200));
    reader->close();
  });
  FileWriter writer(milliseconds(20000));
  auto start = std::chrono::steady_clock::now();
  // An ASSERT that failed here would return while closer is still joinable, and destroying a
  // joinable std::thread calls std::terminate.
  EXPECT_EQ(writer.wait_until_replaceable(set), std::nullopt);
  // The thread may begin its 200 ms sleep before start is taken, so the measured wait can be
  // shorter than the hold; 150 ms allows for that.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));
  closer.join();
  EXPECT_EQ(writer.replace(set[0], "new asc").kind(), Status::Kind::kOk);
  EXPECT_EQ(writer.replace(set[1], "new ans").kind(), Status::Kind::kOk);
  EXPECT_EQ(tree.read("FILES.ASC"), "new asc");
  EXPECT_EQ(tree.read("FILES.ANS"), "new ans");
}

// Held open between the wait for the set and its own turn, a file is
// waited for by replace() itself.
TEST(FileWriter, ReplaceWaitsForAFileOpenedAfterTheSetWasFree) {
  testing::TempTree tree;
  tree.file("FILES.ANS", "old ans");
  FileWriter writer(milliseconds(20000));
  ASSERT_EQ(writer.wait_until_replaceable({tree.path("FILES.ANS")}), std::nullopt);
  auto reader = std::make_unique<Reader>(kHolds[1].open(tree.path("FILES.ANS")));
  std::thread closer([&reader] {
    std::this_thread::sleep_for(milliseconds(200));
    reader->close();
  });
  // No time is measured here: the file cannot be replaced while the reader holds it, so kOk shows
  // that replace() outlasted the hold within its 20 s limit.
  EXPECT_EQ(writer.replace(tree.path("FILES.ANS"), "new ans").kind(), Status::Kind::kOk);
  closer.join();
  EXPECT_EQ(tree.read("FILES.ANS"), "new ans");
}

}  // namespace
}  // namespace talvenor
