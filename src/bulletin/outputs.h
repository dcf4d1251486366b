// Every file a run writes, in one table: the run writes them in its
// order, and --check shows each setting that names one and lists each
// file with whether it can be written. A new output is one more row.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bulletin/bulletin.h"
#include "common/exit_code.h"
#include "control/run_settings.h"
#include "dos/environment.h"
#include "dos/output.h"
#include "host/file_replace.h"

namespace talvenor {

struct OutputFile {
  std::string_view keyword;           // the control-file setting that names it
  std::string RunSettings::*setting;  // the setting's value
  std::string_view extension;         // what follows the value in the file's name
  bool when_set;                      // written only where the setting has a value
  std::string (*compose)(const BulletinData&);
  // Where set, what the run writes with instead: the same bytes as
  // `compose`, handed to the file as they are composed (a large file).
  void (*stream)(const BulletinData&, Output&) = nullptr;
};

std::span<const OutputFile> output_files();

// The DOS name `output` is written under; nullopt where it is not written.
std::optional<std::string> output_name(const OutputFile& output, const RunSettings& settings);

// Composes and writes `output`, when it is written at all, replacing an
// existing file only once the new one is complete. Fails with "Open error
// on %s." or "Write error on %s." on standard output and exit code 3.
// `writer` holds the lock of the folder written last, so that both
// bulletins of one folder are written under one hold of it.
StageResult write_output(const OutputFile& output, const BulletinData& data, const EnvLookup& env,
                         FileWriter& writer);

}  // namespace talvenor
