/*
 * Drives run() in process with one StringOutput behind the console and another as standard output,
 * so a test can tell which of the two a message went to. The environment handed over is a fixed
 * one with no variables set. One test walks a table of command lines and compares code, text and
 * banner; the other looks through the help text.
 */
#include "run/driver.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

// Whole runs in process for the paths that end before any file is read:
// where each message goes, and the exit code.
TEST(Run, EndsBeforeAnyInput) {
  struct Case {
    std::vector<std::string> args;
    ExitCode code;
    const char* standard_output;
    bool banner;                    // the console shows the banner
    const char* console_line = "";  // the console's own line after an error
  };
  const Case cases[] = {
      {{"--version"},
       ExitCode::kSuccess,
       "talvenor 1.0\nCopyright (C) 2026 The Talvenor Developers.\n"
       "License MIT: <https://opensource.org/license/mit>.\n"
       "This is free software: you are free to change and redistribute it.\n"
       "There is NO WARRANTY, to the extent permitted by law.\n",
       false},
      {{"-?"}, ExitCode::kSuccess, "", true},
      {{"a", "b", "c"}, ExitCode::kCommandLine, "\n\aError:  Invalid Number of Arguments.\n", true},
      {{"-x"}, ExitCode::kCommandLine, "\n\aError: Invalid Arguments in Command Line.\n", true},
      {{"--jobs=0"},
       ExitCode::kCommandLine,
       "\n\aError: Invalid Arguments in Command Line.\n",
       true},
      {{"-F"}, ExitCode::kCommandLine, "\n\aError:  Filename Argument is Missing!.\n", true},
  };
  for (const Case& c : cases) {
    // Both outputs are made anew for each row, so text from one command line can't satisfy the
    // checks of the next.
    StringOutput console_bytes;
    StringOutput standard_output;
    Console console(console_bytes, {.form = ConsoleForm::kLog});
    RunContext context{fixed_environment({}), console, standard_output};
    // EXPECT lets the remaining rows run after a failure. The first word labels the row, so a row
    // needs at least one argument.
    EXPECT_EQ(run(c.args, context), c.code) << c.args[0];
    // Comes before the checks on console_bytes, so that whatever restore() writes is part of the
    // text they look at.
    console.restore();
    EXPECT_EQ(standard_output.text, c.standard_output) << c.args[0];
    // Compares two truth values, so a banner that appears for --version fails just as one missing
    // for -? does.
    EXPECT_EQ(
        console_bytes.text.find("QuickBBS File Area Statistics Generator") != std::string::npos,
        c.banner)
        << c.args[0] << ": " << console_bytes.text;
    EXPECT_TRUE(console_bytes.text.ends_with(c.console_line)) << console_bytes.text;
  }
}

TEST(Run, HelpNamesEveryOption) {
  StringOutput console_bytes;
  StringOutput standard_output;
  Console console(console_bytes, {.form = ConsoleForm::kLog});
  RunContext context{fixed_environment({}), console, standard_output};
  EXPECT_EQ(run({"--help"}, context), ExitCode::kSuccess);
  for (const char* option : {"-?", "-F ctlfile", "--quiet", "--check", "--jobs=N", "--help",
                             "--version", "TALVENOR_DRIVE_C"}) {
    // Finds the text anywhere in the help, so wording and order around it may change freely.
    EXPECT_NE(standard_output.text.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(console_bytes.text, "");  // no banner, no screen clearing
}

}  // namespace
}  // namespace talvenor
