/*
 * Checks which file area records pass the control file's filters and what table entry an accepted
 * record becomes. Most tests build an AreaSpec, turn it into a FileAreaRecord with
 * testing::record_of and parse their control text with run_settings_from_text; two decode raw
 * record bytes through an AreaLayout instead. The record then goes to select_area and
 * exclusion_reason, which must agree, or to add_area_entry, whose table is inspected. Settings,
 * records and tables are local to each test, so the tests can run in any order.
 */
#include "areas/area_selection.h"

#include <gtest/gtest.h>

#include "areas/area_layout.h"
#include "control/load_settings.h"
#include "filecfg_writer.h"

namespace talvenor {
namespace {

// Each group of eight characters becomes one mask byte, its first character being bit 0:
// "-------X" gives 0x80, and "X-X-----" gives 1 + 4 = 0x05.
TEST(FlagMasks, FromFlagSets) {
  RunSettings s = run_settings_from_text(
      "DOWNLOADSECFLAGS -------- X------- -------X X-X-----\n"
      "TEMPLATESECFLAGS XXXXXXXX\n");
  EXPECT_EQ(s.download.flag_masks, (std::array<std::uint8_t, 4>{0x00, 0x01, 0x80, 0x05}));
  // One group fills the first byte only; groups that are not written stay 0 and ask for nothing.
  EXPECT_EQ(s.template_filter.flag_masks, (std::array<std::uint8_t, 4>{0xFF, 0, 0, 0}));
  EXPECT_EQ(s.search.flag_masks, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

// A level passes when it is at least the one asked for, and a flag set passes when it holds every
// bit of the mask, whatever else it holds. Each filter looks at its own pair alone: with SEARCHSEC
// 10, a search level of 9 is rejected although the other two levels are 100.
TEST(SelectArea, LevelsAndFlags) {
  struct Case {
    const char* control;
    testing::AreaSpec area;
    bool selected;
  };
  // The flag texts default to none, so rows about levels give three numbers only. Commas part the
  // sets: ",--X-----" leaves set 1 empty and puts bit 2 in set 2.
  auto area = [](std::uint16_t dl, std::uint16_t sl, std::uint16_t tl, const char* df = "",
                 const char* sf = "", const char* tf = "") {
    testing::AreaSpec a = testing::area_spec("Name", "C:\\DIR");
    a.download_level = dl;
    a.search_level = sl;
    a.template_level = tl;
    a.download_flags = testing::parse_flag_sets(df);
    a.search_flags = testing::parse_flag_sets(sf);
    a.template_flags = testing::parse_flag_sets(tf);
    return a;
  };
  const Case cases[] = {
      {"", area(0, 0, 0), true},
      {"DOWNLOADSEC 10\n", area(10, 0, 0), true},  // equal passes
      {"DOWNLOADSEC 10\n", area(65535, 0, 0), true},
      {"DOWNLOADSEC 10\n", area(9, 0, 0), false},
      {"SEARCHSEC 10\n", area(100, 9, 100), false},
      {"TEMPLATESEC 10\n", area(100, 100, 9), false},
      {"TEMPLATESEC 10\n", area(0, 0, 10), true},
      {"DOWNLOADSEC 0\n", area(0, 0, 0), true},
      {"DOWNLOADSECFLAGS X-------\n", area(0, 0, 0, "X-------"), true},
      {"DOWNLOADSECFLAGS X-------\n", area(0, 0, 0, "XXXXXXXX,XXXXXXXX"), true},  // extra bits
      {"DOWNLOADSECFLAGS X-------\n", area(0, 0, 0, "-XXXXXXX"), false},
      {"DOWNLOADSECFLAGS -------- --X-----\n", area(0, 0, 0, ",--X-----"), true},
      {"DOWNLOADSECFLAGS -------- --X-----\n", area(0, 0, 0, "XXXXXXXX,XX-XXXXX"), false},
      {"DOWNLOADSECFLAGS -------- -------- -------- --------\n", area(0, 0, 0), true},
      {"SEARCHSECFLAGS XX------\n", area(0, 0, 0, "XX", "X-"), false},
      {"SEARCHSECFLAGS XX------\n", area(0, 0, 0, "", "XX"), true},
      {"TEMPLATESECFLAGS ---X----\n", area(0, 0, 0, "", "", "---X"), true},
      {"TEMPLATESECFLAGS ---X----\n", area(0, 0, 0, "---X", "---X", ""), false},
      {"DOWNLOADSECFLAGS ---X----\nDOWNLOADSEC 5\n", area(5, 0, 0, "---X"), true},
  };
  // The dry run's reasons and the run's selection are one rule.
  for (const Case& c : cases) {
    FileAreaRecord record = testing::record_of(c.area);
    RunSettings settings = run_settings_from_text(c.control);
    // The last argument is the record's position, counted from 1. It matters to EXCLUDE alone,
    // which none of these control texts uses.
    EXPECT_EQ(select_area(record, settings, 1), c.selected) << c.control;
    EXPECT_EQ(exclusion_reason(record, settings, 1).has_value(), !c.selected) << c.control;
  }
}

// The other boards' filters, from files written at their own offsets by
// the test writer and decoded by the reader's layouts: RemoteAccess keeps
// three pairs (download: Security, search: ListSecurity, template:
// UploadSecurity), ProBoard one pair for all three, its flags in the
// opposite bit order (A1 and D8 are its two ends).
TEST(SelectArea, OtherBoardsFilters) {
  struct Case {
    testing::FixtureBoard board;
    const char* control;
    const char* area;  // the fields after "Name | C:\\DIR |"
    bool selected;
  };
  using B = testing::FixtureBoard;
  // The RemoteAccess rows that expect false give the other two pairs values that would pass, so a
  // decoder that mixes up the pairs selects the area and fails the row. In the ProBoard rows dl
  // and df alone must answer all three filters.
  const Case cases[] = {
      {B::kRemoteAccess, "DOWNLOADSEC 10\n", "dl=10 sl=0 tl=0", true},
      {B::kRemoteAccess, "DOWNLOADSEC 10\n", "dl=9 sl=100 tl=100", false},
      {B::kRemoteAccess, "SEARCHSEC 10\n", "dl=100 sl=9 tl=100", false},
      {B::kRemoteAccess, "SEARCHSEC 10\n", "sl=10", true},
      {B::kRemoteAccess, "TEMPLATESEC 10\n", "dl=100 sl=100 tl=9", false},
      {B::kRemoteAccess, "TEMPLATESEC 10\n", "tl=65535", true},
      {B::kRemoteAccess, "DOWNLOADSECFLAGS X-------\n", "df=X-------", true},
      {B::kRemoteAccess, "DOWNLOADSECFLAGS X-------\n", "sf=X------- tf=X-------", false},
      {B::kRemoteAccess, "SEARCHSECFLAGS -------- -------- -------- -------X\n", "sf=,,,-------X",
       true},
      {B::kRemoteAccess, "SEARCHSECFLAGS -------- -------- -------- -------X\n",
       "df=,,,-------X tf=,,,-------X", false},
      {B::kRemoteAccess, "TEMPLATESECFLAGS -------- X-------\n", "tf=,X-------", true},
      {B::kRemoteAccess, "TEMPLATESECFLAGS -------- X-------\n", "df=,X------- sf=,X-------",
       false},
      {B::kProboard, "DOWNLOADSEC 10\nSEARCHSEC 10\nTEMPLATESEC 10\n", "dl=10", true},
      {B::kProboard, "DOWNLOADSEC 10\n", "dl=9", false},
      {B::kProboard, "SEARCHSEC 10\n", "dl=9", false},
      {B::kProboard, "TEMPLATESEC 10\n", "dl=9", false},
      {B::kProboard, "DOWNLOADSECFLAGS X-------\n", "df=X-------", true},
      {B::kProboard, "DOWNLOADSECFLAGS X-------\n", "df=-XXXXXXX,XXXXXXXX,XXXXXXXX,XXXXXXXX",
       false},
      {B::kProboard, "SEARCHSECFLAGS -------- -------- -------- -------X\n", "df=,,,-------X",
       true},
      {B::kProboard, "SEARCHSECFLAGS -------- -------- -------- -------X\n",
       "df=XXXXXXXX,XXXXXXXX,XXXXXXXX,XXXXXXX-", false},
      {B::kProboard, "TEMPLATESECFLAGS X------- -------- -------- -------X\n",
       "df=X-------,,,-------X", true},
      {B::kProboard, "TEMPLATESECFLAGS X------- -------- -------- -------X\n", "df=X-------",
       false},
  };
  for (const Case& c : cases) {
    std::string bytes =
        testing::encode_area_list(std::string("Name | C:\\DIR | ") + c.area + "\n", c.board);
    // Any board but ProBoard gets the RemoteAccess layout here, so rows for a third board need a
    // further choice.
    const AreaLayout& layout = c.board == B::kProboard ? kProboardLayout : kRemoteAccessLayout;
    // One line of area text makes one record. A wrong size ends the whole test here, before the
    // decoder reads at fixed offsets in a buffer that may be too short.
    ASSERT_EQ(bytes.size(), layout.record_size);
    FileAreaRecord record;
    layout.decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, record);
    // An empty path would itself reject the area, so this check keeps the rows that expect false
    // from passing for the wrong reason.
    EXPECT_EQ(record.path, "C:\\DIR");
    RunSettings settings = run_settings_from_text(c.control);
    EXPECT_EQ(select_area(record, settings, 1), c.selected)
        << layout.board_name << ": " << c.control << c.area;
  }
}

// A record written byte by byte at the offsets of the file format itself,
// not through the reader's own layout, so that a wrong offset there shows.
TEST(FileAreaRecord, FieldsAtTheFormatsOffsets) {
  // Zeroed, so that fields not written below read as 0. The search flag sets at 212 to 215 are
  // left that way on purpose for the SEARCHSECFLAGS check.
  std::array<std::uint8_t, 234> bytes{};
  auto put = [&](std::size_t at, std::initializer_list<int> values) {
    for (int b : values) bytes[at++] = static_cast<std::uint8_t>(b);
  };
  // Writes the length byte at `at` and the characters after it: "Games" at 0 puts 5 in byte 0 and
  // the letters in bytes 1 to 5. `put` advances its own copy of `at`, so the ++at in the loop
  // steps over the length byte.
  auto put_text = [&](std::size_t at, std::string_view text) {
    put(at, {static_cast<int>(text.size())});
    for (char c : text) bytes[++at] = static_cast<std::uint8_t>(c);
  };
  put_text(0, "Games");
  put_text(67, "C:\\GAMES\\");
  // Low byte first: 0x2c + 256 * 0x01 = 44 + 256 = 300.
  put(204, {0x2c, 0x01});              // download level 300
  put(206, {0x01, 0x00, 0x00, 0x80});  // download flag sets
  put(210, {0x0a, 0x00});              // search level 10
  put(216, {0x00, 0x02});              // template level 512
  put(218, {0x00, 0x00, 0xff, 0x00});  // template flag sets
  FileAreaRecord record;
  kQuickbbsLayout.decode(bytes, record);
  EXPECT_EQ(record.name, "Games");
  EXPECT_EQ(record.path, "C:\\GAMES\\");
  // Asks for exactly the levels and flags the record holds, the strictest settings it can pass.
  // The checks after it ask for one level more, or for a flag that is not there.
  RunSettings pass = run_settings_from_text(
      "DOWNLOADSEC 300\nSEARCHSEC 10\nTEMPLATESEC 512\n"
      "DOWNLOADSECFLAGS X------- -------- -------- -------X\n"
      "TEMPLATESECFLAGS -------- -------- XXXXXXXX\n");
  EXPECT_EQ(exclusion_reason(record, pass, 1), std::nullopt);
  // The message quotes the decoded level, so a wrong offset shows up as a wrong number and not
  // just as a wrong verdict.
  EXPECT_EQ(exclusion_reason(record, run_settings_from_text("DOWNLOADSEC 301\n"), 1),
            "download level 300 is below 301");
  EXPECT_EQ(exclusion_reason(record, run_settings_from_text("SEARCHSEC 11\n"), 1),
            "search level 10 is below 11");
  EXPECT_EQ(exclusion_reason(record, run_settings_from_text("TEMPLATESEC 513\n"), 1),
            "template level 512 is below 513");
  EXPECT_EQ(exclusion_reason(record, run_settings_from_text("SEARCHSECFLAGS X-------\n"), 1),
            "search flags lack set 1 (X-------)");
  // Set 4 of the template flags is byte 218 + 3 = 221, which is 0. Byte 220 before it is 0xff, so
  // flags read one byte too low would seem to have the flag. Messages count sets from 1.
  EXPECT_EQ(
      exclusion_reason(
          record, run_settings_from_text("TEMPLATESECFLAGS -------- -------- -------- X-------\n"),
          1),
      "template flags lack set 4 (X-------)");
}

// The empty control text sets no level or flag, which leaves the name and path tests to decide
// alone. They ask only for something to be there: a path of "C", without drive colon or backslash,
// passes.
TEST(SelectArea, EmptyNameOrPathIsRejected) {
  RunSettings s = run_settings_from_text("");
  EXPECT_FALSE(select_area(testing::record_of(testing::area_spec("", "C:\\DIR")), s, 1));
  EXPECT_FALSE(select_area(testing::record_of(testing::area_spec("Name", "")), s, 1));
  EXPECT_TRUE(select_area(testing::record_of(testing::area_spec("N", "C")), s, 1));
}

// The description is cut or filled with blanks to 35 characters, counted in bytes, so "Caf\xe9
// \xb0" is 6 long and gets 29 blanks. The path gains a backslash only if it lacks one. The number
// keeps the low 8 bits of the position: 256 becomes 0, and 300 becomes 300 - 256 = 44.
TEST(AddAreaEntry, DescriptionPathAndNumber) {
  struct Case {
    std::string name, path;
    std::uint32_t record_number;
    std::string description, entry_path;
    std::uint8_t number;
  } cases[] = {
      {"Games", "C:\\FILES\\GAMES", 1, "Games" + std::string(30, ' '), "C:\\FILES\\GAMES\\", 1},
      {std::string(35, 'n'), "C:\\FILES\\", 255, std::string(35, 'n'), "C:\\FILES\\", 255},
      {std::string(40, 'l'), "D:", 256, std::string(35, 'l'), "D:\\", 0},
      {"Caf\xe9 \xb0", "C:\\X", 300, "Caf\xe9 \xb0" + std::string(29, ' '), "C:\\X\\", 44},
  };
  for (const Case& c : cases) {
    // A new table for each case, so that entries[0] is the entry just added.
    AreaTable table;
    add_area_entry(table, testing::record_of(testing::area_spec(c.name, c.path)), c.record_number);
    ASSERT_EQ(table.area_count(), 1u);
    EXPECT_EQ(table.entries[0].description, c.description) << c.name;
    EXPECT_EQ(table.entries[0].path, c.entry_path) << c.name;
    EXPECT_EQ(table.entries[0].number, c.number) << c.name;
  }
}

// EXCLUDE leaves a record out after the name and path tests, before the
// levels and flags.
TEST(SelectArea, ExcludeComesAfterNameAndPath) {
  RunSettings s = run_settings_from_text("DOWNLOADSEC 100\nEXCLUDE 3 7-8\nEXCLUDE 8-9\n");
  FileAreaRecord named = testing::record_of(testing::area_spec("N", "C:\\D"));
  FileAreaRecord nameless = testing::record_of(testing::area_spec("", "C:\\D"));
  EXPECT_EQ(exclusion_reason(named, s, 3), "left out by EXCLUDE on line 2");
  EXPECT_EQ(exclusion_reason(named, s, 9), "left out by EXCLUDE on line 3");
  // Position 8 is in both 7-8 and 8-9; the earlier line is the one reported.
  EXPECT_EQ(exclusion_reason(named, s, 8), "left out by EXCLUDE on line 2");
  EXPECT_EQ(exclusion_reason(nameless, s, 3), "no name");
  EXPECT_EQ(exclusion_reason(named, s, 4), "download level 0 is below 100");
  // Position 259 shares its low 8 bits with 3, and is not excluded.
  EXPECT_FALSE(exclusion_reason(named, run_settings_from_text("EXCLUDE 3\n"), 259).has_value());
}

// Where each area's description list is.
TEST(AddAreaEntry, DescriptionList) {
  // A bare file name is looked for in the area's directory, while one with a drive stands as it
  // is, even "D:UTIL.LST" without a directory. `named` is false also when the record spells out
  // the default list itself, whatever its letter case or slashes.
  struct Case {
    std::string path, list;
    std::string list_path;
    bool named;
  } cases[] = {
      {"C:\\FILES\\UTIL", "", "C:\\FILES\\UTIL\\FILES.BBS", false},
      {"C:\\FILES\\UTIL\\", "UTIL.LST", "C:\\FILES\\UTIL\\UTIL.LST", true},
      {"C:\\FILES\\UTIL", "D:\\LISTS\\UTIL.LST", "D:\\LISTS\\UTIL.LST", true},
      {"C:\\FILES\\UTIL", "D:UTIL.LST", "D:UTIL.LST", true},
      {"C:\\FILES\\UTIL", "c:/files/util/files.bbs", "C:\\FILES\\UTIL\\FILES.BBS", false},
      {"C:\\FILES\\UTIL", "files.bbs", "C:\\FILES\\UTIL\\FILES.BBS", false},
  };
  for (const Case& c : cases) {
    FileAreaRecord record = testing::record_of(testing::area_spec("A", c.path));
    record.list_path = c.list;
    AreaTable table;
    add_area_entry(table, record, 7);
    EXPECT_EQ(table.entries[0].list_path, c.list_path) << c.list;
    EXPECT_EQ(table.entries[0].list_named, c.named) << c.list;
    EXPECT_EQ(table.entries[0].record_number, 7u);
  }
}

TEST(AddAreaEntry, DamagedLengthBytesReadNoFurtherThanTheField) {
  // 66 characters fill the whole room of a QuickBBS name or path, so any byte read beyond them
  // belongs to something else.
  testing::AreaSpec area = testing::area_spec(std::string(66, 'N'), std::string(66, 'P'));
  // Taken at its word, a length of 255 from byte 1 would run past the end of a 234-byte record.
  area.name_length = 255;
  area.path_length = 200;
  area.fill = 0xEE;  // bytes beyond the field must not appear
  FileAreaRecord record = testing::record_of(area);
  AreaTable table;
  add_area_entry(table, record, 1);
  EXPECT_EQ(table.entries[0].description, std::string(35, 'N'));
  // The path is the stricter check of the two: it shows all 66 characters, while the description
  // is cut to 35 anyway.
  EXPECT_EQ(table.entries[0].path, std::string(66, 'P') + "\\");
}

// Of 203 records the first 200 are kept and the last 3 are only counted. The last entry's number
// of 200 shows that later records do not push out earlier ones.
TEST(AddAreaEntry, KeepsTheFirst200) {
  AreaTable table;
  for (std::uint32_t i = 1; i <= 203; ++i)
    add_area_entry(table, testing::record_of(testing::area_spec("A", "B")), i);
  EXPECT_EQ(table.area_count(), 200u);
  EXPECT_EQ(table.left_out, 3u);
  EXPECT_EQ(table.entries.back().number, 200);
}

}  // namespace
}  // namespace talvenor
