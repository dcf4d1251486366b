/*
 * Feeds control text to the reader and checks the RunSettings, the notes and the noted line
 * numbers that result. Many tests use read_control_text, which feeds one reader everything and
 * finishes it; others drive a ControlTextReader themselves, for instance to choose the piece size
 * or to collect notes, and two read a file from disk. The reader changes the settings it was given
 * in place, so cases that must not affect each other start from fresh ones. Results are looked at
 * after finish, because a last line without a line feed is applied only there.
 */
#include "control/control_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "temp_tree.h"

namespace talvenor {
namespace {

// Starts from default settings, so the result differs from the defaults only by what the text did.
RunSettings read(std::string_view text) {
  RunSettings s;
  read_control_text(s, text);
  return s;
}

using Colours = std::array<std::uint16_t, 11>;

// Gathers the eleven numbers so that one comparison also catches a keyword that set the wrong
// slot. The background and the footer are not part of it.
Colours colour_numbers(const RunSettings& s) {
  Colours numbers{};
  for (std::size_t n = 0; n < numbers.size(); ++n) numbers[n] = s.colours[n].colour_number;
  return numbers;
}

using Sets = std::array<std::string, 4>;

TEST(ControlFile, WorkedExamplesInOrder) {
  RunSettings s = read(
      "; settings for the weekly bulletin\n"
      "PATH c:/qbbs/txtfiles/files\\\n"
      "title    New files on this board   ; shown centred\n"
      "COLOR3\n"
      "COLOR10 12@\n"
      "COLOR1 yellow\n"
      "DOWNLOADSEC 64001\n"
      "SEARCHSEC\n"
      "TEMPLATESECFLAGS x-x----- ------x-\n"
      "DOWNLOADSECFLAGS X------- XX\n"
      "FILESPECS *.zip *.arc\n"
      "FILESPECS *.lzh@*.pak\n"
      "COLOUR1 3\n");
  // Slashes are turned into backslashes before one trailing backslash is dropped; the letters keep
  // their case.
  EXPECT_EQ(s.bulletin_path, "c:\\qbbs\\txtfiles\\files");
  // The line is cut at its semicolon first, and the blanks left before the cut are then trimmed.
  EXPECT_EQ(s.title, "New files on this board");
  // The line feed becomes the blank that the keyword needs, and with no value COLOR3 gets its
  // fallback 15, not its default 14.
  EXPECT_EQ(s.colours[3].colour_number, 15);
  // The @ separates tokens as a blank does, so "12@" yields the token 12.
  EXPECT_EQ(s.colours[10].colour_number, 12);
  // "yellow" has no digits and reads as 0. The later COLOUR1 line matches no keyword; otherwise
  // this would be 3.
  EXPECT_EQ(s.colours[1].colour_number, 0);
  EXPECT_TRUE(s.download.level_filter_on);
  // 64001 is one above the highest level, so the fallback 5 is taken, as for the SEARCHSEC line
  // without a value.
  EXPECT_EQ(s.download.min_level, 5);
  EXPECT_TRUE(s.search.level_filter_on);
  EXPECT_EQ(s.search.min_level, 5);
  // The level and the flags of one filter have separate switches, and TEMPLATESECFLAGS turns on
  // only the second.
  EXPECT_FALSE(s.template_filter.level_filter_on);
  EXPECT_TRUE(s.template_filter.flag_filter_on);
  EXPECT_EQ(s.template_filter.flag_sets, (Sets{"X-X-----", "------X-", "--------", "--------"}));
  EXPECT_TRUE(s.download.flag_filter_on);
  // "XX" is not eight characters long, so its slot holds no flags; the slots after it are filled
  // the same way because no tokens are left.
  EXPECT_EQ(s.download.flag_sets, (Sets{"X-------", "--------", "--------", "--------"}));
  EXPECT_FALSE(s.search.flag_filter_on);
  EXPECT_EQ(s.file_specs.specs, (std::vector<std::string>{"*.ZIP", "*.ARC", "*.LZH", "*.PAK"}));
}

// An empty text, one of comments and blank lines, and one with Ctrl-Z ahead of its first keyword
// must all leave the defaults as they are.
TEST(ControlFile, DefaultsWithoutKeywords) {
  for (std::string_view text : {"", "; only a comment\n\n   \n\t\n",
                                "\x1a"
                                "PATH X\n"}) {
    RunSettings s = read(text);
    EXPECT_EQ(s.bulletin_path, "BULLET01");
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(colour_numbers(s), (Colours{4, 15, 14, 14, 10, 15, 10, 14, 10, 5, 10}));
    EXPECT_EQ(s.background, 0);
    EXPECT_EQ(s.footer_colour.colour_number, 3);
    EXPECT_FALSE(s.download.level_filter_on || s.search.flag_filter_on);
    EXPECT_EQ(s.file_specs.count(), 0u);
  }
}

TEST(ControlFile, ColourFallbacksDifferForColor3AndColor10) {
  RunSettings s = read(
      "COLOR0\nCOLOR1\nCOLOR2\nCOLOR3\nCOLOR4\nCOLOR5\nCOLOR6\nCOLOR7\nCOLOR8\nCOLOR9\nCOLOR10\n"
      "BACKGROUND\n");
  // COLOR1 is compared before COLOR10, and only the blank that ends each table word keeps COLOR10
  // from matching it.
  EXPECT_EQ(colour_numbers(s), (Colours{4, 15, 14, 15, 10, 15, 10, 14, 10, 5, 11}));
  EXPECT_EQ(s.background, 0);
}

// Each line read alone into fresh settings; `check` inspects the result.
struct LineCase {
  // A std::string rather than a C string, so that a row can hold a NUL byte.
  std::string text;
  std::function<void(const RunSettings&)> check;
};

// Colours keep the low 16 bits, so 65537 becomes 1 and -1 becomes 65535. Levels are checked for
// range before any cut: 65546 would cut to 10 but gives the fallback 5. Where a row expects a
// default, its keyword did not match: COLOR11 is not COLOR1, and a bare COLOR3 at the end of the
// text has no line feed to stand for its blank.
TEST(ControlFile, SingleLines) {
  const LineCase cases[] = {
      {"color10 9\n", [](auto& s) { EXPECT_EQ(s.colours[10].colour_number, 9); }},
      {"  \tCOLOR2\t7\n", [](auto& s) { EXPECT_EQ(s.colours[2].colour_number, 7); }},
      {"COLOR11 3\n", [](auto& s) { EXPECT_EQ(s.colours[1].colour_number, 15); }},
      {"COLOR1 -1\n", [](auto& s) { EXPECT_EQ(s.colours[1].colour_number, 65535); }},
      {"COLOR1 12abc\n", [](auto& s) { EXPECT_EQ(s.colours[1].colour_number, 12); }},
      {"COLOR1 65537\n", [](auto& s) { EXPECT_EQ(s.colours[1].colour_number, 1); }},
      {"BACKGROUND 9 3\n", [](auto& s) { EXPECT_EQ(s.background, 9); }},
      {"DOWNLOADSEC 64000\n", [](auto& s) { EXPECT_EQ(s.download.min_level, 64000); }},
      {"DOWNLOADSEC 64001\n", [](auto& s) { EXPECT_EQ(s.download.min_level, 5); }},
      {"DOWNLOADSEC 0\n", [](auto& s) { EXPECT_EQ(s.download.min_level, 0); }},
      {"DOWNLOADSEC x\n", [](auto& s) { EXPECT_EQ(s.download.min_level, 0); }},
      {"DOWNLOADSEC -1\n", [](auto& s) { EXPECT_EQ(s.download.min_level, 5); }},
      {"DOWNLOADSEC 65546\n", [](auto& s) { EXPECT_EQ(s.download.min_level, 5); }},
      {"DOWNLOADSEC\n",
       [](auto& s) {
         // The keyword turns the filter on even when no level follows it.
         EXPECT_TRUE(s.download.level_filter_on);
         EXPECT_EQ(s.download.min_level, 5);
       }},
      {"TEMPLATESEC 20\n",
       [](auto& s) {
         // The three level keywords share one routine, and the member pointer in the keyword table
         // picks the filter; the download filter must therefore stay off here.
         EXPECT_TRUE(s.template_filter.level_filter_on);
         EXPECT_EQ(s.template_filter.min_level, 20);
         EXPECT_FALSE(s.download.level_filter_on);
       }},
      {"SEARCHSECFLAGS\n",
       [](auto& s) {
         EXPECT_TRUE(s.search.flag_filter_on);
         EXPECT_EQ(s.search.flag_sets, (Sets{"--------", "--------", "--------", "--------"}));
       }},
      {"SEARCHSECFLAGS x------ X--------  -------x A-B-C-D- ZZZZZZZZ\n",
       [](auto& s) {
         // The first set has seven characters and the second nine, so both become dashes. The
         // double blank makes no empty token, and the fifth set has no slot left and is dropped.
         EXPECT_EQ(s.search.flag_sets, (Sets{"--------", "--------", "-------X", "A-B-C-D-"}));
       }},
      {"PATH c:/bbs/\n", [](auto& s) { EXPECT_EQ(s.bulletin_path, "c:\\bbs"); }},
      {"PATH \\\n", [](auto& s) { EXPECT_EQ(s.bulletin_path, ""); }},
      {"PATH\n", [](auto& s) { EXPECT_EQ(s.bulletin_path, ""); }},
      {"PATH C:\\My Files@Home\\b  \n",
       [](auto& s) { EXPECT_EQ(s.bulletin_path, "C:\\My Files@Home\\b"); }},
      {"PATH " + std::string(78, 'a') + "\\bcdefghijk\n",
       [](auto& s) { EXPECT_EQ(s.bulletin_path, std::string(78, 'a')); }},
      {"TITLE " + std::string(75, 't') + "\n",
       [](auto& s) { EXPECT_EQ(s.title, std::string(70, 't')); }},
      {"TITLE a;b\n", [](auto& s) { EXPECT_EQ(s.title, "a"); }},
      {"TITLE a\tb @c\n", [](auto& s) { EXPECT_EQ(s.title, "a b @c"); }},
      {"TITLE\n", [](auto& s) { EXPECT_EQ(s.title, ""); }},
      {"FILESPECS verylongname.extension\n",
       [](auto& s) {
         // Patterns are upper-cased but not held to the DOS 8.3 form.
         EXPECT_EQ(s.file_specs.specs, std::vector<std::string>{"VERYLONGNAME.EXTENSION"});
       }},
      {"FILESPECS *.zip *.zip\n",
       [](auto& s) {
         // Duplicates are kept, and each takes one of the list's places.
         EXPECT_EQ(s.file_specs.specs, (std::vector<std::string>{"*.ZIP", "*.ZIP"}));
       }},
      {"COLOR1 3", [](auto& s) { EXPECT_EQ(s.colours[1].colour_number, 3); }},  // no final LF
      {"COLOR3", [](auto& s) { EXPECT_EQ(s.colours[3].colour_number, 14); }},   // bare, no LF
      {"COLOR3\r\n", [](auto& s) { EXPECT_EQ(s.colours[3].colour_number, 15); }},
      {"COLOR1\t3", [](auto& s) { EXPECT_EQ(s.colours[1].colour_number, 3); }},
      {"COLOR1 3\rCOLOR2 4\n",  // CR is dropped everywhere, so this is one line
       [](auto& s) { EXPECT_EQ(s.colours[1].colour_number, 3); }},
      {"COLOR1 3\x1a\nCOLOR2 4\n",
       [](auto& s) {
         // Ctrl-Z ends the file but does not discard the text collected before it; finish applies
         // that as the last line.
         EXPECT_EQ(s.colours[1].colour_number, 3);
         EXPECT_EQ(s.colours[2].colour_number, 14);
       }},
      {std::string("COLOR1 7\0\nCOLOR2 8\n", 19),  // a NUL ends the line it stands in
       [](auto& s) {
         // The explicit length 19 keeps the NUL in the string. The reader still collects up to the
         // line feed and cuts at the NUL only when it applies the piece, so COLOR2 is read as a
         // line of its own.
         EXPECT_EQ(s.colours[1].colour_number, 7);
         EXPECT_EQ(s.colours[2].colour_number, 8);
       }},
      {"TITLE caf\xe9 \xb0\xb1\n", [](auto& s) { EXPECT_EQ(s.title, "caf\xe9 \xb0\xb1"); }},
  };
  for (const LineCase& c : cases) {
    // The expectations sit in the lambdas above, so a failure needs this trace to name the text it
    // belongs to.
    SCOPED_TRACE(c.text);
    c.check(read(c.text));
  }
}

TEST(ControlFile, LaterLinesReplaceButPatternsAccumulate) {
  RunSettings s = read(
      "DOWNLOADSECFLAGS X------- X------- X------- X-------\n"
      "DOWNLOADSECFLAGS -X------\n"
      "TITLE first\nTITLE second\n");
  // A later line fills all four slots again: those it does not name become dashes and do not keep
  // the sets of the earlier line.
  EXPECT_EQ(s.download.flag_sets, (Sets{"-X------", "--------", "--------", "--------"}));
  EXPECT_EQ(s.title, "second");

  std::string forty;
  // Four lines of ten patterns, numbered *.0 to *.39.
  for (int line = 0; line < 4; ++line) {
    forty += "FILESPECS";
    for (int i = 0; i < 10; ++i) forty += " *." + std::to_string(line * 10 + i);
    forty += "\n";
  }
  RunSettings p = read(forty);
  // The limit of 30 holds across lines: the first three fill the list and the fourth adds nothing.
  // The count is asserted because front and back need a list that is not empty.
  ASSERT_EQ(p.file_specs.count(), 30u);
  EXPECT_EQ(p.file_specs.specs.front(), "*.0");
  EXPECT_EQ(p.file_specs.specs.back(), "*.29");
}

// FILESPECS adds to its list, so a line applied twice would double the count; a keyword that
// replaces its value would hide that.
TEST(ControlFile, LastLineAppliedOnceWithOrWithoutLineFeed) {
  struct Case {
    const char* text;
    std::size_t file_specs;
  } cases[] = {
      {"FILESPECS *.A *.B\n", 2},
      {"FILESPECS *.A *.B", 2},
      {"FILESPECS *.A\nFILESPECS *.B", 2},
      {"FILESPECS *.A *.B\r\n\x1a", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text).file_specs.count(), c.file_specs) << c.text;
  // The last set ends with the text itself, with no blank or line feed behind it.
  RunSettings s = read("DOWNLOADSECFLAGS XXXXXXXX -X------ --X----- ---X----");
  EXPECT_EQ(s.download.flag_sets, (Sets{"XXXXXXXX", "-X------", "--X-----", "---X----"}));
}

TEST(ControlFile, PiecesOfAnySizeReadAsTheWhole) {
  // Holds a line longer than one 511-character piece, a carriage return before a line feed, and a
  // Ctrl-Z with a further line behind it.
  const std::string text =
      "TITLE " + std::string(600, 'x') + "\r\nFILESPECS *.A\nCOLOR2 7\x1a" + "COLOR3 1\n";
  RunSettings whole = read(text);
  // Size 1 puts a boundary between all neighbouring bytes, while 510 to 512 fall just around the
  // reader's own limit. That limit counts the characters collected, so the size of a feed must not
  // move it.
  for (std::size_t size : {1u, 2u, 510u, 511u, 512u}) {
    RunSettings s;
    ControlTextReader reader(s);
    for (std::size_t pos = 0; pos < text.size(); pos += size) {
      // False means that Ctrl-Z was met; read_control_file stops its loop on the same result.
      if (!reader.feed(std::string_view(text).substr(pos, size))) break;
    }
    reader.finish();
    EXPECT_EQ(s.title, whole.title) << size;
    EXPECT_EQ(s.file_specs.specs, whole.file_specs.specs) << size;
    EXPECT_EQ(colour_numbers(s), colour_numbers(whole)) << size;
  }
  // Checked against fixed numbers too, because the comparisons above would also pass if both
  // readings were wrong in the same way.
  EXPECT_EQ(whole.colours[2].colour_number, 7);
  EXPECT_EQ(whole.colours[3].colour_number, 14);  // after Ctrl-Z
}

TEST(ControlFile, LongLinesAreReadInPiecesOf511) {
  // 600 characters: a piece of 511, then one of 89 that holds a keyword.
  std::string line = "TITLE " + std::string(505, 'x') + "COLOR5 9 " + std::string(80, 'y') + "\n";
  // "TITLE " and 505 x's fill the first piece exactly (6 + 505 = 511), so COLOR5 begins the
  // second. Its 9 + 80 = 89 characters and the line feed make up the 601.
  ASSERT_EQ(line.size(), 601u);
  RunSettings s = read(line);
  // The title comes from the first piece alone and is cut from 505 characters to 70.
  EXPECT_EQ(s.title, std::string(70, 'x'));
  // Only the first token counts as the value, so the y's after the 9 do no harm.
  EXPECT_EQ(s.colours[5].colour_number, 9);

  // Exactly 511 characters before the line feed: the LF alone is a second,
  // empty line.
  RunSettings t = read("COLOR5 8" + std::string(503, ' ') + "\nCOLOR6 7\n");
  EXPECT_EQ(t.colours[5].colour_number, 8);
  EXPECT_EQ(t.colours[6].colour_number, 7);

  // 1,048,576 characters without a line feed make 2052 full pieces and a rest of 4. None matches a
  // keyword, and COLOR4 must still be seen as the start of a new line.
  RunSettings big = read(std::string(1 << 20, 'z') + "\nCOLOR4 1\n");
  EXPECT_EQ(big.colours[4].colour_number, 1);
}

TEST(ControlFile, OpensThroughTheDosPathLayer) {
  testing::TempTree tree;
  // Created in lower case and asked for in upper case below, so the name has to be resolved as a
  // DOS path; on a host that distinguishes case, the name as given would not open.
  tree.file("my.ctl", "TITLE found it\n");
  EnvLookup env = fixed_environment({});
  RunSettings s;
  // An empty StageResult means success; a value is the failure.
  EXPECT_FALSE(read_control_file(s, tree.root() + "/MY.CTL", env).has_value());
  EXPECT_EQ(s.title, "found it");

  StageResult missing = read_control_file(s, tree.root() + "/NONE.CTL", env);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->code, ExitCode::kFile);
  EXPECT_EQ(missing->route, Route::kStdout);
  // The text repeats the name as it was asked for; the reason is kept apart from it in the result.
  EXPECT_EQ(missing->text, "Error Opening Control File - " + tree.root() + "/NONE.CTL.\n");
}

}  // namespace
}  // namespace talvenor

