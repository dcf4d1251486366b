/*
 * Compares the console's output byte for byte in a string sink, with colour on and off, and checks
 * the rule that chooses between the two.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

TEST(Console, ColourOnlyOnAColourTerminal) {
  EXPECT_TRUE(Console::wants_colour(true, std::nullopt, "xterm"));
  // An empty NO_COLOR counts as unset, and a missing TERM does not rule colour out.
  EXPECT_TRUE(Console::wants_colour(true, "", std::nullopt));
  EXPECT_FALSE(Console::wants_colour(false, std::nullopt, "xterm"));
  EXPECT_FALSE(Console::wants_colour(true, "1", "xterm"));
  EXPECT_FALSE(Console::wants_colour(true, std::nullopt, "dumb"));
}

TEST(Console, ForegroundOnlySequences) {
  StringOutput out;
  Console console(out, true);
  console.clear_screen();
  console.set_colour(kYellow);
  console.write("a");
  console.set_colour(kCyan);
  console.set_colour(kLightCyan);
  console.set_colour(kLightGreen);
  // 4 lacks the intensity bit, so it must send 22 to end light green's bold.
  console.set_colour(4);
  console.restore();
  EXPECT_EQ(out.text, "\x1b[H\x1b[2J\x1b[1;33ma\x1b[22;36m\x1b[1;36m\x1b[1;32m\x1b[22;31m\x1b[0m");
}

TEST(Console, PlainBytesWithoutColour) {
  StringOutput out;
  Console console(out, false);
  console.clear_screen();
  console.set_colour(kYellow);
  console.write("\r\nx\a\n\r");
  console.restore();
  EXPECT_EQ(out.text, "\r\nx\a\n\r");
}

}  // namespace
}  // namespace talvenor
