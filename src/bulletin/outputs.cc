#include "bulletin/outputs.h"

#include <array>

#include "bulletin/ansi_writer.h"
#include "bulletin/bulletin_parts.h"
#include "bulletin/html_writer.h"
#include "bulletin/json_writer.h"
#include "bulletin/plain_writer.h"

namespace talvenor {

namespace {

// Both bulletins first, under one hold of their folder's lock.
constexpr std::array kOutputFiles = {
    OutputFile{"PATH", &RunSettings::bulletin_path, ".ASC", false, compose_plain_bulletin},
    OutputFile{"PATH", &RunSettings::bulletin_path, ".ANS", false, compose_ansi_bulletin},
    OutputFile{"HTMLPATH", &RunSettings::html_path, "", true, compose_html_page},
    OutputFile{"JSONPATH", &RunSettings::json_path, "", true, compose_json_record},
};

}  // namespace

std::span<const OutputFile> output_files() { return kOutputFiles; }

std::optional<std::string> output_name(const OutputFile& output, const RunSettings& settings) {
  const std::string& value = settings.*output.setting;
  if (output.when_set && value.empty()) return std::nullopt;
  return value + std::string(output.extension);
}

StageResult write_output(const OutputFile& output, const BulletinData& data, const EnvLookup& env,
                         FileWriter& writer) {
  std::optional<std::string> name = output_name(output, data.settings);
  if (!name) return std::nullopt;
  return bulletin_parts::write_bulletin_file(*name, output.compose(data), env, writer);
}

}  // namespace talvenor
