/*
 * Checks the bulletin texts that the writers compose, and the files they end up in, from areas and
 * totals made up in memory instead of a real census. A Fixture parses a control text into
 * settings, takes areas one by one while keeping the tally in step with the table, and hands both
 * out with a fixed time stamp, so that equal input gives equal bytes. The cases compare whole
 * bulletins, single lines picked by index, or fragments of the web page and the record. Line
 * indexes count from 0: eight lines stand before the first area and two after the last.
 */
#include <gtest/gtest.h>

#include "bulletin/ansi_writer.h"
#include "bulletin/html_writer.h"
#include "bulletin/json_writer.h"
#include "bulletin/outputs.h"
#include "bulletin/plain_writer.h"
#include "bulletin_lines.h"
#include "control/load_settings.h"
#include "temp_tree.h"

namespace talvenor {
namespace {

using testing::lines_of;
using testing::visible;

// Passed in as finished text, so neither the clock nor the time zone can change the expected
// bytes. RecordFields looks for it unchanged, double blank included.
constexpr char kStamp[] = "Tue Mar 05, 1991  14:07:09";

struct Fixture {
  RunSettings settings;
  AreaTable table;
  AreaTally tally;

  explicit Fixture(std::string_view control) : settings(run_settings_from_text(control)) {}
  // The new area takes the next free slot in table and tally alike, so entry i and area_files[i]
  // describe the same area. The tally's slots are assigned, not appended, and the totals grow with
  // them; a case that changed one without the other would get wrong percentages.
  void add(std::string name, std::uint64_t files, std::uint64_t bytes) {
    std::size_t i = table.area_count();
    // Pads the name with blanks to the fixed width, or cuts a longer one, so the writers must
    // strip the blanks where they want the bare name.
    name.resize(AreaEntry::kDescriptionWidth, ' ');
    table.entries.push_back(
        AreaEntry{static_cast<std::uint8_t>(i + 1), name, "C:\\X\\", "", false, 0});
    tally.area_files[i] = files;
    tally.area_bytes[i] = bytes;
    tally.total_files += files;
    tally.total_bytes += bytes;
  }
  // Called on an unnamed Fixture, as in weekly().data(), the result is used within the same full
  // expression, which is as long as that Fixture lives.
  BulletinData data() const { return BulletinData{settings, table, tally, kStamp}; }
};

// The totals come to 1234 + 0 + 56 = 1290 files and 45678901 + 2345678 = 48024579 bytes, which
// RecordFields expects. Changing an area here also calls for new golden files.
Fixture weekly() {
  Fixture f("TITLE Weekly File Report\n");
  f.add("General Utilities", 1234, 45678901);
  f.add("Games", 0, 0);
  f.add("Graphics and Pictures", 56, 2345678);
  return f;
}

// The sample bulletins: the same three areas as weekly(). Their bytes are
// kept once, as the golden files of the end-to-end case.
std::string sample_bulletin(const char* name) {
  return testing::read_file(std::string(TALVENOR_SOURCE_DIR) +
                            "/tests/e2e/cases/sample_bulletins/expected/files/c/txt/" + name);
}

TEST(Bulletins, SamplesByteForByte) {
  EXPECT_EQ(compose_plain_bulletin(weekly().data()), sample_bulletin("WEEKLY.ASC"));
  EXPECT_EQ(compose_ansi_bulletin(weekly().data()), sample_bulletin("WEEKLY.ANS"));
}

TEST(Bulletins, TitleCentring) {
  struct Case {
    std::size_t length;
    std::size_t plain_before, ansi_before;
  } cases[] = {{18, 30, 31}, {17, 31, 31}, {0, 39, 40}, {70, 4, 5}, {1, 39, 39}};
  for (const Case& c : cases) {
    Fixture f("TITLE " + std::string(c.length, 'T') + "\n");
    f.add("A", 1, 1);
    std::string plain = lines_of(compose_plain_bulletin(f.data()))[1];
    std::string ansi = visible(lines_of(compose_ansi_bulletin(f.data()))[1]);
    ASSERT_EQ(plain.size(), 79u);
    ASSERT_EQ(ansi.size(), 79u);
    // An empty title still gives a line of 79 blanks, so there is no first non-blank to find.
    EXPECT_EQ(plain.find_first_not_of(' '), c.length ? c.plain_before : std::string::npos);
    EXPECT_EQ(ansi.find_first_not_of(' '), c.length ? c.ansi_before : std::string::npos);
    EXPECT_EQ(plain, std::string(c.plain_before, ' ') + std::string(c.length, 'T') +
                         std::string(79 - c.length - c.plain_before, ' '));
  }
}

// Covers an area without files (0.00 percent), a byte count that fills its column, the totals line
// and a rounded share: 1 of 3 bytes is 33.33. The totals text is 60 characters long, so the plain
// line has 9 blanks before it and 10 after.
TEST(Bulletins, AreaRowsAndTotals) {
  struct Area {
    const char* name;
    std::uint64_t files, bytes;
  };
  struct Case {
    std::vector<Area> areas;
    std::size_t row;  // of the plain bulletin's lines; 8 is the first area
    std::string text;
  } cases[] = {
      {{{"All", 7, 70}},
       8,
       " All" + std::string(32, ' ') + "          7                70      100.00"},
      {{{"Empty", 0, 0}, {"Huge", 3, 9'999'999'999'999ULL}},
       8,
       " Empty" + std::string(30, ' ') + "          0                 0       0.00"},
      {{{"Empty", 0, 0}, {"Huge", 3, 9'999'999'999'999ULL}},
       9,
       " Huge" + std::string(31, ' ') + "          3 9,999,999,999,999      100.00"},
      {{{"Empty", 0, 0}, {"Huge", 3, 9'999'999'999'999ULL}},
       4,
       std::string(9, ' ') + "2 Areas containing 3 files occupying 9,999,999,999,999 bytes" +
           std::string(10, ' ')},
      {{{"A", 1, 1}, {"B", 2, 2}},
       8,
       " A" + std::string(34, ' ') + "          1                 1      33.33"},
  };
  for (const Case& c : cases) {
    Fixture f("");
    for (const Area& a : c.areas) f.add(a.name, a.files, a.bytes);
    std::vector<std::string> plain = lines_of(compose_plain_bulletin(f.data()));
    ASSERT_LT(c.row, plain.size());
    EXPECT_EQ(plain[c.row], c.text);
    // The ANSI line shows the same text, filled to 79 columns (a centred
    // line may put its odd blank on the other side).
    std::string ansi = visible(lines_of(compose_ansi_bulletin(f.data()))[c.row]);
    // Strips the blanks at both ends, as only those may differ between the two bulletins; the
    // blanks between the columns must still match.
    std::string shown = c.text.substr(c.text.find_first_not_of(' '));
    shown = shown.substr(0, shown.find_last_not_of(' ') + 1);
    EXPECT_NE(ansi.find(shown), std::string::npos) << ansi;
    EXPECT_EQ(ansi.size(), 79u);
  }
}

TEST(Bulletins, EveryAnsiLineShows79ColumnsAndResetsOnceAtTheEnd) {
  Fixture f("TITLE caf\xe9 report\nBACKGROUND 1\nCOLOR5 99\n");
  // The numbers 1 to 200 fit the entry's one-byte field. Each byte count is the largest 32-bit
  // value, so the totals come out right only in wider arithmetic.
  for (int i = 0; i < 200; ++i) f.add("Area " + std::to_string(i), 99'999'999, 4'294'967'295ULL);
  std::vector<std::string> ansi = lines_of(compose_ansi_bulletin(f.data()));
  ASSERT_EQ(ansi.size(), 10u + 200u);
  for (const std::string& line : ansi) {
    EXPECT_EQ(visible(line).size(), 79u) << line;
    EXPECT_TRUE(line.ends_with("\x1b[0m"));
    // find() gives the first reset, so finding it four bytes from the end shows that there is no
    // earlier one.
    EXPECT_EQ(line.find("\x1b[0m"), line.size() - 4) << "reset only at the line end";
    EXPECT_EQ(line.find("\x1b[2J"), std::string::npos);
    // With BACKGROUND every sequence but the reset carries the same background.
    for (std::size_t p = line.find('\x1b'); p + 4 < line.size(); p = line.find('\x1b', p + 1)) {
      // Takes the three characters before the closing 'm' and the 'm' itself; 44 is the ANSI code
      // for background 1. The loop ends at the reset, where p + 4 equals the line's size.
      EXPECT_EQ(line.substr(line.find('m', p) - 3, 4), ";44m") << line;
    }
  }
  std::vector<std::string> plain = lines_of(compose_plain_bulletin(f.data()));
  ASSERT_EQ(plain.size(), 10u + 200u);
  EXPECT_NE(
      plain[4].find("200 Areas containing 19,999,999,800 files occupying 858,993,459,000 bytes"),
      std::string::npos);
  // One of 200 equal areas holds 0.50 percent of the bytes.
  EXPECT_EQ(plain[8], " Area 0" + std::string(30, ' ') + "99,999,999     4,294,967,295       0.50");
}

// The run's writing of the output of `extension` (".ASC", ".ANS").
StageResult write_bulletin(std::string_view extension, const BulletinData& data,
                           const EnvLookup& env, FileWriter& writer) {
  for (const OutputFile& output : output_files()) {
    if (output.extension == extension) return write_output(output, data, env, writer);
  }
  // An unknown extension gives the same empty result as a successful write, so callers also
  // compare the file's content.
  return std::nullopt;
}

TEST(BulletinFiles, WrittenThroughTheDosPathLayer) {
  testing::TempTree tree;
  // The existing lower-case file must be the one replaced, whole and under its own name, although
  // the path asks for WEEKLY.ASC. The ANSI file has no forerunner and takes the upper-case name.
  tree.file("c/txt/weekly.asc", "old plain bulletin, much longer than nothing");
  Fixture f("PATH C:\\TXT\\WEEKLY\n");
  f.add("A", 1, 1);
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", tree.path("c")}});
  FileWriter writer;
  EXPECT_FALSE(write_bulletin(".ASC", f.data(), env, writer).has_value());
  EXPECT_FALSE(write_bulletin(".ANS", f.data(), env, writer).has_value());
  EXPECT_EQ(tree.read("c/txt/weekly.asc"), compose_plain_bulletin(f.data()));
  EXPECT_EQ(tree.read("c/txt/WEEKLY.ANS"), compose_ansi_bulletin(f.data()));

  // The drive is mapped but the directory does not exist. The message names the DOS path with its
  // extension, not the host path.
  Fixture missing("PATH C:\\NODIR\\WEEKLY\n");
  missing.add("A", 1, 1);
  StageResult r = write_bulletin(".ASC", missing.data(), env, writer);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->code, ExitCode::kFile);
  EXPECT_EQ(r->route, Route::kStdout);
  EXPECT_EQ(r->text, "Open error on C:\\NODIR\\WEEKLY.ASC.\n");

  // No variable maps drive Q, and the failure reads like any other open error.
  Fixture unmapped("PATH Q:\\WEEKLY\n");
  unmapped.add("A", 1, 1);
  r = write_bulletin(".ANS", unmapped.data(), env, writer);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->text, "Open error on Q:\\WEEKLY.ANS.\n");
}

// Outside texts on the web: the page shows each code page 437 character as
// the screen does and never as markup; the record keeps it as a JSON string.
TEST(WebWriters, OutsideTextsEscaped) {
  struct Case {
    const char* title;  // code page 437 bytes
    const char* html;   // in the page
    const char* json;   // the record's "title" value
  };
  const Case cases[] = {
      {"<b>&\"x\"", "&lt;b&gt;&amp;&quot;x&quot;", "\"<b>&\\\"x\\\"\""},
      {"C:\\Caf\x82", "C:\\Caf\xc3\xa9", "\"C:\\\\Caf\xc3\xa9\""},
      {"\x01\x7f", "\xe2\x98\xba\xe2\x8c\x82", "\"\\u0001\\u007f\""},
      {"\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97",
       "\"\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\""},
  };
  for (const Case& c : cases) {
    Fixture f("");
    // Set directly, so the bytes reach the writers without passing through the control text's
    // parser.
    f.settings.title = c.title;
    std::string page = compose_html_page(f.data());
    std::string record = compose_json_record(f.data());
    EXPECT_NE(page.find(c.html), std::string::npos) << c.title;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << c.title;  // never markup
    EXPECT_NE(record.find(std::string("\"title\": ") + c.json + ",\n"), std::string::npos)
        << c.title << "\n"
        << record;
  }
}

TEST(WebWriters, RecordFields) {
  Fixture f = weekly();
  BulletinData data = f.data();
  data.timestamp_iso8601 = "1991-03-05T14:07:09+00:00";
  std::string record = compose_json_record(data);
  // Each fragment includes the comma and line end after it, so the layout is checked along with
  // the values.
  for (const char* field :
       {"\"program\": \"talvenor\",\n",
        "\"timestamp\": {\"iso8601\": \"1991-03-05T14:07:09+00:00\", \"text\": "
        "\"Tue Mar 05, 1991  14:07:09\"},\n",
        "\"title\": \"Weekly File Report\",\n",
        "\"totals\": {\"areas\": 3, \"files\": 1290, \"bytes\": 48024579},\n"}) {
    EXPECT_NE(record.find(field), std::string::npos) << field << "\n" << record;
  }
}

}  // namespace
}  // namespace talvenor
