// ProBoard's FILECFG.PRO: 266-byte records, zero-ended texts, one level and
// one flag field for every kind of access. ProBoard numbers its 32 flags
// from the top bit of the little-endian value down, the opposite of
// FILECFG.DAT's order, so the decoder turns them around. Its "not" flags
// are not read.
#include "areas/area_layout.h"

namespace talvenor {

namespace {

constexpr std::size_t kText = 80;  // room for each text, its zero included

// Bit 31-k of ProBoard's value is bit k of the four flag bytes read as one
// little-endian value.
std::uint32_t reversed_bits(std::uint32_t value) {
  std::uint32_t turned = 0;
  for (int k = 0; k < 32; ++k) {
    turned = (turned << 1) | (value & 1u);
    value >>= 1;
  }
  return turned;
}

void decode(std::span<const std::uint8_t> r, FileAreaRecord& out) {
  using namespace area_bytes;
  out.name = zero_ended_text(r, 0, kText);
  out.list_path = zero_ended_text(r, 80, kText);
  out.path = zero_ended_text(r, 160, kText);
  AreaAccess access;
  access.level = u16(r, 240);
  std::uint32_t flags = reversed_bits(u32(r, 242));
  for (std::size_t s = 0; s < access.flags.size(); ++s) {
    access.flags[s] = static_cast<std::uint8_t>(flags >> (8 * s));
  }
  out.download = access;
  out.search = access;
  out.template_access = access;
}

}  // namespace

const AreaLayout kProboardLayout = {"proboard", "ProBoard", "FILECFG.PRO", "PROBOARD", 266,
                                    kText,      kText,      kText,         decode};

}  // namespace talvenor
