/*
 * Checks what a Console sends out, byte for byte. Most tests give one a StringOutput, drive it
 * with writes, colours, warnings or notices, and compare the collected text with a literal. The
 * options passed at construction pick the form (colour terminal, plain terminal or log) and the
 * quiet, UTF-8 and C1 behaviour. Two checks need no Console object: the table for form_for, and
 * C1SafeOutput, which wraps an output directly.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

// The rows fix the precedence. Without a terminal the form is the log, whatever the other inputs
// are. A terminal gets colour only with escapes, a TERM other than "dumb" and a no_color that is
// unset or empty; an unset TERM does not stop colour.
TEST(Console, FormForTheHost) {
  struct Case {
    bool terminal, escapes;
    std::optional<std::string> no_color, term;
    ConsoleForm form;
  } cases[] = {
      {true, true, std::nullopt, "xterm", ConsoleForm::kColourTerminal},
      {true, true, "", std::nullopt, ConsoleForm::kColourTerminal},
      {true, true, "1", "xterm", ConsoleForm::kPlainTerminal},
      {true, true, std::nullopt, "dumb", ConsoleForm::kPlainTerminal},
      {true, false, std::nullopt, "xterm", ConsoleForm::kPlainTerminal},  // no VT mode
      {false, true, std::nullopt, "xterm", ConsoleForm::kLog},
      {false, false, "1", "dumb", ConsoleForm::kLog},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Console::form_for(c.terminal, c.escapes, c.no_color, c.term), c.form)
        << c.terminal << c.escapes << c.no_color.value_or("-") << c.term.value_or("-");
  }
}

// No background code (40 to 47) may appear in the expected text, so the user's own background
// stays.
TEST(Console, ForegroundOnlySequences) {
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kColourTerminal});
  console.clear_screen();
  console.set_colour(kYellow);
  console.write("a");
  // Going from bright to dark needs the 22 in "22;36": it ends the bold that yellow's "1;33"
  // began, which would otherwise carry over.
  console.set_colour(kCyan);
  console.set_colour(kLightCyan);
  console.set_colour(kLightGreen);
  // DOS colour 4 is red, which ANSI numbers 1, hence 31: DOS keeps blue in the lowest bit and red
  // in the third, ANSI the other way round.
  console.set_colour(4);
  console.restore();
  EXPECT_EQ(out.text, "\x1b[H\x1b[2J\x1b[1;33ma\x1b[22;36m\x1b[1;36m\x1b[1;32m\x1b[22;31m\x1b[0m");
}

// Clearing, colouring and restoring must add nothing here, and the bell and the unusual "\n\r"
// order pass through unchanged.
TEST(Console, PlainTerminalKeepsTheDosBytes) {
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal});
  console.clear_screen();
  console.set_colour(kYellow);
  console.write("\r\nx\a\n\r");
  console.restore();
  EXPECT_EQ(out.text, "\r\nx\a\n\r");
}

// What the log form makes of a stream of console writes and warnings.
TEST(Console, LogForm) {
  // Taken together, the rows say that a lone \r ends a line just as \r\n does, bells and trailing
  // blanks vanish, leading blanks stay, and empty lines are dropped. Text from several writes
  // joins into one line until a line end comes.
  struct Case {
    std::vector<std::string> writes;  // "!text" is a warning
    std::string log;
  } cases[] = {
      {{"\r\n          Talvenor 1.0 - QuickBBS File Area Statistics Generator\n\r\n\r"},
       "          Talvenor 1.0 - QuickBBS File Area Statistics Generator\n"},
      {{"Processing:\r\n", " Area 1  - Games      \r", " Area 2  - Utilities  \r"},
       "Processing:\n Area 1  - Games\n Area 2  - Utilities\n"},
      {{" Area 1  - A  \r", "!Warning: Area 1: cannot list C:\\X\\ (not found).",
        " Area 2  - B  \r"},
       " Area 1  - A\nWarning: Area 1: cannot list C:\\X\\ (not found).\n Area 2  - B\n"},
      {{"\r\nBuilding Bulletin Files...", "Done.\r\n"}, "Building Bulletin Files...Done.\n"},
      {{"\aError Opening C:\\QBBS\\FILECFG.DAT.\r\n"}, "Error Opening C:\\QBBS\\FILECFG.DAT.\n"},
      {{"Only the first 200 file areas are reported; 3 more were left out.\r\n"},
       "Only the first 200 file areas are reported; 3 more were left out.\n"},
      {{" Area 3  - Caf\x82 ?[2J?", "\r"}, " Area 3  - Caf\x82 ?[2J?\n"},
      {{"\r\nSwitching Control File to X.CTL."}, "Switching Control File to X.CTL.\n"},
      {{"   \r\n\r\n \a \r"}, ""},
  };
  for (const Case& c : cases) {
    StringOutput out;
    Console console(out, {.form = ConsoleForm::kLog});
    for (const std::string& w : c.writes) {
      if (w.starts_with("!")) {
        console.warning(w.substr(1));
      } else {
        console.write(w);
      }
    }
    // Must precede the comparison: the "X.CTL." row is written without a line end, yet its
    // expected log has one.
    console.restore();
    EXPECT_EQ(out.text, c.log) << c.writes.front();
  }
}

TEST(Console, WarningsStandOnTheirOwnLineInTerminalForms) {
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal});
  console.write(" Area 1  - A\r");
  // The \r before this left the cursor on the area's line, so a \n has to come first or the
  // warning would overwrite it.
  console.warning("Warning: one.");
  console.write("\r\nReading.");
  console.warning("Warning: two.");
  console.write("x\r\n");
  // The output already stands at the start of a fresh line, so no extra line end is expected here.
  console.warning("Warning: three.");
  EXPECT_EQ(out.text,
            " Area 1  - A\r\nWarning: one.\r\n\r\nReading.\r\nWarning: two.\r\nx\r\n"
            "Warning: three.\r\n");
}

TEST(Console, QuietShowsOnlyWarningsAndNotices) {
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kLog, .quiet = true});
  console.clear_screen();
  console.write("Banner\r\n");
  console.write(" Area 1  - A\r");
  console.warning("Warning: w.");
  // A notice gets past quiet but still takes the log form, losing its bell and \r.
  console.notice("\aError Reading X.\r\n");
  console.restore();
  EXPECT_EQ(out.text, "Warning: w.\nError Reading X.\n");
}

TEST(Console, Utf8ShowsCodePage437) {
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal, .utf8 = true});
  console.write("Caf\x82 \xb0\xc9\xcd\xbb \xe1");
  EXPECT_EQ(out.text, "Caf\xc3\xa9 \xe2\x96\x91\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xc3\x9f");
  StringOutput bytes;
  // Without the utf8 option the same byte 82h goes out as it is, for a terminal that uses the code
  // page itself.
  Console c437(bytes, {.form = ConsoleForm::kPlainTerminal});
  c437.write("Caf\x82");
  EXPECT_EQ(bytes.text, "Caf\x82");
}

// Outside UTF-8, C1 bytes would be CSI, OSC and ST to some terminals.
TEST(Console, C1BytesShownAsQuestionMarksWhereTheyAreControls) {
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kLog, .c1_controls = true});
  // The literal is split because a hex escape takes in every hex digit after it: "\x9b2J" would
  // not be 9Bh followed by "2J". Bytes 7Fh, A0h and above lie outside the C1 range and must
  // survive.
  console.write(
      "Evil \x9b"
      "2J\x9d"
      "0;pwned\x9c \x7f\xa0\xb0\xff\n");
  // 80h and 9Fh are the two ends of the range, and warnings must be filtered as writes are.
  console.warning("Area \x80\x9f");
  EXPECT_EQ(out.text, "Evil ?2J?0;pwned? \x7f\xa0\xb0\xff\nArea ??\n");
  StringOutput standard_output;
  C1SafeOutput safe(standard_output);
  safe.write(
      "Error Opening Control File - \x9b"
      "2J.CTL.\n");
  EXPECT_EQ(standard_output.text, "Error Opening Control File - ?2J.CTL.\n");
}

}  // namespace
}  // namespace talvenor
