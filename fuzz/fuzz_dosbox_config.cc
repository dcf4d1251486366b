// Fuzzes the reader of DOSBox configuration files, which come from outside:
// any bytes parse without a crash; a drive that is set is a folder or a
// disk image; a relative folder is taken from the configuration's folder;
// the environment always wins over the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dosbox_config.h"
#include "fuzz_check.h"

using namespace talvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  DosboxConfig config = parse_dosbox_config(text, "/cfg", std::string("/home/bbs"));
  for (std::size_t i = 0; i < config.drives.size(); ++i) {
    const std::optional<DosboxDrive>& drive = config.drives[i];
    if (!drive) continue;
    FUZZ_CHECK(drive->disk_image == drive->host_folder.empty());
    FUZZ_CHECK(drive->line >= 1);
    if (!drive->disk_image) {
      const std::string& f = drive->host_folder;
      FUZZ_CHECK(f[0] == '/' || f[0] == '\\' || (f.size() >= 2 && f[1] == ':'));
    }
  }
  for (const auto& [name, set] : config.variables) {
    FUZZ_CHECK(name == "QUICK" && set.line >= 1 && !set.value.empty());
  }
  EnvLookup env = environment_with_dosbox(
      fixed_environment({{"TALVENOR_DRIVE_C", "/own"}, {"QUICK", "C:\\OWN"}}), config);
  FUZZ_CHECK(env("TALVENOR_DRIVE_C") == "/own");
  FUZZ_CHECK(env("QUICK") == "C:\\OWN");
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    std::optional<std::string> folder = env(std::string("TALVENOR_DRIVE_") + letter);
    std::optional<std::string> image = env(std::string("TALVENOR_DISK_IMAGE_") + letter);
    FUZZ_CHECK(!(folder && image));
  }
  return 0;
}
