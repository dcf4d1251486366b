// The body of the area-file fuzz targets, one per board's layout: each
// record decoded on its own (from a buffer of exactly the record's size, so
// that AddressSanitizer sees any byte read past it), then the whole input
// through the real reader, with the selection and the area table behind
// it. The input's first line is a control text (the filters), the rest the
// file.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_layout.h"
#include "areas/area_reader.h"
#include "control/load_settings.h"
#include "fuzz_check.h"

namespace talvenor::fuzzing {

// One scratch file for every input, read through its name as a run reads
// the area file; removed at exit. It lives in memory (/dev/shm) where the
// host has that and TMPDIR names no other place: on a disk, truncating
// and closing the file flushes it on every input, which took most of the
// time.
inline std::string& scratch_path() {
  static std::string path;
  return path;
}

inline void remove_scratch() { ::unlink(scratch_path().c_str()); }

inline int scratch_file() {
  static int fd = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir != nullptr && *dir != '\0'           ? dir
                         : ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm"
                                                                  : "/tmp";
    std::string name = folder + "/talvenor-fuzz-area-file-XXXXXX";
    int made = ::mkstemp(name.data());
    if (made >= 0) {
      scratch_path() = name;
      std::atexit(remove_scratch);
    }
    return made;
  }();
  return fd;
}

// What a decoded record must be, whatever the bytes: every text within its
// field, and the same record whether the reader's buffer held another
// record before or not (the reader reuses one).
inline void check_decoded(const AreaLayout& layout, std::span<const std::uint8_t> record) {
  std::vector<std::uint8_t> exact(record.begin(), record.end());
  FileAreaRecord fresh;
  layout.decode(exact, fresh);
  FUZZ_CHECK(fresh.name.size() <= layout.name_room);
  FUZZ_CHECK(fresh.path.size() <= layout.path_room);
  FUZZ_CHECK(fresh.list_path.size() <= layout.list_room);
  FileAreaRecord reused;
  reused.name = std::string(300, 'n');
  reused.path = std::string(300, 'p');
  reused.list_path = std::string(300, 'l');
  reused.download = reused.search = reused.template_access = {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF}};
  layout.decode(exact, reused);
  FUZZ_CHECK(reused == fresh);
}

inline int fuzz_area_file(const AreaLayout& layout, const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\n');
  std::string_view control =
      cut == std::string_view::npos ? std::string_view() : input.substr(0, cut);
  std::string_view file = cut == std::string_view::npos ? input : input.substr(cut + 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  std::size_t records = file.size() / layout.record_size;
  for (std::size_t r = 0; r < records; ++r) {
    check_decoded(layout, {bytes + r * layout.record_size, layout.record_size});
  }

  int fd = scratch_file();
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()));
  FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(file.size())) == 0);
  RunSettings settings = run_settings_from_text(control);
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kPlainTerminal});
  AreaTable table;
  std::uint32_t seen = 0;
  StageResult r = read_file_areas(
      settings, AreaFile{scratch_path(), &layout}, fixed_environment({}), console, table,
      [&](std::uint32_t n, const FileAreaRecord&) { FUZZ_CHECK(n == ++seen); });
  FUZZ_CHECK(!r.has_value());
  // A partial last record is no record.
  FUZZ_CHECK(seen == records);
  FUZZ_CHECK(table.area_count() <= AreaTable::kCapacity);
  FUZZ_CHECK(table.area_count() + table.left_out <= records);
  for (const AreaEntry& e : table.entries) {
    FUZZ_CHECK(e.description.size() == AreaEntry::kDescriptionWidth);
    // A directory of "\" alone (the drive's root) stays one character.
    FUZZ_CHECK(!e.path.empty() && e.path.back() == '\\');
    FUZZ_CHECK(e.path.size() <= layout.path_room + 1);
  }
  FUZZ_CHECK(out.text.starts_with("Analyzing file areas.\r\nProcessing "));
  return 0;
}

}  // namespace talvenor::fuzzing
