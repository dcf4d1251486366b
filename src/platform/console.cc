/*
 * Turns PC colour numbers into ANSI escape sequences, and sends none when colour is off, so plain
 * output holds only the program's texts.
 */
#include "platform/console.h"

#include <string>

namespace talvenor {

bool Console::wants_colour(bool is_terminal, const std::optional<std::string>& no_color,
                           const std::optional<std::string>& term) {
  if (!is_terminal) return false;
  if (no_color && !no_color->empty()) return false;
  return term != "dumb";
}

void Console::clear_screen() {
  if (colour_) out_.write("\x1b[H\x1b[2J");
}

void Console::set_colour(int pc_colour) {
  if (!colour_) return;
  // PC colour order differs from ANSI's: blue/red and cyan/brown swap.
  static constexpr int kAnsiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // 22 ends bold, so a dark colour after a bright one does not stay bright: 4 gives 22;31, 14
  // gives 1;33.
  std::string seq = (pc_colour & 8) ? "\x1b[1;3" : "\x1b[22;3";
  seq += static_cast<char>('0' + kAnsiIndex[pc_colour & 7]);
  seq += 'm';
  out_.write(seq);
  coloured_ = true;
}

void Console::restore() {
  if (colour_ && coloured_) out_.write("\x1b[0m");
  coloured_ = false;
}

}  // namespace talvenor
