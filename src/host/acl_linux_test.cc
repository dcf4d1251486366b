/*
 * Builds POSIX access ACLs byte by byte and checks whether acl_lets_others_write finds a write
 * grant to anyone but root in them. acl_value turns a list of Entry values into the stored form,
 * and a single table test passes each value on with an owning group and the shared flag. The
 * malformed values are spelled out as raw bytes instead, since acl_value can only produce a valid
 * header and whole entries.
 */
#include "host/acl_linux.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace talvenor {
namespace {

// One ACL entry in host byte order; acl_value serialises it field by field, so the struct's own
// layout and padding never reach the bytes under test.
struct Entry {
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};

constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08,
                        kMask = 0x10, kOther = 0x20;
// Fills the id of entries whose tag names no particular user or group; the owning group's id
// therefore has to be passed separately.
constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

// The value of system.posix_acl_access for these entries.
std::vector<unsigned char> acl_value(std::initializer_list<Entry> entries) {
  std::vector<unsigned char> bytes = {2, 0, 0, 0};
  for (const Entry& e : entries) {
    // Low byte first by shifting, so the result is the same on a host of either byte order. Each
    // entry takes 8 bytes: 2 of tag, 2 of permissions, 4 of id; id 1234 (4D2h) becomes D2 04 00
    // 00.
    bytes.push_back(static_cast<unsigned char>(e.tag));
    bytes.push_back(static_cast<unsigned char>(e.tag >> 8));
    bytes.push_back(static_cast<unsigned char>(e.perm));
    bytes.push_back(static_cast<unsigned char>(e.perm >> 8));
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<unsigned char>(e.id >> shift));
    }
  }
  return bytes;
}

// Write is permission bit 2. A named user's 6 under mask 4 leaves 6 & 4 = 4, so no write; under
// mask 6 it stays. Others with 6 count even under mask 0, and without a mask entry the owning
// group's 6 counts in full. The broken entry has 3 bytes after the header where 8 are needed, and
// must be reported as a grant, as must an empty value.
TEST(AccessAcl, WriteForAnyoneButRoot) {
  const struct {
    const char* what;
    std::vector<unsigned char> acl;
    gid_t owning_group;
    bool root_group_shared;
    bool others_write;
  } cases[] = {
      {"a named user may write",
       acl_value({{kUserObj, 6, kNoId},
                  {kUser, 6, 1234},
                  {kGroupObj, 4, kNoId},
                  {kMask, 6, kNoId},
                  {kOther, 4, kNoId}}),
       0, false, true},
      {"the mask takes the named user's write away",
       acl_value({{kUserObj, 6, kNoId},
                  {kUser, 6, 1234},
                  {kGroupObj, 4, kNoId},
                  {kMask, 4, kNoId},
                  {kOther, 4, kNoId}}),
       0, false, false},
      {"root named as a user",
       acl_value({{kUserObj, 6, kNoId},
                  {kUser, 7, 0},
                  {kGroupObj, 4, kNoId},
                  {kMask, 7, kNoId},
                  {kOther, 4, kNoId}}),
       0, false, false},
      {"a named group other than root's",
       acl_value({{kUserObj, 6, kNoId},
                  {kGroupObj, 4, kNoId},
                  {kGroup, 6, 1234},
                  {kMask, 6, kNoId},
                  {kOther, 4, kNoId}}),
       0, false, true},
      {"root's group named, with no other member",
       acl_value({{kUserObj, 6, kNoId},
                  {kGroupObj, 4, kNoId},
                  {kGroup, 6, 0},
                  {kMask, 6, kNoId},
                  {kOther, 4, kNoId}}),
       0, false, false},
      {"root's group named, with another member",
       acl_value({{kUserObj, 6, kNoId},
                  {kGroupObj, 4, kNoId},
                  {kGroup, 6, 0},
                  {kMask, 6, kNoId},
                  {kOther, 4, kNoId}}),
       0, true, true},
      {"the owning group 1234 within the mask",
       acl_value({{kUserObj, 6, kNoId},
                  {kUser, 4, 1234},
                  {kGroupObj, 6, kNoId},
                  {kMask, 6, kNoId},
                  {kOther, 4, kNoId}}),
       1234, false, true},
      {"the owning group 1234 beyond the mask",
       acl_value({{kUserObj, 6, kNoId},
                  {kUser, 4, 1234},
                  {kGroupObj, 6, kNoId},
                  {kMask, 4, kNoId},
                  {kOther, 4, kNoId}}),
       1234, false, false},
      {"others may write, whatever the mask",
       acl_value(
           {{kUserObj, 6, kNoId}, {kGroupObj, 4, kNoId}, {kMask, 0, kNoId}, {kOther, 6, kNoId}}),
       0, false, true},
      {"a minimal ACL of an owning group 1234 without a mask",
       acl_value({{kUserObj, 6, kNoId}, {kGroupObj, 6, kNoId}, {kOther, 4, kNoId}}), 1234, false,
       true},
      {"the owner itself may always write",
       acl_value({{kUserObj, 7, kNoId}, {kGroupObj, 5, kNoId}, {kOther, 5, kNoId}}), 0, false,
       false},
      {"no known version", {1, 0, 0, 0}, 0, false, true},
      {"a broken entry", {2, 0, 0, 0, 1, 0, 6}, 0, false, true},
      {"no header", {}, 0, false, true},
  };
  for (const auto& c : cases) {
    // The case's description is printed on a mismatch, and the loop goes on to the remaining
    // cases.
    EXPECT_EQ(acl_lets_others_write(c.acl, c.owning_group, c.root_group_shared), c.others_write)
        << c.what;
  }
}

}  // namespace
}  // namespace talvenor
