#include "bulletin/bulletin_parts.h"

#include <cstdio>

#include "bulletin/number_format.h"
#include "dos/dos_path.h"
#include "dos/shown_text.h"
#include "host/file_replace.h"
#include "host/host_path.h"

namespace talvenor::bulletin_parts {

Margins plain_margins(std::size_t length) {
  if (length >= kLineWidth) return {0, 0};
  std::size_t small = (kLineWidth - length) / 2;
  return {small, kLineWidth - length - small};
}

Margins ansi_margins(std::size_t length) {
  Margins m = plain_margins(length);
  return {m.after, m.before};
}

RowFields row_fields(const BulletinData& data, std::size_t area) {
  std::uint64_t files = data.tally.area_files[area];
  // The share of all files; an area without files shows 0.00 and needs no
  // division.
  double percent = 0.0;
  if (files != 0) {
    percent = static_cast<double>(files) / static_cast<double>(data.tally.total_files) * 100.0;
  }
  char percent_text[32];
  std::snprintf(percent_text, sizeof percent_text, "      %5.2f", percent);
  auto field = [](std::string_view text) {
    std::string out(1, ' ');
    out += text;
    return out;
  };
  return RowFields{field(data.table.entries[area].description), field(group_number(files, 10)),
                   field(group_number(data.tally.area_bytes[area], 17)), percent_text};
}

std::string plain_totals_text(const BulletinData& data) {
  return std::to_string(data.table.area_count()) + " Areas containing " +
         group_number(data.tally.total_files, 0) + " files occupying " +
         group_number(data.tally.total_bytes, 0) + " bytes";
}

std::string footer_text() { return std::string(kFooterStart) + "  " + kMakersNotice; }

std::vector<std::string> bulletin_file_names(const RunSettings& settings) {
  std::vector<std::string> names = {settings.bulletin_path + ".ASC",
                                    settings.bulletin_path + ".ANS"};
  if (!settings.html_path.empty()) names.push_back(settings.html_path);
  if (!settings.json_path.empty()) names.push_back(settings.json_path);
  return names;
}

StageResult wait_for_bulletin_files(const RunSettings& settings, const EnvLookup& env,
                                    FileWriter& writer) {
  std::vector<std::string> dos_names;
  std::vector<std::string> host_paths;
  for (const std::string& dos_name : bulletin_file_names(settings)) {
    if (!names_creatable_file(dos_name)) continue;
    if (std::optional<std::string> host = resolve_dos_path(dos_name, env)) {
      dos_names.push_back(dos_name);
      host_paths.push_back(*host);
    }
  }
  std::optional<HeldFile> held = writer.wait_until_replaceable(host_paths);
  if (!held) return std::nullopt;
  return Fatal{ExitCode::kFile, Route::kStdout,
               "Open error on " + shown_text(dos_names[held->index]) + ".\n", held->reason};
}

StageResult write_bulletin_file(const std::string& dos_name, const std::string& contents,
                                const EnvLookup& env, FileWriter& writer) {
  ReplaceResult result{ReplaceStatus::kOpenError, {}};
  if (!names_creatable_file(dos_name)) {
    result.reason = dos_name + " names no file (an empty name, or a wildcard in it)";
  } else if (std::optional<std::string> host = resolve_dos_path(dos_name, env)) {
    result = writer.replace(*host, contents);
  } else {
    result.reason = unmapped_drive_reason(dos_name, env);
  }
  switch (result.status) {
    case ReplaceStatus::kOk:
      return std::nullopt;
    case ReplaceStatus::kOpenError:
      return Fatal{ExitCode::kFile, Route::kStdout, "Open error on " + shown_text(dos_name) + ".\n",
                   result.reason};
    case ReplaceStatus::kWriteError:
      break;
  }
  return Fatal{ExitCode::kFile, Route::kStdout, "Write error on " + shown_text(dos_name) + ".\n",
               result.reason};
}

}  // namespace talvenor::bulletin_parts
