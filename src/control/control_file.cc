#include "control/control_file.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "dos/ascii.h"
#include "dos/shown_text.h"
#include "host/files.h"
#include "host/host_path.h"

namespace talvenor {

namespace {

// The longest piece one read of a line delivers; longer lines are applied
// in pieces of this size, each as a line of its own.
constexpr std::size_t kLinePiece = 511;

// What a colour keyword without a value gives; COLOR3 and COLOR10 differ
// from their defaults.
constexpr std::uint16_t kFallbackColours[RunSettings::kColourCount] = {4,  15, 14, 15, 10, 15,
                                                                       10, 14, 10, 5,  11};
constexpr std::uint16_t kFallbackLevel = 5;
constexpr char kNoFlags[] = "--------";

enum class ValueKind {
  kPath,
  kText,
  kColour,
  kLevel,
  kFlagSets,
  kFileSpecs,
  kStrict,
  kAreaFile,
  kNewFiles,
  kExclude
};

struct Keyword {
  std::string_view word;  // with its one trailing blank
  ValueKind kind;
  int colour;  // colour index for kColour, -1 for BACKGROUND
  AccessFilter RunSettings::*filter;
  std::string RunSettings::*path = nullptr;  // the field a kPath keyword sets
};

// In the order of comparison: the first that matches is taken.
constexpr Keyword kKeywords[] = {
    {"PATH ", ValueKind::kPath, 0, nullptr, &RunSettings::bulletin_path},
    {"TITLE ", ValueKind::kText, 0, nullptr},
    {"COLOR0 ", ValueKind::kColour, 0, nullptr},
    {"COLOR1 ", ValueKind::kColour, 1, nullptr},
    {"COLOR2 ", ValueKind::kColour, 2, nullptr},
    {"COLOR3 ", ValueKind::kColour, 3, nullptr},
    {"COLOR4 ", ValueKind::kColour, 4, nullptr},
    {"COLOR5 ", ValueKind::kColour, 5, nullptr},
    {"COLOR6 ", ValueKind::kColour, 6, nullptr},
    {"COLOR7 ", ValueKind::kColour, 7, nullptr},
    {"COLOR8 ", ValueKind::kColour, 8, nullptr},
    {"COLOR9 ", ValueKind::kColour, 9, nullptr},
    {"COLOR10 ", ValueKind::kColour, 10, nullptr},
    {"BACKGROUND ", ValueKind::kColour, -1, nullptr},
    {"DOWNLOADSEC ", ValueKind::kLevel, 0, &RunSettings::download},
    {"SEARCHSEC ", ValueKind::kLevel, 0, &RunSettings::search},
    {"TEMPLATESEC ", ValueKind::kLevel, 0, &RunSettings::template_filter},
    {"DOWNLOADSECFLAGS ", ValueKind::kFlagSets, 0, &RunSettings::download},
    {"SEARCHSECFLAGS ", ValueKind::kFlagSets, 0, &RunSettings::search},
    {"TEMPLATESECFLAGS ", ValueKind::kFlagSets, 0, &RunSettings::template_filter},
    {"FILESPECS ", ValueKind::kFileSpecs, 0, nullptr},
    // The web page and the census record; the DOS tool passes over both.
    {"HTMLPATH ", ValueKind::kPath, 0, nullptr, &RunSettings::html_path},
    {"JSONPATH ", ValueKind::kPath, 0, nullptr, &RunSettings::json_path},
    // What --strict does, for a run started by a unit or a crontab line
    // that should not change; any value is ignored.
    {"STRICT ", ValueKind::kStrict, 0, nullptr},
    // The board's area file, for a board that keeps it elsewhere than its
    // variable says; the DOS tool passes over it too.
    {"AREAFILE ", ValueKind::kAreaFile, 0, nullptr, &RunSettings::area_file},
    // The new-files bulletins and the areas left out by number; the DOS
    // tool passes over these too.
    {"NEWFILES ", ValueKind::kNewFiles, 0, nullptr},
    {"NEWPATH ", ValueKind::kPath, 0, nullptr, &RunSettings::new_path},
    {"EXCLUDE ", ValueKind::kExclude, 0, nullptr},
};

// Where the notes of one line go (see ControlTextReader): the texts when
// they are asked for, and the line's number always.
struct NoteSink {
  ControlNotes* notes = nullptr;
  std::size_t line = 0;
  NotedLines* noted_lines = nullptr;
  void note(const std::string& text) const {
    if (noted_lines != nullptr) noted_lines->see(line);
    if (notes != nullptr) notes->add("Line " + std::to_string(line) + ": " + text);
  }
};

std::size_t skip_blanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

std::string_view trim_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Splits like strtok with the delimiters '@' and blank.
std::vector<std::string_view> tokens_of(std::string_view value) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while (pos < value.size()) {
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '@')) ++pos;
    std::size_t start = pos;
    while (pos < value.size() && value[pos] != ' ' && value[pos] != '@') ++pos;
    if (pos > start) tokens.push_back(value.substr(start, pos - start));
  }
  return tokens;
}

