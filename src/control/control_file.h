// The control file: a DOS text file of keyword lines applied to RunSettings.
#pragma once

#include <string>
#include <string_view>

#include "common/exit_code.h"
#include "control/run_settings.h"
#include "dos/environment.h"

namespace talvenor {

// Opens the control file (a DOS path) and applies it, a piece at a time.
// Fails on standard output with exit code 3: "Error Opening Control File -
// %s." when it cannot be opened or is no regular file, "Error Reading
// Control File - %s." when a read fails part way.
// `refused`, when set, is why the file may not be used: it fails as one
// that cannot be opened, with that reason.
StageResult read_control_file(RunSettings& settings, const std::string& control_file_name,
                              const EnvLookup& env,
                              const std::optional<std::string>& refused = std::nullopt);

// Applies the bytes of a whole control file as read_control_file does.
void read_control_text(RunSettings& settings, std::string_view file_bytes);

// Applies a control file handed over in pieces of any size: carriage
// returns are dropped, Ctrl-Z ends the file, and lines longer than 511
// characters apply in pieces of 511. Holds at most one such piece.
class ControlTextReader {
 public:
  explicit ControlTextReader(RunSettings& settings);
  // Applies every line the bytes complete; false once Ctrl-Z ended the
  // file, when nothing more is needed.
  bool feed(std::string_view bytes);
  // Applies the last line when it had no line feed.
  void finish();

 private:
  void apply_piece();
  RunSettings& settings_;
  std::string piece_;
  bool ended_ = false;
};

}  // namespace talvenor
