/*
 * Runs parse_command_line over tables of argument lists and compares what comes back. The DOS
 * rules are reached through that public function, so each row also passes the step that takes the
 * long options out. The first table covers the DOS words alone, the second the long options mixed
 * with them, and the third the hint given for an option whose value lacks its '='. Each row is
 * labelled with its words in brackets, so a failure shows which input caused it.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

// The messages are spelled out here again, bell and odd punctuation included, so that a change to
// the parser's wording fails the tests.
constexpr char kTooMany[] = "\n\aError:  Invalid Number of Arguments.\n";
constexpr char kInvalid[] = "\n\aError: Invalid Arguments in Command Line.\n";
constexpr char kMissing[] = "\n\aError:  Filename Argument is Missing!.\n";

TEST(CommandLine, Table) {
  struct Case {
    std::vector<std::string> args;
    CommandLine expected;
  };
  // Rows with three words expect an empty not_understood, because the count is checked before any
  // word is looked at. The \xe9 row shows that upper-casing leaves bytes outside ASCII as they
  // are.
  const Case cases[] = {
      {{}, UseControlFile{"TALVENOR.CTL", false}},
      {{"-?"}, ShowUsage{}},
      {{"-?", "more"}, ShowUsage{}},  // the second word is not examined
      {{"-?", "a", "b"}, CommandLineError{kTooMany}},
      {{"a", "b", "c"}, CommandLineError{kTooMany}},
      {{"-f", "my.ctl"}, UseControlFile{"MY.CTL", true}},
      {{"-F", "c:\\bbs\\w\xe9x.ctl"}, UseControlFile{"C:\\BBS\\W\xe9X.CTL", true}},
      {{"-F", "-?"}, UseControlFile{"-?", true}},
      {{"-F", "a-very-long-control-file-name.ctl"},
       UseControlFile{"A-VERY-LONG-CONTROL-FILE-NAME.CTL", true}},
      {{"-F"}, CommandLineError{kMissing}},
      {{"-f"}, CommandLineError{kMissing}},
      {{"-x"}, CommandLineError{kInvalid, "-x"}},
      {{"/F", "my.ctl"}, CommandLineError{kInvalid, "/F"}},
      {{"-Fmy.ctl"}, CommandLineError{kInvalid, "-Fmy.ctl"}},
      {{"-??"}, CommandLineError{kInvalid, "-??"}},
      {{"my.ctl", "-?"}, CommandLineError{kInvalid, "my.ctl"}},
      {{"-F", "a.ctl"}, UseControlFile{"A.CTL", true}},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const auto& a : c.args) words += "[" + a + "]";
    CommandLine got = parse_command_line(c.args).dos;
    // This must stop the test on a mismatch: the std::get calls below would throw if the expected
    // value held another alternative. For ShowUsage, which has no fields, it is the whole
    // comparison.
    ASSERT_EQ(got.index(), c.expected.index()) << words;
    if (auto* use = std::get_if<UseControlFile>(&got)) {
      EXPECT_EQ(use->name, std::get<UseControlFile>(c.expected).name) << words;
      EXPECT_EQ(use->switched, std::get<UseControlFile>(c.expected).switched) << words;
    }
    if (auto* err = std::get_if<CommandLineError>(&got)) {
      EXPECT_EQ(err->text, std::get<CommandLineError>(c.expected).text) << words;
      EXPECT_EQ(err->not_understood, std::get<CommandLineError>(c.expected).not_understood)
          << words;
    }
  }
}

TEST(CommandLine, LongOptionsComeOutFirst) {
  struct Case {
    std::vector<std::string> args;
    HostOptions options;
    // Options count even when the DOS words are wrong, as in the --version row. The limit of two
    // applies to what is left: "--check --quiet -?" leaves one word and passes, while "--quiet a b
    // c" leaves three and fails. A refused --jobs value leaves jobs unset and the word among the
    // DOS words; 99999999999 is all digits but overflows a 32-bit unsigned.
    CommandLine dos;
  } cases[] = {
      {{"--help"}, {.help = true}, UseControlFile{"TALVENOR.CTL", false}},
      {{"--version", "-x"}, {.version = true}, CommandLineError{kInvalid}},
      {{"--quiet", "-F", "a.ctl"}, {.quiet = true}, UseControlFile{"A.CTL", true}},
      {{"-F", "--help"}, {}, UseControlFile{"--HELP", true}},  // a file name
      {{"-f", "--quiet", "--check"}, {.check = true}, UseControlFile{"--QUIET", true}},
      {{"--check", "--quiet", "-?"}, {.quiet = true, .check = true}, ShowUsage{}},
      {{"--jobs=8"}, {.jobs = 8}, UseControlFile{"TALVENOR.CTL", false}},
      {{"--jobs=0"}, {}, CommandLineError{kInvalid}},
      {{"--jobs="}, {}, CommandLineError{kInvalid}},
      {{"--jobs=-2"}, {}, CommandLineError{kInvalid}},
      {{"--jobs=3x"}, {}, CommandLineError{kInvalid}},
      {{"--jobs=99999999999"}, {}, CommandLineError{kInvalid}},
      {{"--colour"}, {}, CommandLineError{kInvalid}},
      {{"--quiet", "a", "b", "c"}, {.quiet = true}, CommandLineError{kTooMany}},
      {{"-F"}, {}, CommandLineError{kMissing}},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const auto& a : c.args) words += "[" + a + "]";
    ParsedCommandLine got = parse_command_line(c.args);
    EXPECT_EQ(got.options.help, c.options.help) << words;
    EXPECT_EQ(got.options.version, c.options.version) << words;
    EXPECT_EQ(got.options.quiet, c.options.quiet) << words;
    EXPECT_EQ(got.options.check, c.options.check) << words;
    EXPECT_EQ(got.options.jobs, c.options.jobs) << words;
    ASSERT_EQ(got.dos.index(), c.dos.index()) << words;
    if (auto* use = std::get_if<UseControlFile>(&got.dos)) {
      EXPECT_EQ(use->name, std::get<UseControlFile>(c.dos).name) << words;
    }
    if (auto* err = std::get_if<CommandLineError>(&got.dos)) {
      // Only the text is compared: the rows leave not_understood empty, though the parser fills it
      // for an invalid word such as "-x".
      EXPECT_EQ(err->text, std::get<CommandLineError>(c.dos).text) << words;
    }
  }
}

// A long option that takes a value, given with a blank instead of '=':
// the error names it with how it is written.
TEST(CommandLine, ValueOptionWithoutEquals) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
    const char* not_understood;
    // Empty when no hint is expected. With at most two DOS words, only the first word not
    // understood can earn one, so "-x --dosbox" gets none. With more, any word can: "-F a.ctl
    // --dosbox b.conf" leaves four, and the hint also fills not_understood, which the count error
    // had left empty.
    const char* written_as;
  } cases[] = {
      {{"--dosbox", "/srv/bbs/dosbox.conf"}, kInvalid, "--dosbox", "--dosbox=FILE"},
      {{"--jobs", "4"}, kInvalid, "--jobs", "--jobs=N"},
      {{"--quiet", "--jobs"}, kInvalid, "--jobs", "--jobs=N"},
      {{"-F", "a.ctl", "--dosbox", "b.conf"}, kTooMany, "--dosbox", "--dosbox=FILE"},
      {{"-x", "--dosbox"}, kInvalid, "-x", ""},  // the first word not understood
      {{"", "--jobs"}, kInvalid, "", ""},        // an empty word is the first too
      {{"--dosbox="}, kInvalid, "--dosbox=", ""},
      {{"--jobs=0"}, kInvalid, "--jobs=0", ""},
      {{"-F", "--dosbox"}, nullptr, "", ""},  // a file name
  };
  for (const Case& c : cases) {
    std::string words;
    for (const auto& a : c.args) words += "[" + a + "]";
    ParsedCommandLine got = parse_command_line(c.args);
    // Points into got, and is null when the words parsed without an error, which a row with a null
    // text expects.
    const auto* error = std::get_if<CommandLineError>(&got.dos);
    if (c.text == nullptr) {
      EXPECT_EQ(error, nullptr) << words;
      continue;
    }
    ASSERT_NE(error, nullptr) << words;
    EXPECT_EQ(error->text, c.text) << words;
    EXPECT_EQ(error->not_understood, c.not_understood) << words;
    EXPECT_EQ(error->written_as, c.written_as) << words;
  }
  // The second table does not compare strict, so it is checked here.
  EXPECT_TRUE(parse_command_line({"--strict"}).options.strict);
}

}  // namespace
}  // namespace talvenor