// Reads a number the way atol does: leading white space, a sign, digits up
// to the first non-digit; no digits read as 0. Saturates instead of
// overflowing.
std::int64_t number_of(std::string_view token) {
  std::size_t pos = 0;
  while (pos < token.size() && std::isspace(static_cast<unsigned char>(token[pos]))) ++pos;
  bool negative = false;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-'))
    negative = token[pos++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; pos < token.size() && token[pos] >= '0' && token[pos] <= '9'; ++pos) {
    int digit = token[pos] - '0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

// The low 16 bits, as the DOS field held them (-1 becomes 65535).
std::uint16_t low_16_bits(std::int64_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu);
}

void apply_path(std::string& field, std::string_view value) {
  std::string path(trim_trailing_blanks(value));
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (path.size() > RunSettings::kPathLimit) path.resize(RunSettings::kPathLimit);
  if (!path.empty() && path.back() == '\\') path.pop_back();
  field = std::move(path);
}

// Says where a number as written is not what atol reads of it.
void check_number(const NoteSink& sink, std::string_view keyword, std::string_view token,
                  std::int64_t read) {
  std::size_t pos = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  std::size_t digits = token.find_first_not_of("0123456789", pos);
  if (digits == pos) {
    sink.note(std::string(keyword) + std::string(token) + " is no number; taken as " +
              std::to_string(read) + ".");
  } else if (digits != std::string_view::npos) {
    sink.note(std::string(keyword) + std::string(token) +
              " has characters after its number; taken as " + std::to_string(read) + ".");
  }
}

void apply_colour(RunSettings& settings, int colour, std::string_view value, const NoteSink& sink,
                  std::string_view keyword) {
  std::vector<std::string_view> tokens = tokens_of(value);
  if (!tokens.empty()) {
    std::int64_t read = number_of(tokens[0]);
    check_number(sink, keyword, tokens[0], read);
    std::int64_t highest = colour < 0 ? 7 : 15;
    if (read < 0 || read > highest) {
      sink.note(std::string(keyword) + std::to_string(read) + " is no colour (0 to " +
                std::to_string(highest) + "); it is kept as " + std::to_string(low_16_bits(read)) +
                ".");
    }
  }
  if (colour < 0) {
    settings.background = tokens.empty() ? 0 : low_16_bits(number_of(tokens[0]));
    return;
  }
  std::size_t n = static_cast<std::size_t>(colour);
  settings.colours[n].colour_number =
      tokens.empty() ? kFallbackColours[n] : low_16_bits(number_of(tokens[0]));
}

void apply_level(AccessFilter& filter, std::string_view value, const NoteSink& sink,
                 std::string_view keyword) {
  filter.level_filter_on = true;
  std::vector<std::string_view> tokens = tokens_of(value);
  filter.min_level = kFallbackLevel;
  if (tokens.empty()) {
    sink.note(std::string(keyword) + "has no level; taken as " + std::to_string(kFallbackLevel) +
              ".");
    return;
  }
  // Negative or above the highest level as written: the fallback, before
  // any 16-bit truncation could turn it into a valid-looking level.
  std::int64_t level = number_of(tokens[0]);
  check_number(sink, keyword, tokens[0], level);
  if (level >= 0 && level <= kHighestLevel) {
    filter.min_level = static_cast<std::uint16_t>(level);
  } else {
    sink.note(std::string(keyword) + std::to_string(level) + " is out of range (0 to " +
              std::to_string(kHighestLevel) + "); taken as " + std::to_string(kFallbackLevel) +
              ".");
  }
}

void apply_flag_sets(AccessFilter& filter, std::string_view value, const NoteSink& sink,
                     std::string_view keyword) {
  filter.flag_filter_on = true;
  std::vector<std::string_view> tokens = tokens_of(value);
  for (std::size_t slot = 0; slot < filter.flag_sets.size(); ++slot) {
    if (slot < tokens.size()) {
      std::string set = ascii_upper(tokens[slot]);
      if (set.size() != 8) {
        sink.note(std::string(keyword) + "set " + std::to_string(slot + 1) + " \"" +
                  std::string(tokens[slot]) + "\" is not 8 characters; taken as " + kNoFlags + ".");
      }
      filter.flag_sets[slot] = set.size() == 8 ? set : kNoFlags;
    } else {
      filter.flag_sets[slot] = kNoFlags;
    }
  }
}

void apply_file_specs(FileSpecList& list, std::string_view value, const NoteSink& sink) {
  for (std::string_view token : tokens_of(value)) {
    if (list.count() >= FileSpecList::kCapacity) {  // the rest are ignored
      sink.note("FILESPECS " + std::string(token) + " is past the " +
                std::to_string(FileSpecList::kCapacity) +
                "th pattern; it and those after it are "
                "passed over.");
      break;
    }
    list.specs.push_back(ascii_upper(token));
  }
}

// A whole number of decimal digits only (leading zeros allowed), or
// nullopt; values past `highest` read as highest + 1.
std::optional<std::uint32_t> plain_number(std::string_view digits, std::uint32_t highest) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > highest) return highest + 1;
  }
  return value;
}

