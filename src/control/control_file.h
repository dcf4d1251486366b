// The control file: a DOS text file of keyword lines applied to RunSettings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/exit_code.h"
#include "control/run_settings.h"
#include "dos/environment.h"
#include "host/files.h"

namespace talvenor {

// The notes a dry run shows on the control file: the first kKept in full,
// then only how many more there were, so that a control file of millions
// of lines that are no keyword does not grow the run's memory.
struct ControlNotes {
  static constexpr std::size_t kKept = 1000;
  std::vector<std::string> kept;
  std::size_t more = 0;

  void add(std::string text) {
    if (kept.size() < kKept) {
      kept.push_back(std::move(text));
    } else {
      ++more;
    }
  }
  std::size_t count() const { return kept.size() + more; }
};

// Opens the control file (a DOS path) and applies it, a piece at a time.
// Fails on standard output with exit code 3: "Error Opening Control File -
// %s." when it cannot be opened or is no regular file, "Error Reading
// Control File - %s." when a read fails part way.
// `verdict` is what the judge of a run started by root says of the file
// (host/identity.h): why it may not be used, so that it fails as one that
// cannot be opened with that reason, or the very file to read.
// `notes`, when given, collects a line for every control-file line that
// the DOS reading passes over or bends (see ControlNotes).
StageResult read_control_file(RunSettings& settings, const std::string& control_file_name,
                              const EnvLookup& env, const InputVerdict& verdict = {},
                              ControlNotes* notes = nullptr);

// Applies the bytes of a whole control file as read_control_file does.
void read_control_text(RunSettings& settings, std::string_view file_bytes);

// Applies a control file handed over in pieces of any size: carriage
// returns are dropped, Ctrl-Z ends the file, and lines longer than 511
// characters apply in pieces of 511. Holds at most one such piece.
//
// With `notes`, it also says, one text per case, where the DOS reading
// passes over or bends a line: "Line 4: FILESPEC *.ARJ is no keyword; the
// line is passed over.", a number with characters after it or none at all
// ("DOWNLOADSEC 1O" is taken as 1), a value out of range, a flag set that
// is not 8 characters, patterns past the thirtieth. The settings are the
// same with or without notes.
class ControlTextReader {
 public:
  explicit ControlTextReader(RunSettings& settings, ControlNotes* notes = nullptr);
  // Applies every line the bytes complete; false once Ctrl-Z ended the
  // file, when nothing more is needed.
  bool feed(std::string_view bytes);
  // Applies the last line when it had no line feed.
  void finish();

 private:
  void apply_piece();
  RunSettings& settings_;
  ControlNotes* notes_;
  std::string piece_;
  std::size_t line_ = 1;  // the number of the line the piece belongs to
  bool piece_ends_line_ = false;
  bool ended_ = false;
};

}  // namespace talvenor
