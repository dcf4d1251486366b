/*
 * Feeds small description lists to DescriptionListReader and compares what reaches a recording
 * sink with what each list should give. The first test runs a table of cases, each read whole,
 * byte by byte and in sevens, so the state carried from one feed() to the next is tried along with
 * the parsing. The others cover the two ways a sink turns a file line down, wants() and the result
 * of file_line(), and a long run whose sink keeps only counts. Each reading has its own sink and
 * reader and ends with finish().
 */
#include "census/description_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvenor {
namespace {

// Every file line with its description, wanted or not as `wanted` says.
struct Collected : DescriptionSink {
  // In list order with repeats kept, so a name listed twice makes two entries. Each Description
  // holds the first line, then the continuations.
  std::vector<std::pair<std::string, Description>> files;
  // One whole name, compared exactly. Its file line is still recorded; only what follows it is
  // refused.
  std::string unwanted;  // names whose continuations are refused
  bool file_line(std::string_view name, std::string_view first) override {
    files.push_back({std::string(name), {std::string(first)}});
    return name != unwanted;
  }
  // Relies on the reader calling file_line() first, since back() on an empty vector is undefined.
  // The last entry is the right one because a refused file line gets no continuations.
  void continuation(std::string_view text) override { files.back().second.emplace_back(text); }
};

// A `piece` of 0 hands the text over in one call; any other value cuts it into pieces of that many
// bytes, the last one shorter if the text runs out.
std::vector<std::pair<std::string, Description>> read_all(std::string_view text,
                                                          std::size_t piece = 0) {
  Collected sink;
  DescriptionListReader reader(sink);
  if (piece == 0) {
    reader.feed(text);
  } else {
    for (std::size_t i = 0; i < text.size(); i += piece) {
      if (!reader.feed(text.substr(i, piece))) break;
    }
  }
  // Without this a last line that has no line end, such as the LONE.TXT case, would not be
  // completed.
  reader.finish();
  return sink.files;
}

using Files = std::vector<std::pair<std::string, Description>>;

struct Case {
  const char* what;
  // A std::string because one case holds a NUL byte, at which a C string would end; that case
  // passes its length, 17, for the same reason.
  std::string text;
  Files expected;
};

TEST(DescriptionListReader, ReadsEveryDialect) {
  const std::string blanks13(13, ' ');
  const std::string blanks31(31, ' ');
  const std::string long_text(10000, 'x');
  const std::string long_name(256, 'N');
  // A file line without a description expects one empty string, not an empty Description. In the
  // row on 12 blanks, the short indent loses its own line and also cuts off the bar line below it,
  // which would otherwise count.
  const Case cases[] = {
      {"plain line, CR LF", "PKZ204G.EXE  PKZip 2.04g\r\n", {{"PKZ204G.EXE", {"PKZip 2.04g"}}}},
      {"tab after the name", "a.zip\t\tTabbed\n", {{"a.zip", {"Tabbed"}}}},
      {"download counter", "A.ZIP [12]  Counted\n", {{"A.ZIP", {"Counted"}}}},
      {"counter alone", "A.ZIP [0]\n", {{"A.ZIP", {""}}}},
      {"no counter: letters", "A.ZIP [v2] beta\n", {{"A.ZIP", {"[v2] beta"}}}},
      {"no counter: empty", "A.ZIP [] x\n", {{"A.ZIP", {"[] x"}}}},
      {"no counter: unclosed", "A.ZIP [12\n", {{"A.ZIP", {"[12"}}}},
      {"name only, no line end", "LONE.TXT", {{"LONE.TXT", {""}}}},
      {"marks that begin a name",
       "_X.ZIP a\n#Y b\n~Z c\n(W) d\n",
       {{"_X.ZIP", {"a"}}, {"#Y", {"b"}}, {"~Z", {"c"}}, {"(W)", {"d"}}}},
      {"bar, plus, indent and tab continuations",
       "A.ZIP one\n   | two\n\t+  three\n" + blanks31 + "four\n",
       {{"A.ZIP", {"one", "two", " three", "four"}}}},
      {"a tab alone makes a continuation", "A.ZIP one\n\tnext\n", {{"A.ZIP", {"one", "next"}}}},
      {"13 blanks do, 12 do not",
       "A.ZIP one\n" + blanks13 + "yes\n" + std::string(12, ' ') + "no\n   |lost\n",
       {{"A.ZIP", {"one", "yes"}}}},
      {"at most three continuations",
       "A.ZIP 1\n |2\n |3\n |4\n |5\nB.ZIP b\n",
       {{"A.ZIP", {"1", "2", "3", "4"}}, {"B.ZIP", {"b"}}}},
      {"a comment ends the continuations", "A.ZIP a\n; note\n | orphan\n", {{"A.ZIP", {"a"}}}},
      {"a blank line ends them", "A.ZIP a\n\n | orphan\n", {{"A.ZIP", {"a"}}}},
      {"a continuation before any file line", " | orphan\nA.ZIP a\n", {{"A.ZIP", {"a"}}}},
      {"headers and comments are no file lines",
       "; comment\n*** New uploads ***\n=====\n\nA a\n",
       {{"A", {"a"}}}},
      {"Ctrl-Z ends the text", "A.ZIP a\x1a\nB.ZIP b\n", {{"A.ZIP", {"a"}}}},
      {"control bytes become ?",
       std::string("A.ZIP x\x1b[2Jy\x7fz\0w\n", 17),
       {{"A.ZIP", {"x?[2Jy?z?w"}}}},
      {"8-bit bytes stay", "A.ZIP caf\x82 \xb0\xb1\n", {{"A.ZIP", {"caf\x82 \xb0\xb1"}}}},
      {"trailing blanks and tabs go", "A.ZIP text  \t \n |more \n", {{"A.ZIP", {"text", "more"}}}},
      {"a line of 10,000 characters is cut at 255",
       "A.ZIP " + long_text + "\n |" + long_text + "\n",
       {{"A.ZIP", {std::string(255, 'x'), std::string(255, 'x')}}}},
      {"a name of 256 bytes is passed over with its continuations",
       long_name + " d\n | gone\nB b\n",
       {{"B", {"b"}}}},
      {"a name of 255 bytes is read",
       std::string(255, 'N') + " d\n",
       {{std::string(255, 'N'), {"d"}}}},
      {"a name listed twice gives two file lines", "A a\nA b\n", {{"A", {"a"}}, {"A", {"b"}}}},
      {"a CR inside a line is dropped", "A\rB.ZIP x\ry\n |c\rd\n", {{"AB.ZIP", {"xy", "cd"}}}},
      {"Ctrl-Z in a name", "A.ZIP a\nB\x1a.ZIP b\n", {{"A.ZIP", {"a"}}, {"B", {""}}}},
      {"Ctrl-Z in a continuation", "A.ZIP a\n |b\x1a c\n", {{"A.ZIP", {"a", "b"}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(c.text), c.expected) << c.what;
    // Pieces of any size give the same lines.
    EXPECT_EQ(read_all(c.text, 1), c.expected) << c.what << " (one byte at a time)";
    // Sevens put the borders inside tokens: "A.ZIP [12]  Counted" is cut right after the "[", so
    // the counter's digits arrive in the next call.
    EXPECT_EQ(read_all(c.text, 7), c.expected) << c.what << " (pieces of 7)";
  }
}

TEST(DescriptionListReader, GivesNoContinuationsToAnUnwantedFileLine) {
  Collected sink;
  sink.unwanted = "A.ZIP";
  DescriptionListReader reader(sink);
  reader.feed("A.ZIP a\n | for a\nB.ZIP b\n | for b\n");
  reader.finish();
  // A.ZIP keeps its first line because file_line() is what refuses it, after recording it.
  Files expected = {{"A.ZIP", {"a"}}, {"B.ZIP", {"b", "for b"}}};
  EXPECT_EQ(sink.files, expected);
  // Counts the refused continuation too, as the reader counts lines whether or not the sink gets
  // them.
  EXPECT_EQ(reader.lines(), 4u);
  EXPECT_EQ(reader.file_lines(), 2u);
}

// A sink that wants only some names: the lines of the others, their
// continuations and the comments are passed over whole, and the pieces'
// borders and a Ctrl-Z inside a line passed over change nothing.
TEST(DescriptionListReader, PassesOverFileLinesNotWanted) {
  struct Choosing : Collected {
    // Refusing here keeps file_line() from being called, so A.ZIP, C.ZIP and E.ZIP leave no entry
    // at all, unlike a name in `unwanted`.
    bool wants(std::string_view name) override { return name == "B.ZIP" || name == "D.ZIP"; }
  };
  const std::string text =
      "A.ZIP a [1]\r\n | for a\r\n             also for a\r\nB.ZIP [2] b\r\n | for b\r\n"
      "; a comment\r\n | after the comment\r\nC.ZIP\r\n\t for c\r\nD.ZIP\r\n | for d\r\n"
      "E.ZIP e\x1a\r\nB.ZIP not read\r\n";
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    Choosing sink;
    DescriptionListReader reader(sink);
    if (piece == 0) {
      reader.feed(text);
    } else {
      for (std::size_t i = 0; i < text.size(); i += piece) {
        if (!reader.feed(std::string_view(text).substr(i, piece))) break;
      }
    }
    reader.finish();
    // D.ZIP has nothing after its name, yet its continuation still belongs to it, behind an empty
    // first line.
    Files expected = {{"B.ZIP", {"b", "for b"}}, {"D.ZIP", {"", "for d"}}};
    EXPECT_EQ(sink.files, expected) << piece;
    // The line that Ctrl-Z cuts short is the twelfth and counts; the B.ZIP line after it does not.
    // The five file lines include the three not wanted.
    EXPECT_EQ(reader.lines(), 12u) << piece;
    EXPECT_EQ(reader.file_lines(), 5u) << piece;
  }
}

TEST(DescriptionListReader, ReadsAMillionLinesWithoutKeepingThem) {
  struct Counting : DescriptionSink {
    std::size_t files = 0, continuations = 0;
    // Refuses the first file line and accepts the second, and so on, so half of the 500,000
    // continuations arrive.
    bool file_line(std::string_view, std::string_view) override { return ++files % 2 == 0; }
    void continuation(std::string_view) override { ++continuations; }
  } sink;
  DescriptionListReader reader(sink);
  const std::string block = "FILE0001.ZIP [3] A description of a file\r\n    | and more\r\n";
  for (int i = 0; i < 500000; ++i) reader.feed(block);
  reader.finish();
  EXPECT_EQ(reader.lines(), 1000000u);
  EXPECT_EQ(sink.files, 500000u);
  EXPECT_EQ(sink.continuations, 250000u);
}

}  // namespace
}  // namespace talvenor
