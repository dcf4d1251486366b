#include "areas/area_layout.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace talvenor {
namespace {

// Records written byte by byte at the offsets each board's own structures
// give, not through the layouts' code, so that a wrong offset there shows.
// Every byte the layouts must not read is 0xEE.
struct RawRecord {
  std::vector<std::uint8_t> bytes;
  explicit RawRecord(std::size_t size) : bytes(size, 0xEE) {}
  void put(std::size_t at, std::initializer_list<int> values) {
    for (int v : values) bytes.at(at++) = static_cast<std::uint8_t>(v);
  }
  void counted(std::size_t at, std::string_view text) {
    bytes.at(at) = static_cast<std::uint8_t>(text.size());
    for (char c : text) bytes.at(++at) = static_cast<std::uint8_t>(c);
  }
  void zero_ended(std::size_t at, std::string_view text) {
    for (char c : text) bytes.at(at++) = static_cast<std::uint8_t>(c);
    bytes.at(at) = 0;
  }
  FileAreaRecord decoded(const AreaLayout& layout) const {
    EXPECT_EQ(bytes.size(), layout.record_size);
    FileAreaRecord record;
    layout.decode(bytes, record);
    return record;
  }
};

AreaAccess access(std::uint16_t level, std::array<std::uint8_t, 4> flags) { return {level, flags}; }

TEST(AreaLayouts, QuickbbsFields) {
  RawRecord r(234);
  r.counted(0, "Games");
  r.counted(67, "C:\\GAMES");
  r.counted(134, "C:\\LISTS\\GAMES.BBS");
  r.put(204, {0x2c, 0x01, 0x01, 0x02, 0x04, 0x80});  // level 300, flags
  r.put(210, {0x0a, 0x00, 0x10, 0x00, 0x00, 0x00});
  r.put(216, {0x00, 0x02, 0x00, 0x00, 0xff, 0x01});
  FileAreaRecord a = r.decoded(kQuickbbsLayout);
  EXPECT_EQ(a.name, "Games");
  EXPECT_EQ(a.path, "C:\\GAMES");
  EXPECT_EQ(a.list_path, "C:\\LISTS\\GAMES.BBS");
  EXPECT_EQ(a.download, access(300, {0x01, 0x02, 0x04, 0x80}));
  EXPECT_EQ(a.search, access(10, {0x10, 0, 0, 0}));
  EXPECT_EQ(a.template_access, access(512, {0, 0, 0xff, 0x01}));

  // Length bytes above the 66 bytes of the field read no further.
  r.put(0, {255});
  r.put(67, {67});
  r.put(134, {0});
  a = r.decoded(kQuickbbsLayout);
  EXPECT_EQ(a.name.size(), 66u);
  EXPECT_EQ(a.path.size(), 66u);
  EXPECT_EQ(a.path.substr(0, 9), std::string("C:\\GAMES") + '\xee');
  EXPECT_EQ(a.list_path, "");
}

TEST(AreaLayouts, RemoteAccessFields) {
  RawRecord r(168);
  r.put(0, {0x07, 0x00, 0x00, 0x00});  // AreaNum, Unused
  r.counted(4, "Uploads of the week");
  r.counted(46, "D:\\RA\\FILES\\UP\\");
  r.put(118, {0x05, 0x00, 0x01, 0x00, 0x00, 0x00});  // UploadSecurity, UploadFlags
  r.put(124, {0xff, 0xff, 0xff, 0xff});              // UploadNotFlags
  r.put(128, {0xe8, 0x03, 0x00, 0x80, 0x00, 0x00});  // Security 1000, Flags
  r.put(134, {0xff, 0xff, 0xff, 0xff});              // NotFlags
  r.put(138, {0x14, 0x00, 0x00, 0x00, 0x42, 0x00});  // ListSecurity 20, ListFlags
  r.put(144, {0xff, 0xff, 0xff, 0xff});              // ListNotFlags
  FileAreaRecord a = r.decoded(kRemoteAccessLayout);
  EXPECT_EQ(a.name, "Uploads of the week");
  EXPECT_EQ(a.path, "D:\\RA\\FILES\\UP\\");
  EXPECT_EQ(a.list_path, "");  // FILES.RA names none
  EXPECT_EQ(a.download, access(1000, {0, 0x80, 0, 0}));
  EXPECT_EQ(a.search, access(20, {0, 0, 0x42, 0}));
  EXPECT_EQ(a.template_access, access(5, {0x01, 0, 0, 0}));

  // A length byte above the field's 40 bytes is the field.
  r.put(4, {41});
  r.put(46, {200});
  a = r.decoded(kRemoteAccessLayout);
  EXPECT_EQ(a.name, "Uploads of the week" + std::string(21, '\xee'));
  EXPECT_EQ(a.path.size(), 40u);
}

TEST(AreaLayouts, ProboardFields) {
  RawRecord r(266);
  r.zero_ended(0, "ProBoard area");
  r.zero_ended(80, "FILES.LST");
  r.zero_ended(160, "C:\\PB\\FILES\\1");
  r.put(240, {0x20, 0x00, 0x00, 0x00, 0x00, 0x80});  // level 32, flags: bit 31 is A1
  r.put(259, {0xff, 0xff, 0xff, 0xff});              // flagsNot
  FileAreaRecord a = r.decoded(kProboardLayout);
  EXPECT_EQ(a.name, "ProBoard area");
  EXPECT_EQ(a.list_path, "FILES.LST");
  EXPECT_EQ(a.path, "C:\\PB\\FILES\\1");
  EXPECT_EQ(a.download, access(32, {0x01, 0, 0, 0}));
  EXPECT_EQ(a.search, a.download);
  EXPECT_EQ(a.template_access, a.download);

  // Without a zero byte a text is its whole field of 80 bytes.
  RawRecord full(266);
  for (std::size_t i = 0; i < 240; ++i) full.bytes[i] = static_cast<std::uint8_t>('a' + i / 80);
  a = full.decoded(kProboardLayout);
  EXPECT_EQ(a.name, std::string(80, 'a'));
  EXPECT_EQ(a.list_path, std::string(80, 'b'));
  EXPECT_EQ(a.path, std::string(80, 'c'));
}

// ProBoard's bit 31-k of its little-endian value is bit k of FILECFG.DAT's
// four bytes: A1 is its top bit, D8 its lowest.
TEST(AreaLayouts, ProboardBitOrderTurned) {
  struct Case {
    std::array<int, 4> stored;  // bytes 242 to 245
    std::array<std::uint8_t, 4> flags;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x80}, {0x01, 0, 0, 0}},  // A1
      {{0x01, 0x00, 0x00, 0x00}, {0, 0, 0, 0x80}},  // D8
      {{0x00, 0x00, 0x80, 0x00}, {0, 0x01, 0, 0}},  // B1
      {{0x00, 0x00, 0x00, 0x01}, {0x80, 0, 0, 0}},  // A8
      {{0x80, 0x00, 0x00, 0x00}, {0, 0, 0, 0x01}},  // D1
      {{0x0f, 0x00, 0x00, 0xf0}, {0x0f, 0, 0, 0xf0}},
      {{0xff, 0xff, 0xff, 0xff}, {0xff, 0xff, 0xff, 0xff}},
  };
  for (const Case& c : cases) {
    RawRecord r(266);
    r.zero_ended(0, "A");
    r.put(242, {c.stored[0], c.stored[1], c.stored[2], c.stored[3]});
    EXPECT_EQ(r.decoded(kProboardLayout).download.flags, c.flags) << c.stored[0];
  }
}

TEST(AreaLayouts, FileNameSaysTheBoard) {
  struct Case {
    const char* path;
    const AreaLayout& layout;
  } cases[] = {
      {"C:\\RA\\FILES.RA", kRemoteAccessLayout},
      {"files.ra", kRemoteAccessLayout},
      {"D:Files.Ra", kRemoteAccessLayout},
      {"/srv/pb/filecfg.pro", kProboardLayout},
      {"C:\\PB\\FILECFG.PRO", kProboardLayout},
      {"C:\\QBBS\\FILECFG.DAT", kQuickbbsLayout},
      {"C:\\RA\\FILES.RA.OLD", kQuickbbsLayout},
      {"C:\\FILES.RA\\AREAS.DAT", kQuickbbsLayout},
      {"1:FILES.RA", kQuickbbsLayout},  // no drive before the colon
      {"C:\\RA\\", kQuickbbsLayout},
  };
  for (const Case& c : cases) EXPECT_EQ(&layout_for_file(c.path), &c.layout) << c.path;
}

}  // namespace
}  // namespace talvenor
