#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/identity.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

// The refusals of a root run's judge reach the user as these words, after
// "Reason: " (the owners are numbers that the user database does not know).
// No case here makes the judge take a user's identity: that is for good.
TEST(BoardIdentityJudge, RefusalsSayWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "the judge judges only a run started by root";
  testing::TempTree tree;
  struct stat top;
  ASSERT_EQ(::stat(tree.root().c_str(), &top), 0);
  if (top.st_uid != 0) GTEST_SKIP() << "the temporary folder is not root's own";
  tree.file("root/OPEN.CTL");
  ASSERT_EQ(::chmod(tree.path("root/OPEN.CTL").c_str(), 0666), 0);
  tree.file("root/SHUT.CTL");
  ASSERT_EQ(::chmod(tree.path("root/SHUT.CTL").c_str(), 0644), 0);
  {
    // Root alone: what others may write is refused, the rest is read
    // through the descriptor the judge's walk ended at.
    BoardIdentityJudge judge;
    EXPECT_TRUE(judge.see(tree.path("root/OPEN.CTL")).ok());
    EXPECT_TRUE(judge.see(tree.path("root/SHUT.CTL")).ok());
    BoardIdentity identity = judge.decide();
    ASSERT_EQ(identity.verdicts.size(), 2u);
    EXPECT_EQ(identity.verdicts[0].refusal.kind(), Status::Kind::kChangeable);
    EXPECT_EQ(identity.verdicts[0].refusal.reason(), "can be changed by other users");
    EXPECT_TRUE(identity.verdicts[1].refusal.ok());
    EXPECT_NE(identity.verdicts[1].judged, nullptr);
    EXPECT_FALSE(identity.failed_user);
  }
  tree.file("board/THEIRS.CTL");
  ASSERT_EQ(::chown(tree.path("board").c_str(), 4321, 4321), 0);
  ASSERT_EQ(::chown(tree.path("board/THEIRS.CTL").c_str(), 4322, 4322), 0);
  {
    // Two users on the way: the input is refused, and so is every input
    // named after it, for the same reason.
    BoardIdentityJudge judge;
    Status conflict = judge.see(tree.path("board/THEIRS.CTL"));
    EXPECT_EQ(conflict.kind(), Status::Kind::kForeign);
    EXPECT_EQ(conflict.reason(), "owned by 4321 and by 4322");
    BoardIdentity later = judge.see_named(tree.path("root/SHUT.CTL"));
    ASSERT_EQ(later.verdicts.size(), 1u);
    EXPECT_EQ(later.verdicts[0].refusal.reason(), "owned by 4321 and by 4322");
    EXPECT_FALSE(later.notice);
  }
}

}  // namespace
}  // namespace talvenor
