/*
 * Control text goes in through run_settings_from_text, and the SGR strings left in the settings
 * are compared whole. The rows cover the step from PC to ANSI colour order, the intensity carried
 * from one colour to the next, and numbers outside the colour range.
 */
#include "control/colour.h"

#include <gtest/gtest.h>

#include "control/load_settings.h"

namespace talvenor {
namespace {

std::string esc(std::string_view rest) { return "\x1b" + std::string(rest); }

TEST(Colour, DefaultSequences) {
  RunSettings s = run_settings_from_text("");
  const char* expected[] = {"[0;31;40m", "[1;37;40m", "[1;33;40m", "[1;33;40m",
                            "[1;32;40m", "[1;37;40m", "[1;32;40m", "[1;33;40m",
                            "[1;32;40m", "[0;35;40m", "[1;32;40m"};
  for (std::size_t n = 0; n < 11; ++n) EXPECT_EQ(s.colours[n].sgr, esc(expected[n])) << n;
  EXPECT_EQ(s.footer_colour.sgr, esc("[0;36;40m"));
}

TEST(Colour, EveryPcColour) {
  // Indexed by PC colour number. PC 1 (blue) is ANSI 34 and PC 4 (red) is 31; from 8 on the same
  // codes repeat with intensity 1.
  const char* codes[16] = {"0;30", "0;34", "0;32", "0;36", "0;31", "0;35", "0;33", "0;37",
                           "1;30", "1;34", "1;32", "1;36", "1;31", "1;35", "1;33", "1;37"};
  for (int n = 0; n < 16; ++n) {
    RunSettings s = run_settings_from_text("COLOR6 " + std::to_string(n) + "\n");
    EXPECT_EQ(s.colours[6].sgr, esc("[" + std::string(codes[n]) + ";40m")) << n;
  }
}

TEST(Colour, Cases) {
  struct Case {
    const char* control;
    std::size_t colour;  // 11 is the footer
    const char* sgr;
  } cases[] = {
      {"BACKGROUND 1\n", 11, "[0;36;44m"},
      {"BACKGROUND 1\n", 0, "[0;31;44m"},
      {"BACKGROUND 6\n", 4, "[1;32;43m"},
      {"BACKGROUND 9\n", 0, "[0;31;9m"},  // 8 and above pass unchanged
      {"BACKGROUND -1\n", 0, "[0;31;-1m"},
      {"COLOR8 8\n", 8, "[1;30;40m"},
      {"COLOR10 7\n", 10, "[0;37;40m"},
      {"COLOR0 20\n", 0, "[1;20;40m"},  // the running intensity starts at 1
      {"COLOR4 12\nCOLOR5 99\n", 4, "[1;31;40m"},
      {"COLOR4 12\nCOLOR5 99\n", 5, "[1;99;40m"},
      {"COLOR4 2\nCOLOR5 99\n", 5, "[0;99;40m"},
      {"COLOR4 2\nCOLOR5 -1\n", 5, "[0;-1;40m"},
      {"COLOR10 99\n", 11, "[0;36;40m"},                               // the footer is fixed
      {"COLOR1 -32768\nBACKGROUND -32768\n", 1, "[0;-32768;-32768m"},  // the longest: 18
  };
  // COLOR4 12 sets intensity 1, so COLOR5 99, which has none of its own, gives 1;99; after COLOR4
  // 2 it gives 0;99.
  for (const Case& c : cases) {
    RunSettings s = run_settings_from_text(c.control);
    const std::string& sgr = c.colour == 11 ? s.footer_colour.sgr : s.colours[c.colour].sgr;
    EXPECT_EQ(sgr, esc(c.sgr)) << c.control << " colour " << c.colour;
    // One escape byte and the 17 characters of [0;-32768;-32768m; the NUL makes 19, within the
    // 24-byte buffer.
    EXPECT_LE(sgr.size(), 18u);
  }
}

}  // namespace
}  // namespace talvenor
