// Fuzzes ProBoard's FILECFG.PRO through its layout and the real reader
// (see fuzz_area_file.h).
#include "fuzz_area_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return talvenor::fuzzing::fuzz_area_file(talvenor::kProboardLayout, data, size);
}
