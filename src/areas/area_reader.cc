#include "areas/area_reader.h"

#include <vector>

#include "areas/area_selection.h"
#include "dos/ascii.h"
#include "dos/shown_text.h"
#include "host/files.h"
#include "host/host_path.h"

namespace talvenor {

namespace {

// A board's file in the folder its variable names.
std::string in_folder(std::string_view folder, std::string_view file_name) {
  std::string path = ascii_upper(folder);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(file_name);
}

}  // namespace

std::string locate_filecfg(const EnvLookup& env) {
  std::optional<std::string> quick = env("QUICK");
  if (!quick) return "FILECFG.DAT";
  return in_folder(*quick, "FILECFG.DAT");
}

std::vector<std::string_view> area_file_variables() {
  std::vector<std::string_view> names;
  for (const AreaLayout* layout : area_layouts()) names.push_back(layout->variable);
  return names;
}

AreaFile choose_area_file(const RunSettings& settings, const EnvLookup& env) {
  if (!settings.area_file.empty()) {
    return {settings.area_file, &layout_for_file(settings.area_file),
            "AREAFILE on line " + std::to_string(settings.area_file_line) + " of the control file",
            true};
  }
  for (const AreaLayout* layout : area_layouts()) {
    std::optional<std::string> folder = env(layout->variable);
    // QUICK keeps the DOS program's reading, where an empty one is the
    // root folder; the boards added since take an empty one as unset.
    if (!folder || (folder->empty() && layout != &kQuickbbsLayout)) continue;
    return {in_folder(*folder, layout->file_name), layout, std::string(layout->variable)};
  }
  return {std::string(kQuickbbsLayout.file_name), &kQuickbbsLayout, "the current folder"};
}

void take_area_record(const AreaLayout& layout, std::span<const std::uint8_t> bytes,
                      std::uint32_t record_number, const RunSettings& settings, AreaTable& table,
                      FileAreaRecord& record, const RecordVisitor& each_record) {
  layout.decode(bytes, record);
  if (each_record) each_record(record_number, record);
  if (select_area(record, settings, record_number)) add_area_entry(table, record, record_number);
}

StageResult read_file_areas(const RunSettings& settings, const AreaFile& area_file,
                            const EnvLookup& env, Console& console, AreaTable& table,
                            const RecordVisitor& each_record, const InputVerdict& verdict) {
  console.write("Analyzing file areas.\r\n");
  const std::string& filecfg_path = area_file.dos_path;
  const AreaLayout& layout = *area_file.layout;
  // Read-only and without a lock: the BBS may have the file open meanwhile.
  // A directory at the name opens on DOS and fails at the first read.
  RecordFile file;
  std::optional<std::string> host;
  const Status& refusal = verdict.refusal;
  Status opened = Status::open_error();
  if (refusal.ok()) host = resolve_dos_path(filecfg_path, env);
  if (verdict.judged) {
    opened = file.open(*verdict.judged, host.value_or(""));
  } else if (host) {
    opened = file.open(*host);
  }
  if (!opened.ok() && opened.kind() != Status::Kind::kIsADirectory) {
    std::string reason = !refusal.ok()            ? refusal.reason()
                         : verdict.judged || host ? opened.reason()
                                                  : unmapped_drive_reason(filecfg_path, env);
    return Fatal{ExitCode::kFile, Route::kConsole,
                 "\aError Opening " + shown_text(filecfg_path) + ".\r\n", reason};
  }
  std::vector<std::uint8_t> bytes(layout.record_size);  // one buffer, reused for every record
  FileAreaRecord record;
  std::uint32_t record_number = 0;
  for (;;) {
    RecordFile::Read read = opened.ok() ? file.read(bytes) : RecordFile::Read::kError;
    if (read == RecordFile::Read::kError) {
      return Fatal{ExitCode::kFile, Route::kConsole,
                   "\aError Reading " + shown_text(filecfg_path) + ".\r\n", file.status().reason()};
    }
    // A trailing partial record ends the file like its end: it is neither
    // selected nor counted.
    if (read == RecordFile::Read::kEnd) break;
    take_area_record(layout, bytes, ++record_number, settings, table, record, each_record);
  }
  console.write("Processing " + std::to_string(table.area_count()) + " file areas.\r\n");
  if (table.left_out > 0) {
    console.notice("Only the first " + std::to_string(AreaTable::kCapacity) +
                   " file areas are reported; " + std::to_string(table.left_out) +
                   " more were left out.\r\n");
  }
  return std::nullopt;
}

}  // namespace talvenor