// NEWFILES n: the days of the new-files bulletin; any other value writes
// none.
void apply_new_files(RunSettings& settings, std::string_view value, const NoteSink& sink) {
  settings.new_files_days.reset();
  std::vector<std::string_view> tokens = tokens_of(value);
  const std::string range = " (1 to " + std::to_string(kMostNewFilesDays) + ")";
  if (tokens.empty()) {
    sink.note("NEWFILES has no number of days" + range + "; no new-files bulletin is written.");
    return;
  }
  std::optional<std::uint32_t> days = plain_number(tokens[0], kMostNewFilesDays);
  if (!days || *days == 0 || *days > kMostNewFilesDays || tokens.size() > 1) {
    sink.note("NEWFILES " + std::string(trim_trailing_blanks(value)) + " is no number of days" +
              range + "; no new-files bulletin is written.");
    return;
  }
  settings.new_files_days = static_cast<std::uint16_t>(*days);
}

// EXCLUDE n n-m ...: record positions left out; its lines add up.
void apply_exclude(RunSettings& settings, std::string_view value, const NoteSink& sink) {
  for (std::string_view token : tokens_of(value)) {
    std::size_t dash = token.find('-');
    std::optional<std::uint32_t> first = plain_number(token.substr(0, dash), kHighestExcluded);
    std::optional<std::uint32_t> last =
        dash == std::string_view::npos ? first
                                       : plain_number(token.substr(dash + 1), kHighestExcluded);
    if (!first || !last || *first < 1 || *first > *last || *last > kHighestExcluded) {
      sink.note("EXCLUDE " + std::string(token) +
                " is no record number or range (n or n-m, 1 <= n <= m <= " +
                std::to_string(kHighestExcluded) + "); it is passed over.");
      continue;
    }
    // One slot per record position: the memory stays the same however
    // many lines name them.
    if (settings.exclude_lines.empty()) settings.exclude_lines.assign(kHighestExcluded + 1, 0);
    for (std::uint32_t n = *first; n <= *last; ++n) {
      if (settings.exclude_lines[n] == 0) {
        settings.exclude_lines[n] = static_cast<std::uint32_t>(sink.line);
      }
    }
  }
}