namespace talvenor {
namespace {

// What the dry run says of lines the DOS reading passes over or bends; the
// settings themselves stay as the reading makes them.
TEST(ControlNotes, LinesPassedOverOrBent) {
  struct Case {
    std::string text;
    // The expected texts in the order they are made; empty where the reading bends nothing.
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"PATH C:\\X\n; a comment\n\nTITLE Weekly\n", {}},
      {"FILESPEC *.ARJ\n", {"Line 1: FILESPEC *.ARJ is no keyword; the line is passed over."}},
      {"\n\nDOWNLOADSEC 1O\n",
       {"Line 3: DOWNLOADSEC 1O has characters after its number; taken as 1."}},
      {"COLOR1 yellow\n", {"Line 1: COLOR1 yellow is no number; taken as 0."}},
      {"COLOR2 16\nBACKGROUND 9\n",
       {"Line 1: COLOR2 16 is no colour (0 to 15); it is kept as 16.",
        "Line 2: BACKGROUND 9 is no colour (0 to 7); it is kept as 9."}},
      {"SEARCHSEC 70000\n", {"Line 1: SEARCHSEC 70000 is out of range (0 to 64000); taken as 5."}},
      // The line feed is a blank to the reading, so only a last line
      // without one lacks the keyword's blank.
      {"TEMPLATESEC\n", {"Line 1: TEMPLATESEC has no level; taken as 5."}},
      {"TITLE x\nTEMPLATESEC", {"Line 2: TEMPLATESEC is no keyword; the line is passed over."}},
      {"DOWNLOADSECFLAGS X------- XX\n",
       {"Line 1: DOWNLOADSECFLAGS set 2 \"XX\" is not 8 characters; taken as --------."}},
      // Two notes on one line, then a line long enough to apply in two
      // pieces: each line is one noted line to --strict.
      {"DOWNLOADSECFLAGS XX YY\n" + std::string(600, 'Q') + "\n",
       {"Line 1: DOWNLOADSECFLAGS set 1 \"XX\" is not 8 characters; taken as --------.",
        "Line 1: DOWNLOADSECFLAGS set 2 \"YY\" is not 8 characters; taken as --------.",
        "Line 2: " + std::string(511, 'Q') + " is no keyword; the line is passed over.",
        "Line 2: " + std::string(89, 'Q') + " is no keyword; the line is passed over."}},
      {"AREAFILE C:\\RA\\FILES.RA\n", {}},
      {"AREAFILE   \nAREAFILE \\\n",
       {"Line 1: AREAFILE names no file; the line is passed over.",
        "Line 2: AREAFILE names no file; the line is passed over."}},
  };
  for (const Case& c : cases) {
    RunSettings with_notes;
    ControlNotes notes;
    ControlTextReader reader(with_notes, &notes);
    reader.feed(c.text);
    reader.finish();
    EXPECT_EQ(notes.kept, c.notes) << c.text;
    // Read again without notes: checking a value may only report on it, so the settings must come
    // out the same.
    RunSettings without;
    read_control_text(without, c.text);
    EXPECT_EQ(with_notes.download.min_level, without.download.min_level) << c.text;
    EXPECT_EQ(with_notes.colours[1].colour_number, without.colours[1].colour_number) << c.text;
    // The lines noted, once each and in order, with or without the texts.
    std::vector<std::size_t> lines;
    for (const std::string& note : c.notes) {
      std::size_t line = std::stoul(note.substr(5));
      // A line with two bad sets, or one applied in two pieces, has several notes but counts once.
      // Comparing with the last number is enough because notes come in line order.
      if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    // This reader had no ControlNotes; the line numbers are recorded all the same.
    EXPECT_EQ(without.noted_lines.first, lines) << c.text;
    EXPECT_EQ(without.noted_lines.count, lines.size()) << c.text;
    EXPECT_EQ(with_notes.noted_lines.first, lines) << c.text;
  }
  RunSettings settings;
  ControlNotes notes;
  ControlTextReader reader(settings, &notes);
  std::string many = "FILESPECS";
  // One pattern more than the list holds. The reading stops at the first one too many, so a longer
  // line would still give a single note.
  for (int i = 1; i <= 31; ++i) many += " P" + std::to_string(i);
  reader.feed(many + "\n");
  reader.finish();
  EXPECT_EQ(notes.kept,
            std::vector<std::string>{"Line 1: FILESPECS P31 is past the 30th pattern; it "
                                     "and those after it are passed over."});
}

// A control file of many lines that are no keyword, read from disk as a
// run reads it: the notes kept stop at the first thousand, and the rest are
// only counted, so their memory does not grow with the file.
TEST(ControlNotes, KeepsTheFirstThousandAndCountsTheRest) {
  testing::TempTree tree;
  constexpr std::size_t kLines = 250000;
  std::string text = "TITLE kept\n";
  // The running number makes each note distinct, so the first and last kept show which ones they
  // are.
  for (std::size_t i = 0; i < kLines; ++i) text += "BOGUS" + std::to_string(i) + "\n";
  text += "COLOR4 1\n";
  tree.file("BIG.CTL", text);
  RunSettings settings;
  ControlNotes notes;
  // The empty braces pass the default verdict. The text is far larger than the 4096-byte read
  // buffer, so lines are also split between reads.
  ASSERT_FALSE(read_control_file(settings, tree.path("BIG.CTL"), fixed_environment({}), {}, &notes)
                   .has_value());
  EXPECT_EQ(notes.kept.size(), ControlNotes::kKept);
  EXPECT_EQ(notes.more, kLines - ControlNotes::kKept);
  EXPECT_EQ(notes.count(), kLines);
  EXPECT_EQ(notes.kept.front(), "Line 2: BOGUS0 is no keyword; the line is passed over.");
  EXPECT_EQ(notes.kept.back(), "Line 1001: BOGUS999 is no keyword; the line is passed over.");
  // The lines after the notes kept still apply.
  EXPECT_EQ(settings.title, "kept");
  EXPECT_EQ(settings.colours[4].colour_number, 1);
}

// STRICT is matched as every keyword is; its value does not matter.
TEST(ControlFile, StrictKeyword) {
  // STRICTLY fails on the blank that ends the table word, and in "TITLE STRICT" the word is a
  // value, since a keyword is looked for only at the start of a line.
  const std::pair<const char*, bool> cases[] = {
      {"STRICT\n", true},        {"strict\n", true},    {"  Strict 0\n", true},
      {"STRICT no\n", true},     {"STRICTLY\n", false}, {"; STRICT\n", false},
      {"STRICT", false},  // a last line without a line feed lacks the keyword's blank
      {"TITLE STRICT\n", false},
  };
  for (const auto& [text, strict] : cases) {
    // Fresh for each row: no keyword sets strict back to false, so a shared object would carry it
    // into the rows that expect false.
    RunSettings settings;
    read_control_text(settings, text);
    EXPECT_EQ(settings.strict, strict) << text;
  }
}

// A control file of any length keeps at most NotedLines::kKept line
// numbers, and counts every noted line.
TEST(ControlFile, NotedLinesAreBounded) {
  RunSettings settings;
  ControlTextReader reader(settings);
  // Goes past the limit so that the count of lines and the size of the kept list must differ.
  const std::size_t lines = NotedLines::kKept + 234;
  for (std::size_t i = 0; i < lines; ++i) reader.feed("TYPO\n");
  reader.finish();
  EXPECT_EQ(settings.noted_lines.count, lines);
  ASSERT_EQ(settings.noted_lines.first.size(), NotedLines::kKept);
  EXPECT_EQ(settings.noted_lines.first.front(), 1u);
  // The earliest lines are kept, not the latest, so the list ends at kKept itself.
  EXPECT_EQ(settings.noted_lines.first.back(), NotedLines::kKept);
}

}  // namespace
}  // namespace talvenor

