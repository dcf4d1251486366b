/*
 * Builds the margins, row fields and sentences that the bulletin writers share, and brings
 * finished bulletins to their files. Both wait_for_bulletin_files and write_bulletin_file find a
 * file's place through place_output, so they agree on which names can be reached. The wait belongs
 * before the first write of a run. Both return nothing on success and a Fatal with the exit code
 * and message on failure.
 */
#include "bulletin/bulletin_parts.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "bulletin/number_format.h"
#include "bulletin/outputs.h"
#include "dos/dos_path.h"
#include "dos/shown_text.h"
#include "host/file_replace.h"
#include "host/host_path.h"

namespace talvenor::bulletin_parts {

// A text of 10 leaves 69 columns: 34 before and 35 after. A text of 79 or more gets no margins,
// which also keeps the unsigned subtraction from wrapping.
Margins plain_margins(std::size_t length) {
  if (length >= kLineWidth) return {0, 0};
  std::size_t small = (kLineWidth - length) / 2;
  return {small, kLineWidth - length - small};
}

// The same text of 10 gets 35 before and 34 after; the two bulletins differ only when the rest is
// odd.
Margins ansi_margins(std::size_t length) {
  Margins m = plain_margins(length);
  return {m.after, m.before};
}

// `area` indexes the table and the tally alike, so both must hold the areas in the same order.
RowFields row_fields(const BulletinData& data, std::size_t area) {
  std::uint64_t files = data.tally.area_files[area];
  // The share of all files; an area without files shows 0.00 and needs no
  // division.
  double percent = 0.0;
  if (files != 0) {
    // Converted before dividing, since whole numbers would give 0 for any share below one: 3 of 8
    // files gives 37.50.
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

// Fills in one of three outcomes: a host path, the mark for a name that can be no file, or the
// reason its drive leads nowhere. The name is tested first, so a wildcard is reported as such even
// on an unmapped drive.
OutputPlace place_output(const std::string& dos_name, const EnvLookup& env) {
  OutputPlace place;
  if (!names_creatable_file(dos_name)) {
    place.names_no_file = true;
  } else if (std::optional<std::string> host = resolve_dos_path(dos_name, env)) {
    place.host = std::move(host);
  } else {
    place.unmapped_reason = unmapped_drive_reason(dos_name, env);
  }
  return place;
}

StageResult wait_for_bulletin_files(const RunSettings& settings, const EnvLookup& env,
                                    FileWriter& writer) {
  std::vector<std::string> dos_names;
  std::vector<std::string> host_paths;
  for (const OutputFile& output : output_files()) {
    std::optional<std::string> dos_name = output_name(output, settings);
    if (!dos_name) continue;
    OutputPlace place = place_output(*dos_name, env);
    if (place.host) {
      // The two lists grow together, so the index of a held host path also finds the DOS name for
      // the message.
      dos_names.push_back(*dos_name);
      host_paths.push_back(*place.host);
    }
  }
  std::optional<HeldFile> held = writer.wait_until_replaceable(host_paths);
  if (!held) return std::nullopt;
  return Fatal{ExitCode::kFile, Route::kStdout,
               "Open error on " + shown_text(dos_names[held->index]) + ".\n", held->reason};
}

StageResult write_bulletin_file(const std::string& dos_name, const std::string& contents,
                                const EnvLookup& env, FileWriter& writer) {
  return write_bulletin_file(
      dos_name, [&contents](Output& out) { out.write(contents); }, env, writer);
}

// A name without a place becomes an open error too, so that it ends in the same Fatal as a failed
// replace, with the particular reason as its detail.
StageResult write_bulletin_file(const std::string& dos_name, const FileComposer& compose,
                                const EnvLookup& env, FileWriter& writer) {
  Status result;
  OutputPlace place = place_output(dos_name, env);
  if (place.host) {
    result = writer.replace(*place.host, compose);
  } else if (place.names_no_file) {
    result = Status::open_error(dos_name + " names no file (an empty name, or a wildcard in it)");
  } else {
    result = Status::open_error(place.unmapped_reason);
  }
  if (result.ok()) return std::nullopt;
  // A write that failed part way; every other failure left the old file
  // untouched before anything was written.
  const char* what =
      result.kind() == Status::Kind::kWriteError ? "Write error on " : "Open error on ";
  return Fatal{ExitCode::kFile, Route::kStdout, what + shown_text(dos_name) + ".\n",
               result.message()};
}

}  // namespace talvenor::bulletin_parts
