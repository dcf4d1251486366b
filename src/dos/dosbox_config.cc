/*
 * Turns the text of a DOSBox configuration into a drive table and a set of variables, then layers
 * both under an environment lookup. The parser goes through the text once, line by line, and a
 * single flag tells whether the current line would be run. Command lines are cut into words,
 * options are separated from the drive and path, and the path becomes a host folder. Since the
 * lines act in order on one shared result, an unmount or a later SET changes what earlier lines
 * left. The lookup built at the end asks the real environment first.
 */
#include "dos/dosbox_config.h"

#include <vector>

#include "dos/ascii.h"

namespace talvenor {

namespace {

// The words of a command line: blanks and tabs part them, double quotes
// group a word with blanks in it (and go).
std::vector<std::string> words_of(std::string_view line) {
  // A quote toggles grouping wherever it stands, so a"b c"d is the one word ab cd. An unclosed
  // quote runs to the end of the line.
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // Set even if nothing follows between the quotes, so that "" counts as an empty word and the
      // words after it keep their places.
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// MOUNT's and IMGMOUNT's options that take the next word as their value.
bool option_takes_value(const std::string& option) {
  static const char* const kWithValue[] = {"-t",     "-size", "-freesize", "-label",
                                           "-usecd", "-fs",   "-ide"};
  for (const char* known : kWithValue) {
    if (equal_ignoring_case(option, known)) return true;
  }
  return false;
}

// What is left of a mount line without its options: the drive comes first in `positional`, then
// the path.
struct Parsed {
  std::vector<std::string> positional;
  bool unmount = false;
};

Parsed split_options(const std::vector<std::string>& words) {
  Parsed parsed;
  // Starts at 1 because word 0 is the command itself.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > 1 && w[0] == '-') {
      if (equal_ignoring_case(w, "-u")) parsed.unmount = true;
      // Skips the option's value, which would otherwise pass for the drive or path: "mount -t dir
      // e files" leaves e and files. When the option is the last word, the index just runs past
      // the end and the loop stops.
      if (option_takes_value(w)) ++i;
      continue;
    }
    parsed.positional.push_back(w);
  }
  return parsed;
}

// The drive index of "c", "C" or "C:"; nullopt for anything else.
std::optional<std::size_t> drive_index(const std::string& word) {
  // The size test on empty words must come first, as a quoted "" reaches here and word[0] is read
  // next.
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return std::nullopt;
  char letter = ascii_upper(word[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return static_cast<std::size_t>(letter - 'A');
}

// The tilde is expanded before the test for an absolute path, so an absolute home folder is not
// put under `config_folder`. Without a home, "~/x" counts as relative and becomes "/cfg/~/x" for
// the folder "/cfg".
std::string host_folder_of(std::string path, const std::string& config_folder,
                           const std::optional<std::string>& home) {
  // "~", "~/..." and "~\...": the home folder; "~name" is a name of its own.
  if (!path.empty() && path[0] == '~' && home &&
      (path.size() == 1 || path[1] == '/' || path[1] == '\\')) {
    path = path.size() == 1 ? *home : *home + "/" + path.substr(2);
  }
  // Absolute: from the root, or (on Windows) a drive's or a share's.
  bool absolute =
      !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'));
  if (!absolute) {
    // An empty folder becomes ".", which also keeps base.back() valid.
    std::string base = config_folder.empty() ? std::string(".") : config_folder;
    if (base.back() != '/' && base.back() != '\\') base += '/';
    path = base + path;
  }
  return path;
}

std::string_view without_blanks_before(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view without_blanks_after(std::string_view text) {
  std::size_t end = text.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

// "autoexec" is not in this list; parse_dosbox_config tests for it before asking here.
bool is_dosbox_section(std::string_view name) {
  static const char* const kSections[] = {"sdl",    "dosbox",   "render", "cpu",     "mixer",
                                          "midi",   "sblaster", "gus",    "speaker", "joystick",
                                          "serial", "dos",      "ipx"};
  for (const char* known : kSections) {
    if (equal_ignoring_case(name, known)) return true;
  }
  return false;
}

DosboxConfig parse_dosbox_config(std::string_view text, const std::string& config_folder,
                                 const std::optional<std::string>& home,
                                 std::span<const std::string_view> variables) {
  DosboxConfig config;
  // Lines before the first [autoexec] are not run.
  bool in_autoexec = false;
  std::size_t number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before any line is skipped, so blank and comment lines count and the stored numbers
    // match the file's, from 1.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    if (line[0] == '[') {
      // What the brackets hold, as it is; a line without ']' is passed over.
      std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      std::string_view name = line.substr(1, close - 1);
      if (equal_ignoring_case(name, "autoexec")) {
        in_autoexec = true;
      } else if (is_dosbox_section(name)) {
        in_autoexec = false;
      }
      continue;
    }
    if (!in_autoexec || line[0] == '#') continue;
    // Drops one '@' only: "@@set" leaves "@set", which matches no command. A lone '@' leaves no
    // words and is skipped below.
    if (line[0] == '@') line = without_blanks_before(line.substr(1));
    std::vector<std::string> words = words_of(line);
    if (words.empty()) continue;
    const std::string& command = words[0];
    if (equal_ignoring_case(command, "mount") || equal_ignoring_case(command, "imgmount")) {
      bool image = equal_ignoring_case(command, "imgmount");
      Parsed parsed = split_options(words);
      if (parsed.positional.empty()) continue;
      std::optional<std::size_t> drive = drive_index(parsed.positional[0]);
      if (!drive) continue;
      // Tested before the check for a mounted drive, which would otherwise pass over the very line
      // that frees it. Resetting an unmounted drive changes nothing.
      if (parsed.unmount) {
        config.drives[*drive].reset();
      } else if (config.drives[*drive]) {
        continue;  // DOSBox refuses to mount a drive that is mounted
      } else if (image) {
        // An image needs no path here, while a folder mount without one leaves the drive unset.
        config.drives[*drive] = DosboxDrive{{}, true, number};
      } else if (parsed.positional.size() >= 2) {
        config.drives[*drive] =
            DosboxDrive{host_folder_of(parsed.positional[1], config_folder, home), false, number};
      }
    } else if (equal_ignoring_case(command, "set") && words.size() >= 2) {
      // SET takes the rest of the line, blanks at its ends dropped, as
      // NAME=value; the blanks around '=' belong to the name and the value.
      std::string_view rest =
          without_blanks_after(without_blanks_before(line.substr(line.find_first_of(" \t"))));
      // Splits at the first '=', so "A=B=C" gives A the value B=C. The text comes from the line
      // and not from `words`, so quotes and inner blanks stay in the value.
      std::size_t equals = rest.find('=');
      if (equals == std::string_view::npos) continue;
      std::string_view name = rest.substr(0, equals);
      std::string_view value = rest.substr(equals + 1);
      for (std::string_view asked : variables) {
        if (!equal_ignoring_case(name, asked)) continue;
        if (value.empty()) {
          config.variables.erase(std::string(asked));
        } else {
          // Stored under the caller's spelling, not the file's, because DosboxConfig::variable
          // compares case exactly: "set ra=x" is found as "RA" when "RA" was asked for.
          config.variables[std::string(asked)] = DosboxVariable{std::string(value), number};
        }
      }
    }
  }
  return config;
}

std::optional<std::string> chosen_dosbox_file(std::string_view option, const EnvLookup& env) {
  std::optional<std::string> file =
      !option.empty() ? std::optional<std::string>(option) : env("TALVENOR_DOSBOX");
  // An empty value turns into nullopt, so a caller need only test whether there is a file.
  if (file && file->empty()) file.reset();
  return file;
}

// The returned lookup owns both arguments, moved into it, and so does not depend on the caller's
// objects.
EnvLookup environment_with_dosbox(EnvLookup env, DosboxConfig config) {
  return [env = std::move(env),
          config = std::move(config)](std::string_view name) -> std::optional<std::string> {
    // A variable that is set but empty still wins, since the test is for a value being present,
    // not for its text.
    if (std::optional<std::string> own = env(name)) return own;
    if (const DosboxVariable* set = config.variable(name)) return set->value;
    for (std::string_view prefix :
         {std::string_view("TALVENOR_DRIVE_"), std::string_view("TALVENOR_DISK_IMAGE_")}) {
      // The exact length leaves one character for the drive letter, so "TALVENOR_DRIVE_" alone and
      // longer names match nothing.
      if (name.size() != prefix.size() + 1 || !name.starts_with(prefix)) continue;
      char letter = name.back();
      if (letter < 'A' || letter > 'Z') return std::nullopt;
      const std::optional<DosboxDrive>& drive =
          config.drives[static_cast<std::size_t>(letter - 'A')];
      if (!drive) return std::nullopt;
      bool image_asked = prefix == "TALVENOR_DISK_IMAGE_";
      // A drive answers to one of the two prefixes: with E: an image, TALVENOR_DISK_IMAGE_E gives
      // "1" and TALVENOR_DRIVE_E gives nothing.
      if (drive->disk_image != image_asked) return std::nullopt;
      return image_asked ? std::string("1") : drive->host_folder;
    }
    return std::nullopt;
  };
}

}  // namespace talvenor
