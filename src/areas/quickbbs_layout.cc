// QuickBBS's FILECFG.DAT: 234-byte records, texts with a length byte in
// front.
#include "areas/area_layout.h"

namespace talvenor {

namespace {

constexpr std::size_t kText = 66;  // room for a name or a path

void decode(std::span<const std::uint8_t> r, FileAreaRecord& out) {
  using namespace area_bytes;
  out.name = counted_text(r, 0, kText);
  out.path = counted_text(r, 67, kText);
  out.list_path = counted_text(r, 134, kText);
  out.download = access_at(r, 204, 206);
  out.search = access_at(r, 210, 212);
  out.template_access = access_at(r, 216, 218);
}

}  // namespace

const AreaLayout kQuickbbsLayout = {"quickbbs", "QuickBBS", "FILECFG.DAT", "QUICK", 234,
                                    kText,      kText,      kText,         decode};

}  // namespace talvenor