// Applies one line as read (its line feed included when it had one).
void apply_control_line(RunSettings& settings, std::string_view piece, const NoteSink& sink) {
  if (piece.empty() || piece[0] == ';') return;
  std::string line(piece.substr(0, piece.find(';')));
  for (char& c : line) {
    if (c == '\t' || c == '\n') c = ' ';
  }
  std::string_view text(line);
  text.remove_prefix(skip_blanks(text, 0));
  for (const Keyword& keyword : kKeywords) {
    if (text.size() < keyword.word.size() ||
        !equal_ignoring_case(text.substr(0, keyword.word.size()), keyword.word)) {
      continue;
    }
    std::string_view value = text.substr(skip_blanks(text, keyword.word.size()));
    std::string shown_keyword = ascii_upper(keyword.word);
    switch (keyword.kind) {
      case ValueKind::kPath:
        apply_path(settings.*keyword.path, value);
        break;
      case ValueKind::kText: {
        std::string_view title = trim_trailing_blanks(value);
        settings.title = std::string(title.substr(0, RunSettings::kTitleLimit));
        break;
      }
      case ValueKind::kColour:
        apply_colour(settings, keyword.colour, value, sink, shown_keyword);
        break;
      case ValueKind::kLevel:
        apply_level(settings.*keyword.filter, value, sink, shown_keyword);
        break;
      case ValueKind::kFlagSets:
        apply_flag_sets(settings.*keyword.filter, value, sink, shown_keyword);
        break;
      case ValueKind::kFileSpecs:
        apply_file_specs(settings.file_specs, value, sink);
        break;
      case ValueKind::kStrict:
        settings.strict = true;
        break;
      case ValueKind::kAreaFile: {
        // Without a name the line would name no file: it is passed over,
        // and an earlier AREAFILE stays.
        std::string named;
        apply_path(named, value);
        if (named.empty()) {
          sink.note("AREAFILE names no file; the line is passed over.");
          break;
        }
        settings.*keyword.path = std::move(named);
        settings.area_file_line = sink.line;
        break;
      }
      case ValueKind::kNewFiles:
        apply_new_files(settings, value, sink);
        break;
      case ValueKind::kExclude:
        apply_exclude(settings, value, sink);
        break;
    }
    return;
  }
  // A line that matches no keyword is passed over without a message; the
  // dry run names it.
  std::string_view shown = trim_trailing_blanks(text);
  if (!shown.empty()) sink.note(std::string(shown) + " is no keyword; the line is passed over.");
}

}  // namespace

ControlTextReader::ControlTextReader(RunSettings& settings, ControlNotes* notes)
    : settings_(settings), notes_(notes) {}

bool ControlTextReader::feed(std::string_view bytes) {
  if (ended_) return false;
  for (char c : bytes) {
    // DOS text mode: carriage returns are dropped and Ctrl-Z ends the file.
    if (c == '\r') continue;
    if (c == '\x1a') {
      ended_ = true;
      return false;
    }
    if (piece_.size() == kLinePiece) apply_piece();
    piece_ += c;
    if (c == '\n') apply_piece();
  }
  return true;
}

void ControlTextReader::finish() {
  if (!piece_.empty()) apply_piece();
  ended_ = true;
}

void ControlTextReader::apply_piece() {
  // The line is a C string on DOS: a NUL byte ends it.
  std::string_view line(piece_);
  apply_control_line(settings_, line.substr(0, line.find('\0')),
                     NoteSink{notes_, line_, &settings_.noted_lines});
  if (!piece_.empty() && piece_.back() == '\n') ++line_;
  piece_.clear();
}

void read_control_text(RunSettings& settings, std::string_view file_bytes) {
  ControlTextReader reader(settings);
  reader.feed(file_bytes);
  reader.finish();
}

StageResult read_control_file(RunSettings& settings, const std::string& control_file_name,
                              const EnvLookup& env, const InputVerdict& verdict,
                              ControlNotes* notes) {
  InputFile file;
  std::optional<std::string> host;
  std::string reason;
  if (!verdict.refusal.ok()) {
    reason = verdict.refusal.reason();
  } else if (!(host = resolve_dos_path(control_file_name, env)) && !verdict.judged) {
    reason = unmapped_drive_reason(control_file_name, env);
  } else if (Status opened =
                 verdict.judged ? file.open(*verdict.judged, host.value_or("")) : file.open(*host);
             !opened.ok()) {
    reason = opened.reason();
  }
  if (!reason.empty()) {
    return Fatal{ExitCode::kFile, Route::kStdout,
                 "Error Opening Control File - " + shown_text(control_file_name) + ".\n", reason};
  }
  ControlTextReader reader(settings, notes);
  char buffer[4096];
  for (;;) {
    std::optional<std::size_t> n = file.read_some(buffer);
    if (!n) {
      return Fatal{ExitCode::kFile, Route::kStdout,
                   "Error Reading Control File - " + shown_text(control_file_name) + ".\n",
                   file.status().reason()};
    }
    if (*n == 0 || !reader.feed({buffer, *n})) break;
  }
  reader.finish();
  return std::nullopt;
}

}  // namespace talvenor
