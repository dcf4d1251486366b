// RemoteAccess 2.x's FILES.RA: 168-byte records, texts with a length byte
// in front. The area's own file database is not read, so the record names
// no description list. Its "not" flags (flags a caller must lack) have no
// counterpart in the control file and are not read.
#include "areas/area_layout.h"

namespace talvenor {

namespace {

constexpr std::size_t kText = 40;  // room for the name or the path

void decode(std::span<const std::uint8_t> r, FileAreaRecord& out) {
  using namespace area_bytes;
  out.name = counted_text(r, 4, kText);
  out.path = counted_text(r, 46, kText);
  out.list_path.clear();
  out.download = access_at(r, 128, 130);         // Security, Flags
  out.search = access_at(r, 138, 140);           // ListSecurity, ListFlags
  out.template_access = access_at(r, 118, 120);  // UploadSecurity, UploadFlags
}

}  // namespace

const AreaLayout kRemoteAccessLayout = {
    "remoteaccess", "RemoteAccess 2.x", "FILES.RA", "RA", 168, kText, kText, 0, decode};

}  // namespace talvenor