namespace talvenor {
namespace {

// NEWFILES, NEWPATH and EXCLUDE: what each value gives, and the note of
// every value out of range.
TEST(ControlFile, NewFilesAndExclusions) {
  struct Case {
    const char* text;
    // nullopt stands for no new-files bulletin.
    std::optional<std::uint16_t> days;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> excluded;  // position, line
    std::vector<std::string> notes;
  };
  const std::string no_days = "is no number of days (1 to 3650); no new-files bulletin is written.";
  const std::string no_range =
      "is no record number or range (n or n-m, 1 <= n <= m <= 65535); it is passed over.";
  // These keywords take plain digits only: 7d, -7 and +4 are refused, where DOWNLOADSEC would read
  // 1O as 1. Leading zeros are allowed. A number is given up as soon as it passes its limit, so
  // twenty nines cannot overflow.
  const Case cases[] = {
      {"NEWFILES 14\n", 14, {}, {}},
      {"newfiles 0014\n", 14, {}, {}},
      {"NEWFILES 1\n", 1, {}, {}},
      {"NEWFILES 3650\n", 3650, {}, {}},
      {"NEWFILES 3651\n", std::nullopt, {}, {"Line 1: NEWFILES 3651 " + no_days}},
      {"NEWFILES 0\n", std::nullopt, {}, {"Line 1: NEWFILES 0 " + no_days}},
      {"NEWFILES -7\n", std::nullopt, {}, {"Line 1: NEWFILES -7 " + no_days}},
      {"NEWFILES 7d\n", std::nullopt, {}, {"Line 1: NEWFILES 7d " + no_days}},
      {"NEWFILES 99999999999999999999\n",
       std::nullopt,
       {},
       {"Line 1: NEWFILES 99999999999999999999 " + no_days}},
      {"NEWFILES\n",
       std::nullopt,
       {},
       {"Line 1: NEWFILES has no number of days (1 to 3650); no new-files bulletin is "
        "written."}},
      // The last line counts, as for every keyword.
      {"NEWFILES 7\nNEWFILES x\n", std::nullopt, {}, {"Line 2: NEWFILES x " + no_days}},
      {"NEWFILES x\nNEWFILES 7\n", 7, {}, {"Line 1: NEWFILES x " + no_days}},
      {"EXCLUDE 3 7 12-15\n",
       std::nullopt,
       {{2, 0}, {3, 1}, {4, 0}, {7, 1}, {11, 0}, {12, 1}, {15, 1}, {16, 0}},
       {}},
      // Lines add up; a record keeps the first line that names it.
      {"EXCLUDE 003\nEXCLUDE 2-4\n", std::nullopt, {{2, 2}, {3, 1}, {4, 2}}, {}},
      {"EXCLUDE 65535 1-1\n", std::nullopt, {{1, 1}, {65535, 1}}, {}},
      {"EXCLUDE +4 3-2 0 65536 x 1- -5 5@6\n",
       std::nullopt,
       {{4, 0}, {5, 1}, {6, 1}},
       {"Line 1: EXCLUDE +4 " + no_range, "Line 1: EXCLUDE 3-2 " + no_range,
        "Line 1: EXCLUDE 0 " + no_range, "Line 1: EXCLUDE 65536 " + no_range,
        "Line 1: EXCLUDE x " + no_range, "Line 1: EXCLUDE 1- " + no_range,
        "Line 1: EXCLUDE -5 " + no_range}},
  };
  for (const Case& c : cases) {
    RunSettings s;
    ControlNotes notes;
    ControlTextReader reader(s, &notes);
    reader.feed(c.text);
    reader.finish();
    // NEWFILES clears the days before it looks at its value, so a bad line after a good one takes
    // the bulletin back.
    EXPECT_EQ(s.new_files_days, c.days) << c.text;
    for (auto [position, line] : c.excluded) {
      // A refused token does not spoil its line: after seven of them, 5@6 still excludes records 5
      // and 6.
      EXPECT_EQ(s.excluded_on_line(position), line) << c.text << " record " << position;
    }
    EXPECT_EQ(notes.kept, c.notes) << c.text;
  }
  RunSettings none;
  read_control_text(none, "PATH X\n");
  // The table of records is set up only by the first valid EXCLUDE token; without it the lookup
  // must still answer 0.
  EXPECT_TRUE(none.exclude_lines.empty());
  EXPECT_EQ(none.excluded_on_line(1), 0u);

  RunSettings paths;
  read_control_text(paths, "PATH C:\\TXT\\FILES\nNEWPATH c:/txt/new/\n");
  // NEWPATH goes through the same path handling as PATH but sets its own field.
  EXPECT_EQ(paths.new_path, "c:\\txt\\new");
}

}  // namespace
}  // namespace talvenor
