// Fuzzes FILECFG.DAT through the real reader, with the selection and the
// area table behind it. The input's first line is a control text (the
// filters), the rest the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "areas/area_reader.h"
#include "areas/area_selection.h"
#include "control/load_settings.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

// One scratch file for every input, read through its name as a run reads
// FILECFG.DAT; removed at exit.
std::string g_scratch_path;

void remove_scratch() { ::unlink(g_scratch_path.c_str()); }

int scratch_file() {
  static int fd = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                       "/talvenor-fuzz-filecfg-XXXXXX";
    int made = ::mkstemp(name.data());
    if (made >= 0) {
      g_scratch_path = name;
      std::atexit(remove_scratch);
    }
    return made;
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\n');
  std::string_view control =
      cut == std::string_view::npos ? std::string_view() : input.substr(0, cut);
  std::string_view file = cut == std::string_view::npos ? input : input.substr(cut + 1);

  int fd = scratch_file();
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::ftruncate(fd, 0) == 0);
  FUZZ_CHECK(::pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()));

  RunSettings settings = run_settings_from_text(control);
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal});
  AreaTable table;
  StageResult r =
      read_file_areas(settings, AreaFile{g_scratch_path}, fixed_environment({}), console, table);
  FUZZ_CHECK(!r.has_value());

  std::size_t records = file.size() / 234;
  FUZZ_CHECK(table.area_count() <= AreaTable::kCapacity);
  FUZZ_CHECK(table.area_count() + table.left_out <= records);
  std::size_t last_position = 0;
  for (const AreaEntry& e : table.entries) {
    FUZZ_CHECK(e.description.size() == AreaEntry::kDescriptionWidth);
    FUZZ_CHECK(!e.path.empty() && e.path.back() == '\\' && e.path.size() <= 67);
    // The number is the low byte of a position after the previous entry's.
    std::size_t position = last_position + 1;
    while ((position & 0xFF) != e.number) ++position;
    FUZZ_CHECK(position <= records);
    last_position = position;
  }
  FUZZ_CHECK(out.text.starts_with("Analyzing file areas.\r\nProcessing "));
  return 0;
}
