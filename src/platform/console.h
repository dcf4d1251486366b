// The colour console: text at the cursor in a PC text colour.
//
// On the host it writes to standard error. Colour and screen clearing are
// sent only when the console is a colour terminal; otherwise the bytes are
// the texts exactly, with their CR, LF and BEL where the program puts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/output.h"

namespace talvenor {

// PC text colours the program uses on the console.
enum PcColour : int {
  kCyan = 3,
  kLightGreen = 10,
  kLightCyan = 11,
  kYellow = 14,
};

class Console {
 public:
  Console(Output& out, bool colour) : out_(out), colour_(colour) {}

  // Whether a console on fd 2 should get colour: a terminal, NO_COLOR
  // unset or empty, TERM not "dumb".
  static bool wants_colour(bool is_terminal, const std::optional<std::string>& no_color,
                           const std::optional<std::string>& term);

  void clear_screen();
  // Sets the foreground colour and intensity only, never the background.
  void set_colour(int pc_colour);
  void write(std::string_view text) { out_.write(text); }
  // Puts the terminal's default colours back; called once before exit.
  void restore();

 private:
  Output& out_;
  bool colour_;
  bool coloured_ = false;
};

}  // namespace talvenor
