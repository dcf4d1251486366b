// The colour console: text at the cursor in a PC text colour, standing in
// for the PC's video. On the host it writes to standard error in one of
// three forms, chosen once at start:
//
// - colour terminal: the DOS bytes (CR, LF and BEL where the program puts
//   them, so a progress line rewrites itself in place), colour as SGR
//   sequences that change only the foreground and the intensity;
// - plain terminal: the same bytes without any escape sequence;
// - log (a file, a pipe, cron): the byte stream cut into lines at every run
//   of CR and LF, BEL and trailing blanks removed, empty lines left out,
//   every line ended by LF: one line per message and per area.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/output.h"

namespace talvenor {

// PC text colours the program uses on the console.
enum PcColour : int {
  kCyan = 3,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kYellow = 14,
};

// The ANSI colour (0 to 7) of each PC colour's low three bits: the two
// orders differ, blue and red, cyan and brown swapping places.
inline constexpr int kAnsiColourOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class ConsoleForm { kColourTerminal, kPlainTerminal, kLog };

class Console {
 public:
  struct Options {
    ConsoleForm form = ConsoleForm::kLog;
    bool utf8 = false;         // show bytes 80h-FFh as their code page 437 characters
    bool c1_controls = false;  // otherwise show bytes 80h-9Fh as '?'
    bool quiet = false;        // only warnings and notices
  };

  Console(Output& out, Options options) : out_(out), options_(options) {}

  // The form for a console on standard error: a colour terminal when it is a
  // terminal that acts on escape sequences, NO_COLOR is unset or empty and
  // TERM is not "dumb"; a plain terminal when only the colour is unwanted or
  // cannot be shown (a console without virtual-terminal mode would print
  // the escapes as text); the log form otherwise.
  static ConsoleForm form_for(bool is_terminal, bool takes_escapes,
                              const std::optional<std::string>& no_color,
                              const std::optional<std::string>& term);

  // --quiet, known once the command line is read.
  void set_quiet(bool quiet) { options_.quiet = quiet; }

  void clear_screen();
  // Sets the foreground colour and intensity only, never the background.
  void set_colour(int pc_colour);
  // Progress and messages; hidden by --quiet.
  void write(std::string_view text);
  // The texts of failures and of the 200-area limit: shown with --quiet too.
  void notice(std::string_view text);
  // A warning: a console line of its own (the text without line end), in
  // every form, and the next line starts below it. Also the lines that go
  // with failures and the notice of a switch of identity.
  void warning(std::string_view text);
  // How many of those lines were warnings proper, the ones that begin
  // with "Warning:" (for --strict).
  std::size_t warnings_shown() const { return warnings_shown_; }
  // Ends an unfinished log line and puts the terminal's default colours
  // back; called once before exit.
  void restore();

 private:
  void emit(std::string_view text);
  void emit_colour(int pc_colour);
  void emit_log(std::string_view text);
  void end_log_line();

  Output& out_;
  Options options_;
  bool coloured_ = false;
  int colour_ = -1;        // the colour last set, -1 for none
  char last_byte_ = '\n';  // the last byte shown, for warnings
  std::string log_line_;   // the unfinished line of the log form
  std::size_t warnings_shown_ = 0;
};

}  // namespace talvenor
