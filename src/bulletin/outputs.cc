/*
 * Turns the table of output files into written files. A caller walks the rows, and write_output
 * takes one row from its setting to a DOS name, checks the new-files pair for a clash, and then
 * streams or composes the text into the shared writer.
 */
#include "bulletin/outputs.h"

#include <array>

#include "bulletin/ansi_writer.h"
#include "bulletin/bulletin_parts.h"
#include "bulletin/html_writer.h"
#include "bulletin/json_writer.h"
#include "bulletin/new_files_writer.h"
#include "bulletin/plain_writer.h"
#include "dos/shown_text.h"

namespace talvenor {

namespace {

// Both bulletins first, under one hold of their folder's lock.
constexpr std::array kOutputFiles = {
    OutputFile{"PATH", &RunSettings::bulletin_path, ".ASC", false, compose_plain_bulletin},
    OutputFile{"PATH", &RunSettings::bulletin_path, ".ANS", false, compose_ansi_bulletin},
    // The new-files pair, with NEWFILES, right after the main pair.
    // Their files may be many megabytes: written as they are composed.
    OutputFile{"NEWPATH", &RunSettings::new_path, ".ASC", true, compose_plain_new_files,
               write_plain_new_files},
    OutputFile{"NEWPATH", &RunSettings::new_path, ".ANS", true, compose_ansi_new_files,
               write_ansi_new_files},
    OutputFile{"HTMLPATH", &RunSettings::html_path, "", true, compose_html_page},
    OutputFile{"JSONPATH", &RunSettings::json_path, "", true, compose_json_record},
};

}  // namespace

std::span<const OutputFile> output_files() { return kOutputFiles; }

// An empty value drops a row only where `when_set` holds. With NEWPATH D:\WEB\NEW the two rows
// give D:\WEB\NEW.ASC and D:\WEB\NEW.ANS.
std::optional<std::string> output_name(const OutputFile& output, const RunSettings& settings) {
  const std::string& value = settings.*output.setting;
  if (output.when_set && value.empty()) return std::nullopt;
  return value + std::string(output.extension);
}

StageResult write_output(const OutputFile& output, const BulletinData& data, const EnvLookup& env,
                         FileWriter& writer) {
  std::optional<std::string> name = output_name(output, data.settings);
  if (!name) return std::nullopt;
  // Matching on the setting catches both new-files rows. The check comes before any writing, as a
  // replaced main bulletin could not be brought back.
  if (output.setting == &RunSettings::new_path) {
    if (std::optional<std::string> conflict = new_files_conflict(*name, data.settings, env)) {
      return Fatal{ExitCode::kFile, Route::kStdout, "Open error on " + shown_text(*name) + ".\n",
                   *conflict};
    }
  }
  // Streaming is preferred where a row has it, because `compose` builds the whole file as one
  // string first.
  if (output.stream != nullptr) {
    return bulletin_parts::write_bulletin_file(
        *name, [&](Output& out) { output.stream(data, out); }, env, writer);
  }
  return bulletin_parts::write_bulletin_file(*name, output.compose(data), env, writer);
}

}  // namespace talvenor
