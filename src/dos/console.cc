#include "dos/console.h"

#include "dos/cp437.h"

namespace talvenor {

ConsoleForm Console::form_for(bool is_terminal, bool takes_escapes,
                              const std::optional<std::string>& no_color,
                              const std::optional<std::string>& term) {
  if (!is_terminal) return ConsoleForm::kLog;
  if (!takes_escapes) return ConsoleForm::kPlainTerminal;
  if (no_color && !no_color->empty()) return ConsoleForm::kPlainTerminal;
  if (term == "dumb") return ConsoleForm::kPlainTerminal;
  return ConsoleForm::kColourTerminal;
}

void Console::clear_screen() {
  if (options_.form == ConsoleForm::kColourTerminal && !options_.quiet) {
    out_.write("\x1b[H\x1b[2J");
  }
}

void Console::set_colour(int pc_colour) {
  colour_ = pc_colour;
  if (options_.form == ConsoleForm::kColourTerminal && !options_.quiet) emit_colour(pc_colour);
}

void Console::emit_colour(int pc_colour) {
  std::string seq = (pc_colour & 8) ? "\x1b[1;3" : "\x1b[22;3";
  seq += static_cast<char>('0' + kAnsiColourOfPc[pc_colour & 7]);
  seq += 'm';
  out_.write(seq);
  coloured_ = true;
}

void Console::write(std::string_view text) {
  if (!options_.quiet) emit(text);
}

void Console::notice(std::string_view text) { emit(text); }

void Console::warning(std::string_view text) {
  if (text.starts_with("Warning:")) ++warnings_shown_;
  // Below whatever the cursor's line holds: a progress line ended by CR
  // stays as it is, an unfinished text gets its line end.
  if (last_byte_ == '\r') {
    emit("\n");
  } else if (last_byte_ != '\n') {
    emit("\r\n");
  }
  // In its own colour on a colour terminal, --quiet or not; then the
  // colour set before it again.
  bool colour = options_.form == ConsoleForm::kColourTerminal;
  if (colour) emit_colour(kLightRed);
  emit(text);
  emit("\r\n");
  if (colour && colour_ >= 0) emit_colour(colour_);
}

void Console::restore() {
  end_log_line();
  if (coloured_) out_.write("\x1b[0m");
  coloured_ = false;
}

void Console::emit(std::string_view text) {
  if (text.empty()) return;
  last_byte_ = text.back();
  std::string converted;
  if (options_.utf8 || options_.c1_controls) {
    for (char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        // In a UTF-8 locale as their code page 437 characters; where bytes
        // 80h to 9Fh are control codes (9Bh acts as ESC [), those as '?'.
        converted = options_.utf8 ? cp437_to_utf8(text) : without_c1_controls(text);
        text = converted;
        break;
      }
    }
  }
  if (options_.form == ConsoleForm::kLog) {
    emit_log(text);
  } else {
    out_.write(text);
  }
}

void Console::emit_log(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      end_log_line();
    } else if (c != '\a') {
      log_line_ += c;
    }
  }
}

void Console::end_log_line() {
  std::size_t end = log_line_.find_last_not_of(' ');
  if (end != std::string::npos) {
    log_line_.resize(end + 1);
    log_line_ += '\n';
    out_.write(log_line_);
  }
  log_line_.clear();
}

}  // namespace talvenor
